// Fetch and commit rates of 1, 2 and 4 "tavik -s" processes sharing one PostgreSQL
// database, beside one process on its file store, with the clients spread evenly over the
// processes. Each process serves on a few threads only (--serving-threads), so that what
// the figures show is what another process adds, not how one process fills the cores.
#include "frameprotocol.h"
#include "loadgenerator.h"
#include "tavikserver.h"
#include "testdatabase.h"

#include "net/message.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <future>
#include <memory>
#include <vector>

namespace {

const QString fetchedPage = QStringLiteral("en/Fetched.html");
// Commit frames made for each client; measure and runSpread must use the same number, as the
// frames lie in one flat list.
constexpr int commitPagesPerClient = 8;

struct Options
{
    QString work;
    double seconds = 3;
    int clients = 32;
    int servingThreads = 2;
    // Not settable by an option. 1 has to come first, because the later rows are divided by its
    // rates.
    QList<int> processCounts{1, 2, 4};
};

struct Rates
{
    double fetches = 0;
    double commits = 0;
    quint64 failures = 0;
};

// Unlike a missing value at the end, which is ignored, an unknown key makes this fail. A number
// that cannot be parsed becomes 0 and is refused by the check at the end.
bool readOptions(const QStringList &arguments, Options *options)
{
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &key = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (key == QLatin1String("--work"))
            options->work = value;
        else if (key == QLatin1String("--seconds"))
            options->seconds = value.toDouble();
        else if (key == QLatin1String("--clients"))
            options->clients = value.toInt();
        else if (key == QLatin1String("--serving-threads"))
            options->servingThreads = value.toInt();
        else
            return false;
    }
    return !options->work.isEmpty() && options->seconds > 0 && options->clients > 0
           && options->servingThreads > 0;
}

// Has to run before the server starts, so that the server finds its settings. An empty storeUrl
// writes no "store" key, which is how main asks for the file store.
bool writeSettings(const QString &home, const QString &storeUrl, int servingThreads)
{
    const QString data = home + QStringLiteral("/tavikServerData");
    if (!QDir().mkpath(data))
        return false;
    QSettings settings(data + QStringLiteral("/serverSettings.ini"), QSettings::IniFormat);
    if (!storeUrl.isEmpty())
        settings.setValue(QStringLiteral("store"), storeUrl);
    settings.setValue(QStringLiteral("servingThreads"), servingThreads);
    // Forces the file out now, so that the status below also covers the write and the other
    // process can read it.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// The clients are spread over the servers, each share driven by a generator of its own.
LoadResult runSpread(const std::vector<std::unique_ptr<TavikServer>> &servers, const WireProtocol &answer,
                     const std::vector<QByteArray> &requests, int requestsPerClient, const Options &options)
{
    const int count = int(servers.size());
    // The threads meant for all clients are divided among the generators, with at least one each,
    // so that more servers do not bring more load threads.
    const int threads = std::max(1, LoadGenerator::threadsFor(options.clients) / count);
    std::vector<std::future<LoadResult>> runs;
    for (int i = 0; i < count; ++i) {
        Workload workload{&answer, servers.at(size_t(i))->port(), requests, requestsPerClient};
        // The first servers take the remainder: 10 clients on 4 servers become 3, 3, 2 and 2.
        const int clients = options.clients / count + (i < options.clients % count ? 1 : 0);
        // launch::async gives every generator its own thread at once, so the loads overlap. The
        // workload is copied because it ends with the loop pass; answer and options may be
        // referred to, since all results are collected before this function returns.
        runs.push_back(std::async(std::launch::async, [workload, clients, threads, &options] {
            return LoadGenerator(workload, clients, threads).run(options.seconds);
        }));
    }
    LoadResult total;
    for (auto &run : runs) {
        const LoadResult result = run.get();
        total.conversations += result.conversations;
        total.failures += result.failures;
        // The runs overlap in time, so the longest one counts and not the sum: 3.0 s and 3.1 s
        // make 3.1 s, while the conversations add up.
        total.seconds = std::max(total.seconds, result.seconds);
    }
    return total;
}

// Starts the servers, stores the page to fetch, then runs the fetch load and after it the commit
// load, so that the two never compete. Returns false, leaving rates untouched, if a server does
// not start or the page cannot be stored.
bool measure(const QString &storeUrl, int processCount, const Options &options, const QString &folder, Rates *rates)
{
    std::vector<std::unique_ptr<TavikServer>> servers;
    for (int i = 0; i < processCount; ++i) {
        // Every process needs a home of its own for its settings, even when all of them share one
        // database.
        const QString home = folder + QStringLiteral("/server%1").arg(i);
        auto server = std::make_unique<TavikServer>(QStringLiteral(TAVIK_EXECUTABLE), home);
        if (!writeSettings(home, storeUrl, options.servingThreads) || !server->start()) {
            std::fprintf(stderr, "bench_multiserver: a server did not start in %s\n", qPrintable(home));
            return false;
        }
        servers.push_back(std::move(server));
    }
    // Written through the first server only; the others serve it from the shared database. It must
    // be there before the fetch load begins.
    if (servers.front()->ask(FrameProtocol::commitMessage(fetchedPage, FrameProtocol::pageContent(fetchedPage.toUtf8()))).type != Message::fileReceived) {
        std::fprintf(stderr, "bench_multiserver: the fetched page could not be written\n");
        return false;
    }
    Message fetch(Message::askFile);
    fetch.fileName = fetchedPage;
    const FrameProtocol fileDataAnswer{Message::fileData};
    const LoadResult fetched = runSpread(servers, fileDataAnswer, {FrameProtocol::frame(fetch)}, 1, options);

    std::vector<QByteArray> commits;
    // The frames lie client by client: page 3 of client 2 is at index 2 * 8 + 3 = 19, and 32
    // clients make 256 frames.
    for (int client = 0; client < options.clients; ++client) {
        for (int page = 0; page < commitPagesPerClient; ++page) {
            const QString name = QStringLiteral("en/Commit_c%1_p%2").arg(client).arg(page);
            commits.push_back(FrameProtocol::frame(FrameProtocol::commitMessage(name, FrameProtocol::pageContent(name.toUtf8()))));
        }
    }
    const FrameProtocol receivedAnswer{Message::fileReceived};
    const LoadResult committed = runSpread(servers, receivedAnswer, commits, commitPagesPerClient, options);
    rates->fetches = fetched.perSecond();
    rates->commits = committed.perSecond();
    rates->failures = fetched.failures + committed.failures;
    return true;
}

// Gives 0 when there is no rate to compare with, so the table shows 0.00 instead of dividing by
// zero.
double ratio(double ours, double theirs)
{
    return theirs > 0 ? ours / theirs : 0;
}

void printRow(const QString &store, int processes, const Rates &rates, const Rates &oneProcess, const Rates &files)
{
    std::printf("%-9s %9d %10.0f %8.2f %8.2f %10.0f %8.2f %8.2f %8llu\n", qPrintable(store), processes,
                rates.fetches, ratio(rates.fetches, oneProcess.fetches), ratio(rates.fetches, files.fetches),
                rates.commits, ratio(rates.commits, oneProcess.commits), ratio(rates.commits, files.commits),
                static_cast<unsigned long long>(rates.failures));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    if (!readOptions(application.arguments(), &options)) {
        std::fprintf(stderr, "usage: bench_multiserver --work <folder> [--seconds 3] [--clients 32] "
                             "[--serving-threads 2]\n");
        return 2;
    }
    // Checked before the file store is measured, so that a missing configuration is reported at
    // once and not after a whole load.
    if (!TestDatabase::isConfigured()) {
        std::fprintf(stderr, "bench_multiserver: %s\n", qPrintable(TestDatabase::notConfiguredMessage()));
        return 2;
    }
    std::printf("%d clients, %.1f s per load, %d serving threads per process; "
                "x1: ratio to 1 process, xfile: ratio to the file store\n",
                options.clients, options.seconds, options.servingThreads);
    std::printf("%-9s %9s %10s %8s %8s %10s %8s %8s %8s\n", "store", "processes", "fetch/s", "x1", "xfile",
                "commit/s", "x1", "xfile", "failures");
    Rates files;
    // The file store goes first because every later row is compared with it. Its own row passes
    // the same rates three times and so shows ratios of 1.00, if the rates are not zero.
    if (!measure(QString(), 1, options, options.work + QStringLiteral("/files"), &files))
        return 1;
    printRow(QStringLiteral("files"), 1, files, files, files);
    Rates oneProcess;
    for (const int count : std::as_const(options.processCounts)) {
        // Each process count has its own database object and its own folder. The object outlives
        // the servers, which are local to measure.
        TestDatabase database;
        if (!database.isValid()) {
            std::fprintf(stderr, "bench_multiserver: no database: %s\n", qPrintable(database.error()));
            return 1;
        }
        Rates rates;
        if (!measure(database.url(), count, options, options.work + QStringLiteral("/database%1").arg(count),
                     &rates))
            return 1;
        // Set before the row is printed, so that the row of one process compares with itself.
        if (count == 1)
            oneProcess = rates;
        printRow(QStringLiteral("database"), count, rates, oneProcess, files);
    }
    return 0;
}
