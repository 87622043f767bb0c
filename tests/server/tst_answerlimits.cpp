#include "clientrequest.h"
#include "requestmessages.h"
#include "serverprocess.h"

#include "net/connection.h"

#include <QtTest>

namespace {

const QByteArray leftOutLine = "(older entries left out)";

} // namespace

// No answer of a real server is longer than a frame may be: what it sends is read
// by the same Connection a client reads with, which closes on a frame beyond the limit.
class TestAnswerLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void longCommentsAreRefused();
    void longLogsAreServedCut();
    void hashListsBeyondAFrameFail();

private:
    ServerProcess server;
    FrameClient committer;
};

void TestAnswerLimits::initTestCase()
{
    QVERIFY(server.start());
    QVERIFY(committer.connectTo(server.port()));
}

// Three commits with comments of 1 500 000 characters once made a page's log an
// answer no client accepts; now they are refused and the history stays readable.
void TestAnswerLimits::longCommentsAreRefused()
{
    QCOMPARE(committer.ask(commitRequest("en/Home.html", "home", "first")).type,
             qint16(Message::fileReceived));
    for (int i = 0; i < 3; ++i) {
        const Message answer = committer.ask(commitRequest("en/Home.html", "home " + QByteArray::number(i),
                                                           QString(1500000, QLatin1Char('c'))));
        QCOMPARE(answer.type, qint16(Message::writingForbidden));
    }
    const Message log = askAsClient(server.port(), askFileRequest("en/Home.html>log"));
    QCOMPARE(log.type, qint16(Message::fileData));
    QCOMPARE(linesOf(log.fileBytes).size(), 4);
    QVERIFY(linesOf(log.fileBytes).last().endsWith(" first"));
}

// Comments of the longest length, in characters that take three bytes each in a log,
// make a page's log and the sender's contributions log longer than a frame: both are
// served with their header and newest entries and a last line saying so.
void TestAnswerLimits::longLogsAreServedCut()
{
    const QString comment(10000, QChar(0x4e00));
    const int commits = 120;
    for (int i = 0; i < commits; ++i) {
        const Message answer =
            committer.ask(commitRequest("en/Long.html", "version " + QByteArray::number(i), comment));
        QCOMPARE(answer.type, qint16(Message::fileReceived));
    }
    const struct { QString log; QByteArray nameLine; QByteArray newestPrefix; } logs[] = {
        {"en/Long.html>log", "en/Long.html", ""},
        {"user/127.0.0.1>contrib>log", "contrib", "en/Long.html "},
    };
    for (const auto &[logName, nameLine, newestPrefix] : logs) {
        const Message answer = askAsClient(server.port(), askFileRequest(logName));
        QVERIFY2(answer.type == Message::fileData, qPrintable(logName));
        const QList<QByteArray> lines = linesOf(answer.fileBytes);
        QVERIFY(lines.size() > 4);
        QCOMPARE(lines.value(0), QByteArray("[Tavik Revision File]"));
        QCOMPARE(lines.value(1), QByteArray("0"));
        QCOMPARE(lines.value(2), nameLine);
        QCOMPARE(lines.last(), leftOutLine);
        const QList<QByteArray> kept = lines.mid(3, lines.size() - 4);
        QVERIFY(kept.size() < commits);
        for (int i = 0; i < kept.size(); ++i) {
            const int revision = commits - int(kept.size()) + i;
            QVERIFY2(kept.at(i).startsWith(newestPrefix + QByteArray::number(revision) + ' '),
                     kept.at(i).left(40).constData());
            QVERIFY(kept.at(i).endsWith(comment.toUtf8()));
        }
    }
}

// Each name comes back with its hash: 40 000 names of a stored page ask for an answer
// longer than a frame, which is answered as failed; a short list is answered whole.
void TestAnswerLimits::hashListsBeyondAFrameFail()
{
    QCOMPARE(committer.ask(commitRequest("en/Hashed.html", "hashed", "c")).type,
             qint16(Message::fileReceived));
    const Message few = askAsClient(server.port(), askHashesRequest(QStringList(100, "en/Hashed.html")));
    QCOMPARE(few.type, qint16(Message::fileHashList));
    QCOMPARE(few.status, qint16(Message::asked));
    QCOMPARE(few.fileHashes.size(), 100);
    QCOMPARE(few.fileHashes.first().size(), 40);

    const Message many = askAsClient(server.port(), askHashesRequest(QStringList(40000, "en/Hashed.html")));
    QCOMPARE(many.type, qint16(Message::fileHashList));
    QCOMPARE(many.status, qint16(Message::failed));
    QVERIFY(many.fileHashes.isEmpty());
}

QTEST_GUILESS_MAIN(TestAnswerLimits)
#include "tst_answerlimits.moc"
