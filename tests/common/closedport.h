#ifndef TAVIK_CLOSEDPORT_H
#define TAVIK_CLOSEDPORT_H

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Holds a loopback port that refuses connections for as long as it lives. A port that
// is merely closed can be taken meanwhile by a server or a connection of another test,
// and then a client meant to find nobody there talks to someone else. A socket bound but
// not listening keeps the number taken, and a connection to it is refused. It allows
// sockets of this process that ask for the same port to listen on it beside it, so a
// relay can stop and start listening on the port without ever letting it go.
class ClosedPort
{
public:
    ClosedPort() : descriptor(boundSocket(0))
    {
        if (descriptor >= 0)
            heldPort = localPort(descriptor);
    }
    ~ClosedPort()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    bool isHeld() const { return heldPort != 0; }
    quint16 port() const { return heldPort; }

    // A socket listening on the held port beside it, or -1.
    int listeningSocket() const
    {
        const int listening = boundSocket(heldPort);
        if (listening >= 0 && ::listen(listening, SOMAXCONN) != 0) {
            ::close(listening);
            return -1;
        }
        return listening;
    }

private:
    static int boundSocket(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
            || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0
            || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static quint16 localPort(int fd)
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

    int descriptor = -1;
    quint16 heldPort = 0;
};

#endif
