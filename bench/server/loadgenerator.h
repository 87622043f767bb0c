#ifndef TAVIK_BENCH_LOADGENERATOR_H
#define TAVIK_BENCH_LOADGENERATOR_H

#include "wireprotocol.h"

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// What the clients of one load send: client c's conversation number s sends
// requests[(c * requestsPerClient + s % requestsPerClient) % requests.size()].
struct Workload
{
    const WireProtocol *protocol = nullptr;
    quint16 port = 0;
    std::vector<QByteArray> requests;
    int requestsPerClient = 1;
};

struct LoadResult
{
    quint64 conversations = 0;
    quint64 failures = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;

    double perSecond() const { return seconds > 0 ? double(conversations) / seconds : 0; }
    double medianLatencyMs() const;
};

// Closed-loop clients on loopback, each running one conversation after the other, one
// conversation per connection: connect, write the request, read until the protocol says
// the answer is whole, close. Plain non-blocking sockets under epoll, the clients spread
// over several threads so that the generator is not what limits the rate.
class LoadGenerator
{
public:
    // Threads 0: threadsFor(clients).
    LoadGenerator(const Workload &workload, int clients, int threads = 0);

    // How many threads drive that many clients unless told otherwise: enough that the
    // generator keeps up with a server on every core, few enough to leave it the cores.
    static int threadsFor(int clients);
    // Replaces what threadsFor() answers, for every generator made afterwards; 0 restores it.
    static void setThreadCount(int threads);

    // Runs the clients for the given time; conversations still under way then are dropped.
    LoadResult run(double seconds) const;

private:
    LoadResult runClients(int firstClient, int clientCount, double seconds) const;

    Workload workload;
    int clientCount;
    int threadCount;
};

#endif
