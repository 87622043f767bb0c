#include "loopbackpair.h"

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int listenBacklog = 16;

qint64 queued(int descriptor, unsigned long request)
{
    int bytes = 0;
    return ::ioctl(descriptor, request, &bytes) == 0 ? bytes : -1;
}

tcp_info connectionInfo(int descriptor)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    ::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size);
    return info;
}

// What the sending end's application wrote, acknowledged or not, beyond what the
// receiving end has taken in. Acknowledgements may be delayed, so the acknowledged bytes
// alone would not tell; the handshake leaves a count of its own in them.
qint64 bytesUnderWay(int sender, int receiver)
{
    return qint64(connectionInfo(sender).tcpi_bytes_acked) + queued(sender, SIOCOUTQ)
           - qint64(connectionInfo(receiver).tcpi_bytes_received);
}

ino_t socketInode(int descriptor)
{
    struct stat status{};
    return ::fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode) ? status.st_ino : 0;
}

void setOption(int descriptor, int level, int option, int value)
{
    ::setsockopt(descriptor, level, option, &value, sizeof value);
}

// libFuzzer's timer signal may interrupt the connect; the connection goes on being made
// after it, so this waits until it is.
bool connectTo(int descriptor, const sockaddr_in &address)
{
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    if (errno != EINTR)
        return false;
    pollfd made{descriptor, POLLOUT, 0};
    while (::poll(&made, 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int acceptFrom(int listeningDescriptor)
{
    int accepted = -1;
    do
        accepted = ::accept4(listeningDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
    while (accepted < 0 && errno == EINTR);
    return accepted;
}

} // namespace

int LoopbackPair::listeningSocket()
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (descriptor < 0
        || ::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(descriptor, listenBacklog) != 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// A connect on loopback is complete once the call returns, so the accept finds it.
LoopbackPair::LoopbackPair(int listeningDescriptor)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(listeningDescriptor, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0 || !connectTo(client, address)) {
        failure = errno;
        return;
    }
    server = acceptFrom(listeningDescriptor);
    if (server < 0) {
        failure = errno;
        return;
    }
    serverSocketInode = socketInode(server);
    clientHandshake = bytesUnderWay(client, server);
    serverHandshake = bytesUnderWay(server, client);
    // The client's bytes go at once, not after an acknowledgement that may be delayed.
    setOption(client, IPPROTO_TCP, TCP_NODELAY, 1);
    ::fcntl(client, F_SETFL, ::fcntl(client, F_GETFL) | O_NONBLOCK);
}

LoopbackPair::~LoopbackPair()
{
    resetClientEnd();
    if (server >= 0 && !serverHandedOn)
        ::close(server);
}

void LoopbackPair::resetClientEnd()
{
    if (client < 0)
        return;
    const linger noLinger{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    ::close(client);
    client = -1;
}

int LoopbackPair::takeServerEnd()
{
    serverHandedOn = true;
    return server;
}

qsizetype LoopbackPair::sendSome(const QByteArray &bytes)
{
    if (bytes.isEmpty() || clientSawClose || client < 0)
        return 0;
    const ssize_t written = ::send(client, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    if (written >= 0)
        return written;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        clientSawClose = true;
    return 0;
}

bool LoopbackPair::receiveAll()
{
    bool received = false;
    char buffer[65536];
    if (client < 0)
        return received;
    while (!clientSawClose) {
        const ssize_t read = ::recv(client, buffer, sizeof buffer, 0);
        if (read > 0) {
            received = true;
            continue;
        }
        if (read == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            clientSawClose = true;
        break;
    }
    // The server's next answer, held back by Nagle's rule until this side acknowledges
    // the last one, comes at once rather than after a delayed acknowledgement.
    setOption(client, IPPROTO_TCP, TCP_QUICKACK, 1);
    return received;
}

// A descriptor of the server's end that was closed may name a file or socket opened since.
bool LoopbackPair::isServerEndOpen() const
{
    return server >= 0 && socketInode(server) == serverSocketInode;
}

bool LoopbackPair::isClosedByServer() const
{
    return clientSawClose || !isServerEndOpen();
}

bool LoopbackPair::isSettled() const
{
    return isServerEndOpen() && queued(server, SIOCINQ) == 0 && queued(client, SIOCINQ) == 0
           && bytesUnderWay(client, server) == clientHandshake
           && bytesUnderWay(server, client) == serverHandshake;
}
