// The search index of the server: the time to index 10 000 generated pages, searches per
// second through a real "tavik -s", and the commit rate of a server that keeps the index
// beside one that does not (searchIndex=false), both on a store of those pages, measured
// by the load generator of bench/server in interleaved rounds whose order swaps every
// round (the ratio is the median of the rounds' ratios). The goal: the
// index costs at most 10 % of the commit rate. The index is written behind the commits,
// so the bench also tells how far it lagged when a commit run ended: the changes written
// but not yet indexed, and how long a search then waited for the index to catch up
// (which it does before the next run starts).
//
//     bench_search --work DIR [--pages N] [--rounds N] [--seconds S]

#include "frameprotocol.h"
#include "loadgenerator.h"
#include "storebuilder.h"
#include "tavikserver.h"

#include "search/searchindex.h"
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int vocabularySize = 5000;
constexpr int wordsPerPage = 80;
constexpr int commitPagesPerClient = 16;
constexpr int searchClients = 8;
const std::vector<int> commitClientCounts = {1, 32};
constexpr double allowedCost = 0.10;

struct Options
{
    QString work;
    int pages = 10000;
    int rounds = 6;
    double seconds = 2.0;
};

Options readOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &key = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (key == QLatin1String("--work"))
            options.work = value;
        else if (key == QLatin1String("--pages"))
            options.pages = std::max(1, value.toInt());
        else if (key == QLatin1String("--rounds"))
            options.rounds = std::max(1, value.toInt());
        else if (key == QLatin1String("--seconds"))
            options.seconds = std::max(0.2, value.toDouble());
    }
    return options;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Made-up words from syllables, the same in every run.
QByteArray word(int number)
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo",
                                            "ze", "pu", "da", "fe", "gi", "ho", "ju", "be"};
    QByteArray text;
    int n = number + vocabularySize;
    while (n > 0) {
        text += syllables[n % 16];
        n /= 16;
    }
    return text;
}

// A small linear congruential generator, so that every run writes the same pages.
class Words
{
public:
    explicit Words(quint32 seed) : state(seed * 2654435761u + 1) {}
    QByteArray next()
    {
        state = state * 1664525u + 1013904223u;
        return word(int((state >> 8) % vocabularySize));
    }

private:
    quint32 state;
};

QByteArray pageText(int number, int words)
{
    Words source{quint32(number)};
    QByteArray text = "== Page " + QByteArray::number(number) + " ==\n";
    for (int i = 0; i < words; ++i)
        text += source.next() + (i % 12 == 11 ? "\n" : " ");
    return text + '\n';
}

QString pageName(int number)
{
    return QStringLiteral("en/Generated_%1").arg(number, 6, 10, QLatin1Char('0'));
}

bool buildStore(const QString &home, int pages, bool indexOn)
{
    const QString data = home + QStringLiteral("/tavikServerData");
    QDir().mkpath(data);
    const StoreBuilder builder(data);
    for (int number = 0; number < pages; ++number) {
        if (!builder.writePage(pageName(number), pageText(number, wordsPerPage), 1))
            return false;
    }
    return builder.writeSettings(indexOn ? "searchIndex=true\n" : "searchIndex=false\n");
}

// Indexes the store as a server does at its start, before it serves; the milliseconds.
qint64 timeToIndex(const QString &home, qsizetype *entries)
{
    const QString data = home + QStringLiteral("/tavikServerData");
    LocalStore files(data, StoreRole::Server);
    FileStore pages(files);
    SearchIndex index(data + QStringLiteral("/search.sqlite"),
                      files.localPath(PageNames::recentChangesLog, PathOnly));
    if (!index.open())
        return -1;
    QElapsedTimer timer;
    timer.start();
    if (!index.rebuild(pages))
        return -1;
    const qint64 elapsed = timer.elapsed();
    *entries = index.entryCount();
    return elapsed;
}

// The entries of the store's recent changes after the one the index last recorded, read
// from the files while the server runs; when that entry has already left the list, minus
// the number of entries the list holds.
qint64 changesNotIndexed(const QString &indexPath, const QString &recentChangesPath)
{
    SearchIndex index(indexPath, recentChangesPath);
    const QByteArray recorded = index.recordedGeneration();
    QFile recent(recentChangesPath);
    if (recorded.isEmpty() || !recent.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray entries = recent.readAll();
    const QByteArray lastIndexed = '\n' + recorded.mid(recorded.indexOf(' ') + 1) + '\n';
    const qsizetype at = entries.lastIndexOf(lastIndexed);
    return at < 0 ? -entries.count('\n') : entries.mid(at + lastIndexed.size()).count('\n');
}

Message searchMessage(const QByteArray &terms)
{
    Message search(Message::askFile);
    search.fileName = PageNames::searchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(terms)));
    return search;
}

Workload searchWorkload(const FrameProtocol &protocol, quint16 port)
{
    Workload workload{&protocol, port, {}, 64};
    Words source(7);
    for (int i = 0; i < 512; ++i) {
        const QByteArray terms = i % 2 ? source.next() : source.next() + ' ' + source.next();
        workload.requests.push_back(FrameProtocol::frame(searchMessage(terms)));
    }
    return workload;
}

// Each client commits its own pages of 4 KiB of words in turn.
Workload commitWorkload(const FrameProtocol &protocol, quint16 port, int clients, int round)
{
    Workload workload{&protocol, port, {}, commitPagesPerClient};
    for (int client = 0; client < clients; ++client) {
        for (int page = 0; page < commitPagesPerClient; ++page) {
            const QString name = QStringLiteral("en/Commit_c%1_p%2").arg(client).arg(page);
            QByteArray content = pageText(100000 + round * 1000 + client * 37 + page, 700);
            content.truncate(4095);
            workload.requests.push_back(FrameProtocol::frame(FrameProtocol::commitMessage(name, content + '\n')));
        }
    }
    return workload;
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = readOptions(application.arguments());
    if (options.work.isEmpty()) {
        std::printf("usage: bench_search --work DIR [--pages N] [--rounds N] [--seconds S]\n");
        return 2;
    }
    const QString onHome = options.work + QStringLiteral("/index-on");
    const QString offHome = options.work + QStringLiteral("/index-off");
    if (!buildStore(onHome, options.pages, true) || !buildStore(offHome, options.pages, false)) {
        std::printf("could not write the generated stores\n");
        return 1;
    }
    qsizetype entries = 0;
    const qint64 indexMs = timeToIndex(onHome, &entries);
    if (indexMs < 0) {
        std::printf("could not build the index\n");
        return 1;
    }
    std::printf("index %lld entries of %d generated pages: %lld ms (%.0f pages/s)\n",
                qlonglong(entries), options.pages, qlonglong(indexMs),
                indexMs > 0 ? options.pages * 1000.0 / double(indexMs) : 0.0);

    const QString onData = onHome + QStringLiteral("/tavikServerData");
    const QString indexPath = onData + QStringLiteral("/search.sqlite");
    const QString recentChangesPath =
        LocalStore(onData, StoreRole::Server).localPath(PageNames::recentChangesLog, PathOnly);

    TavikServer withIndex(QStringLiteral(TAVIK_EXECUTABLE), onHome);
    TavikServer withoutIndex(QStringLiteral(TAVIK_EXECUTABLE), offHome);
    if (!withIndex.start() || !withoutIndex.start()) {
        std::printf("could not start the servers\n");
        return 1;
    }
    const FrameProtocol answeredPage(Message::fileData);
    const FrameProtocol receivedCommit(Message::fileReceived);

    QMap<QString, std::vector<double>> figures;
    quint64 failures = 0;
    for (int round = 0; round < options.rounds; ++round) {
        const LoadResult searches =
            LoadGenerator(searchWorkload(answeredPage, withIndex.port()), searchClients).run(options.seconds);
        failures += searches.failures;
        figures[QStringLiteral("search")].push_back(searches.perSecond());
        // The order swaps every round, so that a load on the machine that grows or fades
        // through a round weighs on both servers alike.
        const bool offFirst = round % 2 == 0;
        const std::vector<TavikServer *> order = offFirst ? std::vector<TavikServer *>{&withoutIndex, &withIndex}
                                                          : std::vector<TavikServer *>{&withIndex, &withoutIndex};
        for (int clients : commitClientCounts) {
            for (TavikServer *server : order) {
                const LoadResult commits =
                    LoadGenerator(commitWorkload(receivedCommit, server->port(), clients, round), clients)
                        .run(options.seconds);
                failures += commits.failures;
                const QString key = QStringLiteral("%1 %2").arg(server == &withIndex ? "on" : "off").arg(clients);
                figures[key].push_back(commits.perSecond());
                if (server != &withIndex)
                    continue;
                // A search waits until the index holds what was written before it came.
                figures[QStringLiteral("queued %1").arg(clients)].push_back(
                    double(changesNotIndexed(indexPath, recentChangesPath)));
                QElapsedTimer catchingUp;
                catchingUp.start();
                if (withIndex.ask(searchMessage("catchup")).type != Message::fileData)
                    ++failures;
                figures[QStringLiteral("caught up %1").arg(clients)].push_back(double(catchingUp.elapsed()));
            }
        }
    }

    std::printf("medians of %d interleaved rounds of %.1f s, one conversation per connection; "
                "the ratio is the median of each round's on/off\n",
                options.rounds, options.seconds);
    std::printf("searches/s (%d clients, one or two words, at most %d hits): %.0f\n", searchClients,
                SearchIndex::mostHits, median(figures[QStringLiteral("search")]));
    std::printf("%-36s %10s %10s %8s  %s\n", "commits/s of 4 KiB text pages", "index on", "index off",
                "ratio", "goal: index costs <= 10 % of the commit rate");
    bool allMet = true;
    for (int clients : commitClientCounts) {
        const std::vector<double> &ons = figures[QStringLiteral("on %1").arg(clients)];
        const std::vector<double> &offs = figures[QStringLiteral("off %1").arg(clients)];
        const double on = median(ons);
        const double off = median(offs);
        // Each round's two runs are neighbours in time: their ratio is the figure.
        std::vector<double> roundRatios;
        for (size_t i = 0; i < ons.size() && i < offs.size(); ++i)
            roundRatios.push_back(offs[i] > 0 ? ons[i] / offs[i] : 0);
        const double ratio = median(roundRatios);
        const bool met = ratio >= 1.0 - allowedCost;
        allMet = allMet && met;
        std::printf("%-36s %10.0f %10.0f %8.2f  %s\n",
                    qPrintable(QStringLiteral("%1 client%2").arg(clients).arg(clients == 1 ? "" : "s")), on,
                    off, ratio, verdict(met));
    }
    for (int clients : commitClientCounts) {
        const double queued = median(figures[QStringLiteral("queued %1").arg(clients)]);
        const QString shownQueued = queued < 0 ? QStringLiteral("more than %1 (all the recent changes hold)")
                                                     .arg(-queued)
                                               : QString::number(queued);
        std::printf("indexer lag when a commit run of %d client%s ended: %s changes not yet indexed, "
                    "caught up %.0f ms later\n",
                    clients, clients == 1 ? "" : "s", qPrintable(shownQueued),
                    median(figures[QStringLiteral("caught up %1").arg(clients)]));
    }
    if (failures > 0)
        std::printf("failed conversations: %llu\n", static_cast<unsigned long long>(failures));
    std::printf("index costs <= 10 %% of the commit rate: %s\n", verdict(allMet));
    return failures == 0 ? 0 : 1;
}
