#include "loadgenerator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int readChunk = 16384;
constexpr int eventBatch = 64;
constexpr int minimumDefaultThreads = 4;
int chosenThreadCount = 0;

struct Client
{
    int index = 0;
    int fd = -1;
    quint64 sequence = 0;
    const QByteArray *request = nullptr;
    qsizetype written = 0;
    QByteArray received;
    Clock::time_point started;
};

// One thread's clients and their epoll set.
class ClientLoop
{
public:
    ClientLoop(const Workload &workload, LoadResult *result)
        : workload(workload), result(result), epoll(epoll_create1(EPOLL_CLOEXEC))
    {
        address.sin_family = AF_INET;
        address.sin_port = htons(workload.port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~ClientLoop() { close(epoll); }
    ClientLoop(const ClientLoop &) = delete;
    ClientLoop &operator=(const ClientLoop &) = delete;

    void run(std::vector<Client> &clients, Clock::time_point deadline)
    {
        this->deadline = deadline;
        for (Client &client : clients)
            startConversation(client);
        epoll_event events[eventBatch];
        while (Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now());
            const int ready = epoll_wait(epoll, events, eventBatch, int(std::max<qint64>(1, left.count())));
            for (int i = 0; i < ready; ++i)
                handle(*static_cast<Client *>(events[i].data.ptr), events[i].events);
        }
        for (Client &client : clients)
            closeSocket(client);
    }

private:
    const QByteArray &requestFor(const Client &client) const
    {
        const quint64 perClient = quint64(std::max(1, workload.requestsPerClient));
        const quint64 slot = quint64(client.index) * perClient + client.sequence % perClient;
        return workload.requests[slot % workload.requests.size()];
    }

    void startConversation(Client &client)
    {
        while (Clock::now() < deadline) {
            if (openSocket(client))
                return;
            ++result->failures;
        }
    }

    // A loopback connection is usually up by the time connect() returns, so the request
    // is written at once; only when it is not does the client wait to be writable.
    bool openSocket(Client &client)
    {
        client.request = &requestFor(client);
        client.written = 0;
        client.received.resize(0);
        client.started = Clock::now();
        client.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (client.fd < 0)
            return false;
        // A request written in parts must not wait for the acknowledgement of the first.
        const int on = 1;
        setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        bindSourceAddress(client);
        const int connected = connect(client.fd, reinterpret_cast<const sockaddr *>(&address),
                                      sizeof address);
        if ((connected != 0 && errno != EINPROGRESS) || !writeSome(client)) {
            closeSocket(client);
            return false;
        }
        return watch(client, EPOLL_CTL_ADD);
    }

    // Tens of thousands of conversations a second leave their closed connections waiting
    // on the side that closed first, the client in the page protocol, the server in
    // HTTP/1.0. Spread over many loopback source addresses, a new connection still finds
    // a free port at once, whichever side that is; both peers are driven the same way.
    void bindSourceAddress(const Client &client) const
    {
        constexpr quint32 sourceAddresses = 64;
        const int on = 1;
        setsockopt(client.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        const quint32 spread = (quint32(client.index) + quint32(client.sequence)) % sourceAddresses;
        source.sin_addr.s_addr = htonl(0x7f000101u + spread);   // 127.0.1.1 and on
        bind(client.fd, reinterpret_cast<const sockaddr *>(&source), sizeof source);
    }

    // Writes what the socket takes; false on an error other than having to wait.
    bool writeSome(Client &client)
    {
        const ssize_t sent = write(client.fd, client.request->constData() + client.written,
                                   size_t(client.request->size() - client.written));
        if (sent >= 0)
            client.written += sent;
        return sent >= 0 || errno == EAGAIN || errno == ENOTCONN;
    }

    // Waits for the socket to be writable while the request is not all written, then
    // for the answer.
    bool watch(Client &client, int operation)
    {
        epoll_event event{};
        event.events = client.written < client.request->size() ? EPOLLOUT : EPOLLIN;
        event.data.ptr = &client;
        if (epoll_ctl(epoll, operation, client.fd, &event) == 0)
            return true;
        closeSocket(client);
        return false;
    }

    void closeSocket(Client &client)
    {
        if (client.fd >= 0)
            close(client.fd);
        client.fd = -1;
    }

    void handle(Client &client, quint32 events)
    {
        if (client.written < client.request->size())
            writeRequest(client, events);
        else
            readAnswer(client);
    }

    void writeRequest(Client &client, quint32 events)
    {
        if ((events & EPOLLERR) || !writeSome(client)) {
            finish(client, false);
            return;
        }
        if (client.written == client.request->size() && !watch(client, EPOLL_CTL_MOD))
            finish(client, false);
    }

    // Reads until the protocol says the answer is whole (for the page protocol, usually
    // after the first read) or the socket has nothing more for now.
    void readAnswer(Client &client)
    {
        for (;;) {
            const qsizetype start = client.received.size();
            client.received.resize(start + readChunk);
            const ssize_t got = read(client.fd, client.received.data() + start, readChunk);
            client.received.resize(start + std::max<ssize_t>(got, 0));
            if (got < 0 && errno == EAGAIN)
                return;
            const bool peerClosed = got <= 0;
            switch (workload.protocol->inspect(client.received, peerClosed)) {
            case WireProtocol::AnswerState::Complete:
                finish(client, true);
                return;
            case WireProtocol::AnswerState::Wrong:
                finish(client, false);
                return;
            case WireProtocol::AnswerState::Incomplete:
                if (peerClosed) {
                    finish(client, false);
                    return;
                }
                break;
            }
        }
    }

    void finish(Client &client, bool answered)
    {
        closeSocket(client);
        if (answered) {
            ++result->conversations;
            const std::chrono::duration<double, std::milli> latency = Clock::now() - client.started;
            result->latenciesMs.push_back(latency.count());
        } else {
            ++result->failures;
        }
        ++client.sequence;
        startConversation(client);
    }

    const Workload &workload;
    LoadResult *result;
    int epoll;
    sockaddr_in address{};
    Clock::time_point deadline;
};

} // namespace

double LoadResult::medianLatencyMs() const
{
    if (latenciesMs.empty())
        return 0;
    std::vector<double> sorted = latenciesMs;
    const auto middle = sorted.begin() + qsizetype(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

LoadGenerator::LoadGenerator(const Workload &workload, int clients, int threads)
    : workload(workload), clientCount(std::max(1, clients)),
      threadCount(std::min(clientCount, threads > 0 ? threads : threadsFor(clientCount)))
{
}

int LoadGenerator::threadsFor(int clients)
{
    if (chosenThreadCount > 0)
        return std::min(clients, chosenThreadCount);
    // On loopback the sender of each segment does the TCP work of both ends, so the
    // generator spends about as much CPU per conversation as the server it drives:
    // with fewer than two thirds of the cores it holds back a server on all of them.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, std::min(clients, std::max(minimumDefaultThreads, cores - cores / 3)));
}

void LoadGenerator::setThreadCount(int threads)
{
    chosenThreadCount = std::max(0, threads);
}

LoadResult LoadGenerator::run(double seconds) const
{
    const int threads = threadCount;
    std::vector<LoadResult> parts(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    const auto started = Clock::now();
    int first = 0;
    for (int t = 0; t < threads; ++t) {
        const int count = clientCount / threads + (t < clientCount % threads ? 1 : 0);
        workers.emplace_back([this, &parts, t, first, count, seconds] {
            parts[size_t(t)] = runClients(first, count, seconds);
        });
        first += count;
    }
    for (std::thread &worker : workers)
        worker.join();
    LoadResult total;
    total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (const LoadResult &part : parts) {
        total.conversations += part.conversations;
        total.failures += part.failures;
        total.latenciesMs.insert(total.latenciesMs.end(), part.latenciesMs.begin(),
                                 part.latenciesMs.end());
    }
    return total;
}

LoadResult LoadGenerator::runClients(int firstClient, int count, double seconds) const
{
    LoadResult result;
    std::vector<Client> clients(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        clients[size_t(i)].index = firstClient + i;
    ClientLoop loop(workload, &result);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    loop.run(clients, deadline);
    return result;
}
