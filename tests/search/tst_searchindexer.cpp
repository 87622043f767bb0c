// The indexer behind the page writer, on a real store in a temporary folder: when the
// writer and then the indexer are ended, everything that was answered is indexed, and
// the index records that it is current, so that the next start need not rebuild it.

#include "search/searchindex.h"
#include "search/searchindexer.h"
#include "server/pagewriter.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporaryserverstore.h"

#include <QDateTime>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

constexpr int commitCount = 96;

QString pageName(int number)
{
    return QStringLiteral("en/Drained_%1").arg(number);
}

QString wordOf(int number)
{
    QString word = QStringLiteral("d");
    do {
        word += QLatin1Char(char('a' + number % 26));
        number /= 26;
    } while (number > 0);
    return word;
}

// Nearly 4 KiB of words of this page alone, so that the indexer lags behind the writer.
QString pageText(int number)
{
    QString text;
    for (int i = 0; text.size() < 3800; ++i)
        text += wordOf(number * 1000 + i) + QLatin1Char(i % 12 == 11 ? '\n' : ' ');
    return text + QLatin1Char('\n');
}

Message commit(int number)
{
    Message message(Message::fileData);
    message.fileName = pageName(number);
    message.comment = QStringLiteral("test commit");
    message.fileBytes = pageText(number).toUtf8();   // as it arrives from the wire
    return message;
}

} // namespace

class TestSearchIndexer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endingIndexesAllThatWasAnswered();
};

void TestSearchIndexer::endingIndexesAllThatWasAnswered()
{
    const TemporaryHome home;
    TemporaryServerStore store;
    QVERIFY(store.isValid());
    const QString indexPath = store.files.dataDirectory() + QStringLiteral("/search.sqlite");
    const QString recentChanges = store.files.localPath(PageNames::recentChangesLog, PathOnly);
    std::atomic<int> received{0};
    {
        SearchIndex index(indexPath, recentChanges);
        QVERIFY(index.open());
        QVERIFY(index.rebuild(store.pages));
        auto indexer = std::make_unique<SearchIndexer>(index, store.pages);
        auto writer = std::make_unique<PageWriter>(store.pages, store.users, QDateTime::currentSecsSinceEpoch(),
                                                   indexer.get(), recentChanges);
        for (int number = 0; number < commitCount; ++number) {
            writer->submit(PageWriter::Job{commit(number), QStringLiteral("127.0.0.1"),
                                           [&received](const RequestHandler::Reply &reply) {
                                               if (reply.answer.type == Message::fileReceived)
                                                   ++received;
                                           }});
        }
        writer.reset();
        QCOMPARE(received.load(), commitCount);
        indexer.reset();
    }

    SearchIndex reopened(indexPath, recentChanges);
    QVERIFY(reopened.open());
    QVERIFY2(reopened.isCurrent(), "the last change is recorded as indexed");
    for (int number = 0; number < commitCount; ++number) {
        const QList<SearchIndex::Hit> hits = reopened.search(wordOf(number * 1000), {});
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().name, pageName(number));
    }
}

QTEST_GUILESS_MAIN(TestSearchIndexer)
#include "tst_searchindexer.moc"
