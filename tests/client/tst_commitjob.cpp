/*
 * Runs CommitJob objects against one server process started for the whole class, and checks both
 * the way a job ends and the bytes the server then has on disk. A table drives a saved page, an
 * unreadable text file and a refused connection through the same steps: make the job, start it,
 * wait for its result signal, read the answer. The last test cancels a job straight after starting
 * it. The cache and the server are shared by the tests, so every case has a page name of its own.
 */
#include "client/commitjob.h"
#include "closedport.h"
#include "serverprocess.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QtTest>

#include <memory>

// Commits as the window sends them, each a job of its own, against a real server process.
class TestCommitJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commitEndsWithItsOutcome_data();
    void commitEndsWithItsOutcome();
    void cancelledCommitIsNeverSent();

private:
    QString serverName() const { return QString("127.0.0.1:%1").arg(server->port()); }
    // The server keeps a page in a directory named by the SHA-1 of the page name. A page that was
    // never stored compares equal to an empty array, which is how the tests show that nothing was
    // written.
    QByteArray storedPage(const QString &name) const
    {
        return readWholeFile(server->home() + "/tavikServerData/" + sha1Hex(name) + "/main");
    }
    Message save(const QString &name);

    std::unique_ptr<TemporaryHome> home;
    TemporaryStore cache{StoreRole::Client};
    std::unique_ptr<ServerProcess> server;
};

void TestCommitJob::initTestCase()
{
    home = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
}

// The message names the temporary file instead of carrying text; cancelledCommitIsNeverSent() puts
// its text in fileBytes itself.
Message TestCommitJob::save(const QString &name)
{
    Message message(Message::fileData);
    message.fileName = name;
    message.comment = "a save";
    message.localFileName = cache->temporaryFilePath();
    return message;
}

void TestCommitJob::commitEndsWithItsOutcome_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fileReadable");
    QTest::addColumn<bool>("serverListens");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<int>("answerType");
    QTest::addColumn<QByteArray>("stored");
    // The file is written again once the job is made: the job sends what it held then.
    QTest::newRow("saved") << "en/Saved" << true << true << true << int(Message::fileReceived)
                           << QByteArray("text when the job was made");
    QTest::newRow("file unreadable") << "en/Unreadable" << false << true << true
                                     << int(Message::writingFailed) << QByteArray();
    // The -1 is never compared, since the answer is looked at only when the server was reached.
    QTest::newRow("connection refused") << "en/Refused" << true << false << false << -1 << QByteArray();
}

void TestCommitJob::commitEndsWithItsOutcome()
{
    QFETCH(QString, name);
    QFETCH(bool, fileReadable);
    QFETCH(bool, serverListens);
    QFETCH(bool, reached);
    QFETCH(int, answerType);
    QFETCH(QByteArray, stored);
    // The cache outlives a row, so the text left by the row before has to go, or the unreadable
    // row would find a file.
    QFile::remove(cache->temporaryFilePath());
    if (fileReadable)
        QVERIFY(writeWholeFile(cache->temporaryFilePath(), "text when the job was made"));
    // Declared before the job, so the port stays held until the job is gone.
    ClosedPort closed;
    QVERIFY(closed.isHeld());
    const QString target = serverListens ? serverName() : QString("127.0.0.1:%1").arg(closed.port());
    CommitJob job(*cache, save(name), target);
    QVERIFY(writeWholeFile(cache->temporaryFilePath(), "text written later"));
    QSignalSpy results(&job, &CommitJob::result);
    job.start();
    QVERIFY(results.wait(10000));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.first().first().value<CommitJob *>(), &job);
    QVERIFY(job.isFinished());
    QCOMPARE(job.reachedServer(), reached);
    if (reached) {
        QCOMPARE(int(job.answer().type), answerType);
        QCOMPARE(job.answer().fileName, name);
    }
    QCOMPARE(storedPage(name), stored);
}

// Cancelled before its connection opened: the next commit goes alone, and the
// cancelled one never reaches the server.
void TestCommitJob::cancelledCommitIsNeverSent()
{
    Message cancelledSave = save("en/Cancelled");
    cancelledSave.fileBytes = "cancelled text";
    CommitJob cancelled(*cache, cancelledSave, serverName());
    QSignalSpy cancelledResults(&cancelled, &CommitJob::result);
    cancelled.start();
    // No events are processed between start and cancel.
    cancelled.cancel();
    QVERIFY(cancelled.isCancelled());

    Message keptSave = save("en/Kept");
    keptSave.fileBytes = "kept text";
    CommitJob kept(*cache, keptSave, serverName());
    QSignalSpy keptResults(&kept, &CommitJob::result);
    kept.start();
    QVERIFY(keptResults.wait(10000));
    QCOMPARE(kept.answer().type, qint16(Message::fileReceived));
    QCOMPARE(storedPage("en/Kept"), QByteArray("kept text"));
    QCOMPARE(storedPage("en/Cancelled"), QByteArray());
    // Checked last: the kept commit's round trip gave a stray result of the cancelled job time to
    // arrive.
    QCOMPARE(cancelledResults.count(), 0);
}

QTEST_MAIN(TestCommitJob)
#include "tst_commitjob.moc"
