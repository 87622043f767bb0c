// The server beside its peers, measured in one run by one load generator that speaks the
// page protocol and HTTP/1.0 through the same socket code, one conversation per
// connection: a throwaway "tavik -s" and nginx serving the same 4 KiB file, and the
// server's commits beside PostgreSQL's durable 4 KiB-row inserts (pgbench, one insert per
// transaction, each client its own session). Every figure comes in two variants: one core
// each (nginx with one worker, the server with servingThreads=1) and every core (nginx
// with a worker per core, the server with its default thread count), each variant its own
// nginx and its own server. Rounds are interleaved and each figure is the median of its
// rounds. The growth run builds large stores directly in the data folder and times the
// jobs whose cost may grow with the store.
//
//     bench_server --free-port
//     bench_server --work DIR [--nginx-port P --nginx-pid-file F
//                  --nginx-every-core-port P --nginx-every-core-pid-file F --nginx-root DIR]
//                  [--pgbench PATH --pg-port P --pg-user U --pg-db D --pg-script FILE]
//                  [--rounds N] [--seconds S] [--load yes|no] [--growth yes|no]
//                  [--contributions N] [--generator-threads N]

#include "frameprotocol.h"
#include "httpprotocol.h"
#include "loadgenerator.h"
#include "processcputime.h"
#include "storebuilder.h"
#include "tavikserver.h"

#include "net/connection.h"
#include "store/localstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// runSideBySide() commits this page to each variant's server and writes the same bytes to
// nginxPath, so both fetch loads transfer equal content.
const QString fetchedPage = QStringLiteral("en/Benchmark_page");
const QString nginxPath = QStringLiteral("/page.html");
// Counts fetchedPage itself, so the names asked for are it and its variants _2 to _5.
constexpr int hashCheckNames = 5;
// Each client of the commit load cycles through pages of its own, so two clients of one load do
// not commit to the same page. Client 3's conversation 20 takes request 3 * 16 + 20 % 16 = 52,
// which is en/Commit_c3_p4.
constexpr int commitPagesPerClient = 16;
// The counts also become part of the figure names, and the largest one decides how many commit
// requests are prepared.
const std::vector<int> clientCounts = {1, 32};
constexpr int committersDuringFetch = 4;

// What the command line can change. A port of 0 or an empty pgbench path means that this peer was
// not given; its loads are then left out and its figures read as 0.
struct Options
{
    QString tavik = QStringLiteral(TAVIK_EXECUTABLE);
    QString work;
    quint16 nginxPort = 0;
    QString nginxPidFile;
    quint16 nginxEveryCorePort = 0;
    QString nginxEveryCorePidFile;
    QString nginxRoot;
    QString pgbench;
    QString pgHost = QStringLiteral("127.0.0.1");
    QString pgPort;
    QString pgUser;
    QString pgDatabase;
    QString pgScript;
    // Each round adds one value to a figure, and the median over the rounds is printed.
    int rounds = 3;
    double seconds = 1.5;
    bool load = true;
    bool growth = true;
    int contributions = 1000;
    // 0 leaves the choice to LoadGenerator::threadsFor().
    int generatorThreads = 0;
};

// Reads the arguments as pairs of name and value. Numbers are held to a lower bound, so "--rounds
// 0" gives 1 and "--seconds 0.1" gives 0.2. For --load and --growth only the exact word "no"
// switches the part off.
Options readOptions(const QStringList &arguments)
{
    Options options;
    // The setters hold a reference to the local options, so they must not be kept beyond this
    // call.
    const QMap<QString, std::function<void(const QString &)>> setters = {
        {"--tavik", [&](const QString &v) { options.tavik = v; }},
        {"--work", [&](const QString &v) { options.work = v; }},
        {"--nginx-port", [&](const QString &v) { options.nginxPort = quint16(v.toUInt()); }},
        {"--nginx-pid-file", [&](const QString &v) { options.nginxPidFile = v; }},
        {"--nginx-every-core-port", [&](const QString &v) { options.nginxEveryCorePort = quint16(v.toUInt()); }},
        {"--nginx-every-core-pid-file", [&](const QString &v) { options.nginxEveryCorePidFile = v; }},
        {"--nginx-root", [&](const QString &v) { options.nginxRoot = v; }},
        {"--pgbench", [&](const QString &v) { options.pgbench = v; }},
        {"--pg-host", [&](const QString &v) { options.pgHost = v; }},
        {"--pg-port", [&](const QString &v) { options.pgPort = v; }},
        {"--pg-user", [&](const QString &v) { options.pgUser = v; }},
        {"--pg-db", [&](const QString &v) { options.pgDatabase = v; }},
        {"--pg-script", [&](const QString &v) { options.pgScript = v; }},
        {"--rounds", [&](const QString &v) { options.rounds = std::max(1, v.toInt()); }},
        {"--seconds", [&](const QString &v) { options.seconds = std::max(0.2, v.toDouble()); }},
        {"--load", [&](const QString &v) { options.load = v != QLatin1String("no"); }},
        {"--growth", [&](const QString &v) { options.growth = v != QLatin1String("no"); }},
        {"--contributions", [&](const QString &v) { options.contributions = std::max(10, v.toInt()); }},
        {"--generator-threads", [&](const QString &v) { options.generatorThreads = std::max(0, v.toInt()); }},
    };
    // Starts behind the program name and moves on by two. An unknown name is skipped together with
    // its value, and a last name without a value is ignored.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const auto setter = setters.find(arguments.at(i));
        if (setter != setters.end())
            (*setter)(arguments.at(i + 1));
    }
    return options;
}

// Takes a copy because it sorts. An even number of values gives the mean of the two in the middle:
// 1, 3, 5 and 9 give 4. No values give 0, which the tables treat as a missing figure.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// 0 stands for a peer that was not measured, and goalVerdict() turns it into "(no figure)" instead
// of a missed goal.
double ratio(double ours, double theirs)
{
    return theirs > 0 ? ours / theirs : 0;
}

// Deletes whatever an earlier run left under this name, so the store starts empty. Names must
// therefore differ between servers that are up at the same time.
QString freshFolder(const QString &work, const QString &name)
{
    QDir folder(work + QLatin1Char('/') + name);
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    return folder.path();
}

bool startServer(TavikServer &server, const QString &what)
{
    if (server.start())
        return true;
    std::printf("could not start the server for %s\n", qPrintable(what));
    return false;
}

// Commits the content under each name in turn, waiting for every answer, and stops at the first
// that is not fileReceived. The loads that fetch and hash these pages depend on it having
// succeeded.
bool commitAll(const TavikServer &server, const QStringList &names, const QByteArray &content)
{
    for (const QString &name : names) {
        if (server.ask(FrameProtocol::commitMessage(name, content)).type != Message::fileReceived) {
            std::printf("setting up: the commit of %s was not received\n", qPrintable(name));
            return false;
        }
    }
    return true;
}

// ---- side by side ----

// The median of the rounds of every figure, by name.
class Figures
{
public:
    // Names are put together from strings here and again when printing, such as "one tavik fetch
    // 32 cpu server". Both sides must agree to the letter, for a name that differs reads as 0
    // without any error.
    void add(const QString &name, double value) { values[name].push_back(value); }
    // value() gives an empty list for an unknown name and does not insert it, so asking for a
    // figure leaves the collection unchanged.
    double operator[](const QString &name) const { return median(values.value(name)); }
    void addFailures(quint64 count) { failures += count; }
    quint64 failureCount() const { return failures; }

private:
    QMap<QString, std::vector<double>> values;
    // One sum over all the loads and rounds, not kept per figure.
    quint64 failures = 0;
};

// The protocols and the loads that use them. After prepareWorkloads() each Workload points at a
// protocol in this same object, so the object must stay where it is and outlive the loads; copying
// it would leave the copy's pointers aimed at the original.
struct Workloads
{
    FrameProtocol fileDataAnswer{Message::fileData};
    FrameProtocol hashListAnswer{Message::fileHashList};
    FrameProtocol receivedAnswer{Message::fileReceived};
    HttpProtocol httpAnswer;
    Workload tavikFetch;
    Workload nginxFetch;
    Workload hashCheck;
    Workload commit;
};

// One way of giving the server and nginx the machine: each on one core, or each on all.
// PostgreSQL is the same in both, one backend per client anyway.
struct Variant
{
    // Begins the names of this variant's figures and ends the name of its server's home folder, so
    // it must be unique among the variants.
    QString key;
    QString title;
    QString setup;
    // When empty, startVariantServer() writes no settings at all and the server keeps its
    // defaults.
    QByteArray serverSettings;
    quint16 nginxPort = 0;
    QString nginxPidFile;
    // Null until startVariantServer() makes it; runVariantLoads() relies on it for the process id.
    std::unique_ptr<TavikServer> server;
    Workloads workloads;
};

// Describes the two variants but starts nothing. Holding each by unique_ptr keeps its address
// fixed while the vector grows, as the pointers inside Workloads require.
std::vector<std::unique_ptr<Variant>> makeVariants(const Options &options)
{
    std::vector<std::unique_ptr<Variant>> variants;
    auto add = [&](const QString &key, const QString &title, const QString &setup,
                   const QByteArray &settings, quint16 nginxPort, const QString &nginxPidFile) {
        auto variant = std::make_unique<Variant>();
        variant->key = key;
        variant->title = title;
        variant->setup = setup;
        variant->serverSettings = settings;
        variant->nginxPort = nginxPort;
        variant->nginxPidFile = nginxPidFile;
        variants.push_back(std::move(variant));
    };
    add(QStringLiteral("one"), QStringLiteral("one core"),
        QStringLiteral("nginx worker_processes 1; the server with servingThreads=1"),
        QByteArrayLiteral("servingThreads=1\n"), options.nginxPort, options.nginxPidFile);
    add(QStringLiteral("every"), QStringLiteral("every core"),
        QStringLiteral("nginx worker_processes auto; the server with its default thread count"),
        QByteArray(), options.nginxEveryCorePort, options.nginxEveryCorePidFile);
    return variants;
}

// Builds all the request bytes before the measuring starts, so framing them costs nothing during a
// load. The ports are copied into the workloads, so this has to run again if a server is started
// anew on another port.
void prepareWorkloads(Workloads &w, quint16 tavikPort, quint16 nginxPort, const QStringList &hashNames)
{
    w.tavikFetch = {&w.fileDataAnswer, tavikPort, {FrameProtocol::frame(FrameProtocol::fetchMessage(fetchedPage))}, 1};
    w.nginxFetch = {&w.httpAnswer, nginxPort, {HttpProtocol::request(nginxPath)}, 1};
    Message hashes(Message::askFileHash);
    hashes.fileNames = hashNames;
    w.hashCheck = {&w.hashListAnswer, tavikPort, {FrameProtocol::frame(hashes)}, 1};
    // The requests are added below; the last value is the number of them that belong to one
    // client.
    w.commit = {&w.receivedAnswer, tavikPort, {}, commitPagesPerClient};
    // With 32 clients there are 32 * 16 = 512 requests. A count above the largest one prepared for
    // would make the generator's modulus wrap, and clients would share pages.
    const int largestClientCount = *std::max_element(clientCounts.begin(), clientCounts.end());
    for (int client = 0; client < largestClientCount; ++client) {
        // Client outside and page inside gives the order in which the generator looks requests up:
        // client * commitPagesPerClient + page.
        for (int page = 0; page < commitPagesPerClient; ++page) {
            const QString name = QStringLiteral("en/Commit_c%1_p%2").arg(client).arg(page);
            const QByteArray seed = name.toUtf8();
            w.commit.requests.push_back(FrameProtocol::frame(FrameProtocol::commitMessage(name, FrameProtocol::pageContent(seed))));
        }
    }
}

// Whose CPU time a load is weighed against: a process, with or without its children.
struct ServingProcess
{
    qint64 pid = 0;
    // Needed for nginx, whose pid file names the master process while its workers do the serving.
    bool withChildren = false;

    double cpuSeconds() const
    {
        // An unknown process reads 0 both before and after a load, so its CPU figure comes out as
        // 0.
        if (pid <= 0)
            return 0;
        return withChildren ? ProcessCpuTime::withChildren(pid) : ProcessCpuTime::of(pid);
    }
};

// Gives 0 for an empty path, a file that cannot be opened or content that is not a number;
// ServingProcess takes that as no process.
qint64 pidFromFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// Runs the load; adds its rate as the figure name, the CPU time per conversation of the
// generator and of the serving process as "<name> cpu generator" and "<name> cpu server",
// and how busy the generator's threads were as "<name> generator busy".
void measure(Figures &figures, const QString &name, const Workload &workload, int clients,
             double seconds, const ServingProcess &serving)
{
    // CPU times are running totals, so both are read before and after the load and subtracted.
    // Nothing else should be working in this process meanwhile, since its CPU time would be
    // charged to the generator.
    const double generatorBefore = ProcessCpuTime::ofThisProcess();
    const double servingBefore = serving.cpuSeconds();
    const LoadResult result = LoadGenerator(workload, clients).run(seconds);
    const double generatorSeconds = ProcessCpuTime::ofThisProcess() - generatorBefore;
    // Turns CPU seconds into microseconds per conversation. With 30 000 conversations and 1.5 CPU
    // seconds it is 1e6 / 30 000 * 1.5 = 50. A load without any conversation gives 0 instead of
    // dividing by zero.
    const double perConversation = result.conversations > 0 ? 1e6 / double(result.conversations) : 0;
    figures.addFailures(result.failures);
    figures.add(name, result.perSecond());
    figures.add(name + " cpu generator", generatorSeconds * perConversation);
    figures.add(name + " cpu server", (serving.cpuSeconds() - servingBefore) * perConversation);
    // The share of the threads' time spent on the CPU: 4.5 CPU seconds during 1.5 seconds on 4
    // threads give 4.5 / 6 = 0.75. The thread count must be the one the generator above chose,
    // hence the same threadsFor().
    figures.add(name + " generator busy",
                ratio(generatorSeconds, result.seconds * LoadGenerator::threadsFor(clients)));
}

// pgbench's transactions per second, 0 when it did not run.
double postgresInserts(const Options &options, int clients, int seconds)
{
    QProcess pgbench;
    // -n leaves out the vacuum before the run, -c is the number of sessions, -j of threads, -T the
    // seconds and -f the script. pgbench gets as many threads as the load generator would use for
    // that many clients.
    const QStringList arguments = {
        QStringLiteral("-n"), QStringLiteral("-c"), QString::number(clients),
        QStringLiteral("-j"), QString::number(LoadGenerator::threadsFor(clients)),
        QStringLiteral("-T"), QString::number(seconds), QStringLiteral("-f"), options.pgScript,
        QStringLiteral("-h"), options.pgHost, QStringLiteral("-p"), options.pgPort,
        QStringLiteral("-U"), options.pgUser, options.pgDatabase};
    pgbench.start(options.pgbench, arguments);
    // Allows a minute beyond the run itself, so 2 seconds wait at most 62 000 ms. A program that
    // could not be started ends up here too. The 0 returned is still added as that round's value.
    if (!pgbench.waitForFinished((seconds + 60) * 1000) || pgbench.exitCode() != 0) {
        std::printf("pgbench failed: %s\n", pgbench.readAllStandardError().constData());
        return 0;
    }
    // Takes the first rate in pgbench's report; "tps = 1234.5" gives 1234.5.
    const QRegularExpression tps(QStringLiteral("tps = ([0-9.]+)"));
    const QRegularExpressionMatch match = tps.match(QString::fromLocal8Bit(pgbench.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// The median fetch latency while committersDuringFetch clients commit.
double fetchLatencyDuringCommits(Figures &figures, const Variant &variant, double seconds)
{
    // Written by the committing thread, so it may be read only after the join below.
    LoadResult commits;
    const double margin = 0.2;
    const Workloads &w = variant.workloads;
    std::thread committers([&] {
        // The commits begin before the fetches and end after them. With 1.5 seconds they run for
        // 1.9, while the fetches take place from about 0.2 to 1.7, so no fetch is timed beside an
        // idle server.
        commits = LoadGenerator(w.commit, committersDuringFetch).run(seconds + 2 * margin);
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(margin));
    const LoadResult fetches = LoadGenerator(w.tavikFetch, 1).run(seconds);
    committers.join();
    figures.addFailures(fetches.failures + commits.failures);
    // Recorded so that the latency can be printed beside the commit rate it was measured under.
    figures.add(variant.key + " commits during fetch", commits.perSecond());
    return fetches.medianLatencyMs();
}

// Runs one variant's loads one after the other, so that they do not compete with each other for
// the machine.
void runVariantLoads(Figures &figures, const Variant &variant, int clients, const Options &options)
{
    const Workloads &w = variant.workloads;
    const QString prefix = variant.key + QLatin1Char(' ');
    const QString n = QLatin1Char(' ') + QString::number(clients);
    const ServingProcess tavik{variant.server->processId(), false};
    // Rounded to whole seconds, at least one, to last as long as pgbench, which is given an int:
    // 1.5 becomes 2 and 0.2 becomes 1. runRound() computes the same number for pgbench, and the
    // two must stay equal.
    const int commitSeconds = std::max(1, int(options.seconds + 0.5));
    measure(figures, prefix + "tavik fetch" + n, w.tavikFetch, clients, options.seconds, tavik);
    if (variant.nginxPort != 0) {
        // The pid file is read anew for each load, so an nginx that was restarted between rounds
        // is still found.
        const ServingProcess nginx{pidFromFile(variant.nginxPidFile), true};
        measure(figures, prefix + "nginx fetch" + n, w.nginxFetch, clients, options.seconds, nginx);
    }
    measure(figures, prefix + "hash check" + n, w.hashCheck, clients, options.seconds, tavik);
    measure(figures, prefix + "tavik commit" + n, w.commit, clients, commitSeconds, tavik);
}

// One value for each figure that can be measured. For a given client count both variants and
// PostgreSQL follow closely on each other, so a machine that slows down during the run affects
// ours and the peers' alike.
void runRound(Figures &figures, const std::vector<std::unique_ptr<Variant>> &variants, const Options &options)
{
    const int commitSeconds = std::max(1, int(options.seconds + 0.5));
    for (int clients : clientCounts) {
        for (const auto &variant : variants)
            runVariantLoads(figures, *variant, clients, options);
        // Outside the loop over the variants, because both are compared with the same PostgreSQL
        // figure.
        if (!options.pgbench.isEmpty())
            figures.add("postgres insert " + QString::number(clients), postgresInserts(options, clients, commitSeconds));
    }
    // The idle latency is taken first and the one beside commits right after it, so their ratio
    // compares neighbouring moments.
    for (const auto &variant : variants) {
        const Workloads &w = variant->workloads;
        figures.add(variant->key + " latency idle",
                    LoadGenerator(w.tavikFetch, 1).run(options.seconds).medianLatencyMs());
        figures.add(variant->key + " latency commits", fetchLatencyDuringCommits(figures, *variant, options.seconds));
    }
}

QString goalVerdict(double value, double goal, bool atLeast)
{
    if (value <= 0)
        return QStringLiteral("(no figure)");
    const bool met = atLeast ? value >= goal : value <= goal;
    return QStringLiteral("%1 %2 %3").arg(atLeast ? ">=" : "<=").arg(goal, 0, 'f', 1)
        .arg(met ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

void printRow(const Variant &variant, const QString &figure, int clients, double ours, double peer,
              const QString &goal)
{
    // The widths repeat those of the heading in printRates(); change them together.
    std::printf("%-11s %-38s %7d %9.0f %9.0f %7.2f  %s\n", qPrintable(variant.title), qPrintable(figure),
                clients, ours, peer, ratio(ours, peer), qPrintable(goal));
}

void printRates(const Figures &f, const std::vector<std::unique_ptr<Variant>> &variants)
{
    std::printf("%-11s %-38s %7s %9s %9s %7s  %s\n", "variant", "conversations/s (peer)", "clients",
                "tavik", "peer", "ratio", "goal");
    for (const auto &variant : variants) {
        for (int clients : clientCounts) {
            // The spaces belong to the figure names and must match those that runVariantLoads()
            // puts in.
            const QString n = QLatin1Char(' ') + QString::number(clients);
            const QString k = variant->key + QLatin1Char(' ');
            const double nginx = f[k + "nginx fetch" + n];
            const double fetch = f[k + "tavik fetch" + n];
            const double commit = f[k + "tavik commit" + n];
            // No variant key here: this figure is stored once and shown in the rows of both
            // variants.
            const double postgres = f["postgres insert" + n];
            printRow(*variant, QStringLiteral("fetch 4 KiB page (nginx)"), clients, fetch, nginx,
                     goalVerdict(ratio(fetch, nginx), 1.0, true));
            // nginx has no counterpart to a hash check, so its fetch rate serves as a yardstick
            // only and the row has no goal.
            printRow(*variant, QStringLiteral("askFileHash of %1 names (nginx fetch)").arg(hashCheckNames),
                     clients, f[k + "hash check" + n], nginx, QStringLiteral("-"));
            printRow(*variant, QStringLiteral("commit 4 KiB page (PostgreSQL insert)"), clients, commit,
                     postgres, goalVerdict(ratio(commit, postgres), 1.0, true));
        }
    }
}

void printLatencies(const Figures &f, const std::vector<std::unique_ptr<Variant>> &variants)
{
    std::printf("\n%-11s %-38s %9s %9s %7s  %s\n", "variant",
                QStringLiteral("fetch median latency, ms (%1 commit)").arg(committersDuringFetch).toLatin1().constData(),
                "idle", "commits", "ratio", "goal");
    for (const auto &variant : variants) {
        const double idle = f[variant->key + " latency idle"];
        const double busy = f[variant->key + " latency commits"];
        const QString figure = QStringLiteral("1 client fetching, %1 commits/s beside")
                                   .arg(f[variant->key + " commits during fetch"], 0, 'f', 0);
        // Commits beside over idle, so smaller is better, unlike the ratios of the rates. The goal
        // is that fetches take at most twice as long.
        std::printf("%-11s %-38s %9.3f %9.3f %7.2f  %s\n", qPrintable(variant->title), qPrintable(figure),
                    idle, busy, ratio(busy, idle), qPrintable(goalVerdict(ratio(busy, idle), 2.0, false)));
    }
}

// Whether the generator could be what limits a rate: its CPU per conversation beside
// the server's.
void printCpu(const Figures &f, const std::vector<std::unique_ptr<Variant>> &variants)
{
    std::printf("\n%-11s %-38s %7s %9s %9s  %s\n", "variant", "CPU us per conversation", "clients",
                "generator", "server", "generator threads busy");
    for (const auto &variant : variants) {
        for (int clients : clientCounts) {
            const QString n = QLatin1Char(' ') + QString::number(clients);
            const QString k = variant->key + QLatin1Char(' ');
            // These words are the middle part of the figure names that runVariantLoads() uses.
            for (const char *figure : {"tavik fetch", "nginx fetch", "hash check", "tavik commit"}) {
                const QString name = k + figure + n;
                // Leaves out loads that were not run, such as nginx without a port, or that
                // completed no conversation.
                if (f[name] <= 0)
                    continue;
                std::printf("%-11s %-38s %7d %9.1f %9.1f  %3.0f%% of %d\n", qPrintable(variant->title), figure,
                            clients, f[name + " cpu generator"], f[name + " cpu server"],
                            100 * f[name + " generator busy"], LoadGenerator::threadsFor(clients));
            }
        }
    }
}

void printSideBySide(const Figures &f, const std::vector<std::unique_ptr<Variant>> &variants,
                     const Options &options)
{
    for (const auto &variant : variants)
        std::printf("%-11s %s\n", qPrintable(variant->title), qPrintable(variant->setup));
    std::printf("\n");
    printRates(f, variants);
    printLatencies(f, variants);
    printCpu(f, variants);
    // Shown as soon as one peer is missing, even if the others were measured.
    if (options.nginxPort == 0 || options.nginxEveryCorePort == 0 || options.pgbench.isEmpty())
        std::printf("(peers not given: their columns stay 0)\n");
    if (f.failureCount() > 0)
        std::printf("conversations that failed: %llu\n", static_cast<unsigned long long>(f.failureCount()));
    std::printf("medians of %d interleaved rounds, one conversation per connection; nginx with access "
                "log off, HTTP/1.0 without keep-alive; PostgreSQL one durable insert per transaction; "
                "%d cores\n",
                options.rounds, int(std::thread::hardware_concurrency()));
}

// Gets one variant ready to be measured. The settings go into the data folder before the server
// starts, the pages are committed through the running server, and the workloads come last because
// they need its port. False at any step ends the whole side-by-side run.
bool startVariantServer(Variant &variant, const Options &options, const QStringList &hashNames,
                        const QByteArray &content)
{
    const QString home = freshFolder(options.work, QStringLiteral("tavik-home-%1").arg(variant.key));
    variant.server = std::make_unique<TavikServer>(options.tavik, home);
    if (!variant.serverSettings.isEmpty()
        && !StoreBuilder(variant.server->dataDirectory()).writeSettings(variant.serverSettings))
        return false;
    if (!startServer(*variant.server, QStringLiteral("the side-by-side run, %1").arg(variant.title))
        || !commitAll(*variant.server, hashNames, content))
        return false;
    prepareWorkloads(variant.workloads, variant.server->port(), variant.nginxPort, hashNames);
    return true;
}

// Prepares both variants, runs the rounds and prints the tables. Returns false only when the
// preparation fails; missed goals and failed conversations are printed but do not change the
// result.
bool runSideBySide(const Options &options)
{
    const QByteArray content = FrameProtocol::pageContent("benchmark");
    // The fetched page comes first, so committing this list also creates the page that the fetch
    // load asks for.
    QStringList hashNames = {fetchedPage};
    for (int i = 2; i <= hashCheckNames; ++i)
        hashNames << fetchedPage + QLatin1Char('_') + QString::number(i);
    if (!options.nginxRoot.isEmpty()) {
        // nginxPath begins with a slash, so it is joined to the root as it is. The file is closed,
        // and with that flushed, at the end of this block, before nginx is asked for it.
        QFile served(options.nginxRoot + nginxPath);
        if (!served.open(QIODevice::WriteOnly) || served.write(content) != content.size())
            return false;
    }
    // Both servers stay up through the rounds; the one not measured just now sits idle.
    std::vector<std::unique_ptr<Variant>> variants = makeVariants(options);
    for (const auto &variant : variants) {
        if (!startVariantServer(*variant, options, hashNames, content))
            return false;
    }
    Figures figures;
    for (int round = 0; round < options.rounds; ++round) {
        // Progress goes to stderr, so stdout holds the report alone.
        std::fprintf(stderr, "round %d of %d\n", round + 1, options.rounds);
        runRound(figures, variants, options);
    }
    printSideBySide(figures, variants, options);
    return true;
}

// ---- growth ----

// The median time of one conversation, in milliseconds; the request may change each time.
double medianAskMs(const TavikServer &server, int times, const std::function<Message(int)> &request,
                   qint16 expected, qint64 *answerSize = nullptr)
{
    std::vector<double> timings;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The request is built inside the timed span, so request() should stay cheap compared with
        // the conversation.
        const Message answer = server.ask(request(i));
        timings.push_back(double(timer.nsecsElapsed()) / 1e6);
        // An unexpected answer is reported, but its time still counts towards the median.
        if (answer.type != expected)
            std::printf("  (an answer of type %d where %d was expected)\n", answer.type, expected);
        // Overwritten each time, so the caller gets the size of the last answer.
        if (answerSize)
            *answerSize = server.lastFrameSize();
    }
    return median(timings);
}

void printGrowthRow(const char *job, double small, double large, const QString &note = QString())
{
    // The factor is large over small: 2 ms and 5 ms give 2.5x. It is 0.0x when the small case gave
    // no time.
    std::printf("%-52s %10.2f ms %10.2f ms %7.1fx %s\n", job, small, large, ratio(large, small),
                qPrintable(note));
}

void growthOfCommits(const Options &options)
{
    TavikServer server(options.tavik, freshFolder(options.work, QStringLiteral("growth-revisions")));
    // The store is written straight into the data folder while no server is running on it yet;
    // only then is the server started.
    const StoreBuilder builder(server.dataDirectory());
    const QByteArray content = FrameProtocol::pageContent("growth");
    if (!builder.writePage(QStringLiteral("en/Growth_small"), content, 1)
        || !builder.writePage(QStringLiteral("en/Growth_large"), content, 10000)
        || !startServer(server, QStringLiteral("the revision growth")))
        return;
    const int times = 15;
    auto commitTo = [&](const QString &name) {
        // The name is captured by value because the returned function outlives commitTo()'s
        // parameter. The content is captured by reference and lives until the end of
        // growthOfCommits().
        return [&, name](int) { return FrameProtocol::commitMessage(name, content); };
    };
    // Alternating, so that both sizes see the same disk and the same moment.
    std::vector<double> small, large;
    for (int i = 0; i < times; ++i) {
        // Asking once makes the inner median that single time; the median over the 15 tries is
        // taken when the row is printed.
        small.push_back(medianAskMs(server, 1, commitTo(QStringLiteral("en/Growth_small")), Message::fileReceived));
        large.push_back(medianAskMs(server, 1, commitTo(QStringLiteral("en/Growth_large")), Message::fileReceived));
    }
    printGrowthRow("commit on a page with 1 / 10 000 revisions", median(small), median(large));
}

void growthOfAllPages(const Options &options)
{
    double timing[2] = {0, 0};
    qint64 sizes[2] = {0, 0};
    // Index 0 is the small store and index 1 the large one in all three arrays. Each has its own
    // folder and its own server, which is gone before the next begins.
    const int counts[2] = {100, 100000};
    for (int i = 0; i < 2; ++i) {
        TavikServer server(options.tavik,
                           freshFolder(options.work, QStringLiteral("growth-pages-%1").arg(counts[i])));
        if (!StoreBuilder(server.dataDirectory()).writePages(QStringLiteral("en/Page_"), counts[i], "x\n")
            || !startServer(server, QStringLiteral("the page-list growth")))
            return;
        timing[i] = medianAskMs(server, 5, [](int) { return FrameProtocol::fetchMessage(QStringLiteral("virtual/allpages")); },
                                Message::fileData, &sizes[i]);
    }
    // The answer grows with the number of pages, so its size is shown beside the largest block a
    // connection allows.
    printGrowthRow("\"virtual/allpages\" with 100 / 100 000 pages", timing[0], timing[1],
                   QStringLiteral("answers of %1 and %2 bytes (frame limit %3)")
                       .arg(sizes[0]).arg(sizes[1]).arg(Connection::maximumBlockSize));
}

// The median time to create an account in a store that already holds the given number. Gives 0
// when the store or the server could not be set up. The folder is named after the number alone, so
// a second call with the same number wipes the first one's store.
double accountCreationMs(const Options &options, int accounts, const QByteArray &settings)
{
    TavikServer server(options.tavik,
                       freshFolder(options.work, QStringLiteral("growth-accounts-%1").arg(accounts)));
    const StoreBuilder builder(server.dataDirectory());
    if (!builder.writeUserFile(accounts) || !builder.writeSettings(settings)
        || !startServer(server, QStringLiteral("the account growth")))
        return 0;
    // The number in the name makes each of the ten accounts a new one, Newcomer_0 to Newcomer_9. A
    // successful answer has the same type as the request.
    return medianAskMs(server, 10, [](int i) {
        Message create(Message::createUser);
        create.setUser(QStringLiteral("Newcomer_%1").arg(i), QStringLiteral("a benchmark password"));
        return create;
    }, Message::createUser);
}

void growthOfAccounts(const Options &options)
{
    // One key-derivation round, so that the user file's cost shows and not the derivation's.
    const QByteArray cheapKey = "passwordIterations=1\n";
    printGrowthRow("account creation with 10 / 100 000 accounts", accountCreationMs(options, 10, cheapKey),
                   accountCreationMs(options, 100000, cheapKey),
                   QStringLiteral("(passwordIterations=1)"));
    // The small store once more with empty settings, to show what an account costs with the
    // default key derivation.
    std::printf("%-52s %10.2f ms   (default passwordIterations)\n", "account creation with 10 accounts",
                accountCreationMs(options, 10, QByteArray()));
}

void growthOfContributions(const Options &options)
{
    TavikServer server(options.tavik, freshFolder(options.work, QStringLiteral("growth-contributions")));
    if (!startServer(server, QStringLiteral("the contributions growth")))
        return;
    // Anonymous commits are made in the name of the sender's address.
    const QString logFile = server.dataDirectory() + QLatin1Char('/') + sha1Hex(QStringLiteral("user/127.0.0.1"))
                            + QStringLiteral("/contrib.log");
    const QByteArray content = FrameProtocol::pageContent("contributions");
    const int commits = options.contributions;
    const int pages = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < commits; ++i) {
        // The commits go round the 50 pages, commit 73 to en/Contribution_23, so the log grows
        // with the commits while the number of pages stays fixed.
        if (server.ask(FrameProtocol::commitMessage(QStringLiteral("en/Contribution_%1").arg(i % pages), content)).type
            != Message::fileReceived) {
            std::printf("contributions: commit %d was not received\n", i);
            return;
        }
    }
    const double seconds = double(timer.elapsed()) / 1000;
    const qint64 size = QFileInfo(logFile).size();
    // readOptions() keeps the number of commits at 10 or more, so this does not divide by zero. A
    // log of 80 000 bytes after 1000 commits gives 80 per commit, printed as 8.0 MB after 100 000.
    // The projection assumes that later entries are about as long.
    const double perCommit = double(size) / commits;
    Message fetch = FrameProtocol::fetchMessage(QStringLiteral("user/127.0.0.1>contrib>log"));
    // The answer's type is printed and not checked, so the row also shows how the server answers
    // for a log of this size.
    const Message answer = server.ask(fetch);
    std::printf("%-52s %10lld B after %d commits (%.1f commits/s), %.1f B per commit: "
                "%.1f MB after 100 000, past the frame limit after %.0f commits; "
                "its answer now: type %d, %lld bytes\n",
                "contributions log of one address", static_cast<long long>(size), commits,
                commits / seconds, perCommit, perCommit * 100000 / 1e6,
                perCommit > 0 ? Connection::maximumBlockSize / perCommit : 0.0, answer.type,
                static_cast<long long>(server.lastFrameSize()));
}

// Each job sets up its own servers and prints its own rows. One that cannot be set up does not
// keep the others from running, and nothing is reported back to main().
void runGrowth(const Options &options)
{
    std::printf("%-52s %13s %13s %8s\n", "growth with the store", "small", "large", "ratio");
    growthOfCommits(options);
    growthOfAllPages(options);
    growthOfAccounts(options);
    growthOfContributions(options);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Writes out each line as it is finished, also when the output goes to a file or a pipe, so
    // the rows of a long run can be followed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // For the script that starts the peers: a port nothing listens on just now.
    if (application.arguments().contains(QStringLiteral("--free-port"))) {
        QTcpServer probe;
        // Port 0 lets the system choose. The port is released again when the probe goes out of
        // scope, so it should be used soon.
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 1;
        std::printf("%d\n", probe.serverPort());
        return 0;
    }
    const Options options = readOptions(application.arguments());
    // Must come before the first load: the generators, pgbench's thread count and the CPU table
    // all ask threadsFor(), and their figures fit together only if the answer stays the same.
    LoadGenerator::setThreadCount(options.generatorThreads);
    if (options.work.isEmpty()) {
        std::printf("usage: bench_server --work DIR [options]\n");
        // 2 means wrong usage, while 1 below means that the side-by-side run could not be set up.
        return 2;
    }
    bool ok = true;
    if (options.load)
        ok = runSideBySide(options);
    // Runs even if the side-by-side part failed, as it uses none of its servers or folders.
    if (options.growth)
        runGrowth(options);
    return ok ? 0 : 1;
}
