/*
 * Drives the commit and login dialogs with clicks and keys against a real server process, then
 * checks the dialog's state and the files the server wrote. The two wire() overloads take
 * different paths: a login message goes through the shared ClientObject, whose networkMessage
 * signal brings the answer back, while a commit goes out through sendAsCommitJobs(). The server
 * and the cache live for the whole class and keep what earlier tests stored, but init() makes a
 * new client for each test. Accounts and pages therefore carry over from one test to the next.
 */
#include "client/clientobject.h"
#include "client/commitwidget.h"
#include "client/loginwidget.h"
#include "commitjobs.h"
#include "net/connection.h"
#include "serverprocess.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>

// The dialogs wired to a real server as the main window wires them: askCommit goes to the
// server (a commit as a CommitJob of its own), the server's answers come back.
class TestDialogsOnServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void uploadSendsFileThenMetaPage();
    void refusedSaveCanBeCorrected();
    void contentOverTheFrameLimitIsRefusedBeforeSending_data();
    void contentOverTheFrameLimitIsRefusedBeforeSending();
    void accountCreationThenLogin();
    void wrongPasswordReenablesLogin();

private:
    void wire(LoginWidget &dialog, int *sent = nullptr);
    void wire(CommitWidget &dialog, int *sent = nullptr);
    QString serverFile(const QString &name) const;
    QString serverName() const { return QString("127.0.0.1:%1").arg(server->port()); }

    std::unique_ptr<TemporaryHome> home;
    TemporaryStore cache{StoreRole::Client};
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ClientObject> client;
};

void TestDialogsOnServer::initTestCase()
{
    home = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
}

void TestDialogsOnServer::init()
{
    // Replacing the client also drops the connections that wire() made to the one before.
    client = std::make_unique<ClientObject>(*cache);
}

// Connects both directions: the dialog's request to the client, and the client's answers to the
// dialog. If sent is given, it counts the requests the dialog emits, whether or not the server
// answers them.
void TestDialogsOnServer::wire(LoginWidget &dialog, int *sent)
{
    // The client is the context object, so the lambda is disconnected when init() replaces the
    // client.
    connect(&dialog, &LoginWidget::askCommit, client.get(), [this, sent](const Message &message) {
        if (sent)
            ++*sent;
        client->addMessageAndConnect(message, serverName());
    });
    connect(client.get(), &ClientObject::networkMessage, &dialog, &LoginWidget::networkMessage);
}

// Needs no ClientObject. The callback gets the message by reference and may still change it:
// spaces in the page name become underscores here, and then the message is counted.
void TestDialogsOnServer::wire(CommitWidget &dialog, int *sent)
{
    sendAsCommitJobs(dialog, *cache, serverName(), QString(), QString(), [sent](Message &message) {
        message.fileName = spacesToUnderscores(message.fileName);
        if (sent)
            ++*sent;
    });
}

// Returns the page's directory with a trailing slash, so that callers can append main, meta or
// meta.log.
QString TestDialogsOnServer::serverFile(const QString &name) const
{
    const QString path = QString::fromLatin1("/tavikServerData/");
    return server->home() + path + sha1Hex(name) + "/";
}

void TestDialogsOnServer::uploadSendsFileThenMetaPage()
{
    const QString picture = home->path() + "/ship.final.png";
    {
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not really a png");
    }
    CommitWidget dialog(*cache);
    int sent = 0;
    wire(dialog, &sent);
    dialog.setDialogType(CommitWidget::uploadDialog, false);
    dialog.useChosenFile(picture);
    // The proposed name is the file's name without its directory; the inner dot stays, so
    // ship.final.png is not cut at its first dot.
    QCOMPARE(dialog.targetNameEdit->text(), QString("ship.final.png"));
    dialog.commentEdit->setText("my ship");
    dialog.authorEdit->setText("Anna Artist");
    dialog.licenseEdit->setText("CC-BY-SA");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.commitButton, Qt::LeftButton);
    // The second click comes while the upload is under way and must start nothing. The count
    // therefore ends at 2, one message for the file and one for its meta page, and not at 4.
    QTest::mouseClick(dialog.commitButton, Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
    QCOMPARE(sent, 2);
    QCOMPARE(readWholeFile(serverFile("ship.final.png") + "main"), QByteArray("not really a png"));
    // The comment comes first, then an empty line, then one line for each of the author and
    // license fields.
    QCOMPARE(readWholeFile(serverFile("ship.final.png") + "meta"),
             QByteArray("my ship\n\n#AUTHOR: Anna Artist\n#LICENSE: CC-BY-SA\n"));
    // Only the end of the log line is compared, from the client's address to the comment.
    QVERIFY(readWholeFile(serverFile("ship.final.png") + "meta.log").contains(" 127.0.0.1 my ship\n"));
}

void TestDialogsOnServer::refusedSaveCanBeCorrected()
{
    // The cached copy is older than the server's page: the save is refused, then the
    // user fetches the page again and the second save goes through.
    cache->setCurrentServer(serverName());
    QSignalSpy ended(client.get(), &ClientObject::downloadEnd);
    Message first(Message::fileData);
    first.fileName = "en/Edited";
    first.fileContent = "version one";
    {
        FrameClient peer;
        QVERIFY(peer.connectTo(server->port()));
        QCOMPARE(peer.ask(first).type, qint16(Message::fileReceived));
    }
    // Puts version one in the cache. The peer below then saves version two directly on the server,
    // and that makes the cached copy out of date.
    client->download("en/Edited", serverName());
    QVERIFY(ended.wait(10000));
    {
        FrameClient peer;
        QVERIFY(peer.connectTo(server->port()));
        first.fileContent = "version two";
        QCOMPARE(peer.ask(first).type, qint16(Message::fileReceived));
    }

    CommitWidget dialog(*cache);
    wire(dialog);
    dialog.setDialogType(CommitWidget::saveDialog, false);
    dialog.setTargetFile("en/Edited");
    QFile temporary(cache->temporaryFilePath());
    QVERIFY(temporary.open(QIODevice::WriteOnly));
    temporary.write("my edit");
    // Closing flushes the text to disk before the click that commits it.
    temporary.close();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.commitButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.errorLabel->text(), QString("The changes could not be saved."), 10000);
    QVERIFY(dialog.commitButton->isEnabled());
    QVERIFY(dialog.isVisible());

    client->download("en/Edited", serverName());
    // QSignalSpy::wait() counts only signals emitted after it is called, so the entry from the
    // first download cannot satisfy it.
    QVERIFY(ended.wait(10000));
    // The temporary file is not written again: the same edit goes out a second time, and only the
    // cached page has changed since the refusal.
    QTest::mouseClick(dialog.commitButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
    QCOMPARE(readWholeFile(serverFile("en/Edited") + "main"), QByteArray("my edit"));
}

namespace {

// The content that fills a frame to its limit beside an anonymous commit of that page
// name with the longest comment a server takes and no base hash, counted as the wire
// counts it: the frame status, then no user, type, status, and three strings of UTF-16
// with a length each.
qint64 largestAnonymousPage(const QString &pageName)
{
    // Strings take two bytes a character plus four for the length. For Big1.png, eight characters,
    // the name takes 20 bytes, so the sum is 35 plus twice the maximum comment length. The last 4
    // is the length of the empty base hash.
    const qint64 around = 2 + 1 + 2 + 2 + (4 + 2 * pageName.size()) + (4 + 2 * Message::maximumCommentLength) + 4;
    return qint64(Connection::maximumBlockSize) - around;
}

} // namespace

void TestDialogsOnServer::contentOverTheFrameLimitIsRefusedBeforeSending_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    // Each row its own page: the server is shared.
    for (const auto &[kind, label, name] : {std::tuple{CommitWidget::uploadDialog, "upload", "Big%1.png"},
                                            std::tuple{CommitWidget::saveDialog, "level save", "en/Big%1.tvk"},
                                            std::tuple{CommitWidget::saveDialog, "page save", "en/Big%1"}}) {
        // The digits 1 and 2 give both names the same length, so the two sizes differ by exactly
        // one byte and the rows sit on either side of the limit.
        const QString largest = QString::fromLatin1(name).arg(1);
        const QString over = QString::fromLatin1(name).arg(2);
        QTest::addRow("%s, the largest page", label) << int(kind) << largest << largestAnonymousPage(largest) << false;
        QTest::addRow("%s, a byte more", label) << int(kind) << over << largestAnonymousPage(over) + 1 << true;
    }
    QTest::newRow("upload of a 3 693 086-byte picture") << int(CommitWidget::uploadDialog) << "Picture.png"
                                                          << qint64(3693086) << true;
}

// An upload, a level save and a page save each send the page in one frame: a page too
// large for it is refused before anything is sent, and the dialog can be used again. The
// largest page fills the frame to its limit, and the server takes it.
void TestDialogsOnServer::contentOverTheFrameLimitIsRefusedBeforeSending()
{
    QFETCH(int, kind);
    QFETCH(QString, pageName);
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    const bool upload = kind == CommitWidget::uploadDialog;
    // An upload reads a file the user chose, while both kinds of save read the cache's temporary
    // file.
    const QString file = upload ? home->path() + "/" + pageName : cache->temporaryFilePath();
    QVERIFY(writeWholeFile(file, QByteArray(size, 'x')));

    CommitWidget dialog(*cache);
    int sent = 0;
    QList<std::pair<qint64, qint64>> transfers;
    sendAsCommitJobs(
        dialog, *cache, serverName(), QString(), QString(),
        [&sent](Message &message) {
            message.fileName = spacesToUnderscores(message.fileName);
            ++sent;
        },
        [&transfers](CommitJob *job) {
            QObject::connect(job, &CommitJob::transferProgress, job, [&transfers](qint64 done, qint64 total) {
                transfers.append({done, total});
            });
        });
    dialog.setDialogType(CommitWidget::DialogPossibleKind(kind), false);
    if (upload)
        dialog.useChosenFile(file);
    else
        dialog.setTargetFile(pageName);
    // largestAnonymousPage() reckons with the longest comment. With a shorter one the frame would
    // have room left, and the row one byte over would fit.
    dialog.commentEdit->setText(QString(Message::maximumCommentLength, QLatin1Char('c')));
    dialog.authorEdit->setText("Anna Artist");
    dialog.licenseEdit->setText("CC-BY-SA");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.commitButton, Qt::LeftButton);

    // Nothing is waited for here: the refusal has to be in place when the click returns. A count
    // of 0 shows that no message got as far as the callback.
    if (refused) {
        QCOMPARE(dialog.errorLabel->text(), QString("The file is larger than the largest page (3.0 MB)."));
        QVERIFY(dialog.commitButton->isEnabled());
        QVERIFY(dialog.isVisible());
        QCOMPARE(sent, 0);
        // Even the page's directory must be absent, not just its main file.
        QVERIFY(!QFileInfo::exists(serverFile(pageName)));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 30000);
    QCOMPARE(QFileInfo(serverFile(pageName) + "main").size(), size);
    // The progress reports count two 32-bit words on top of the block, so a full frame is the
    // block limit plus 8 bytes.
    const qint64 fullFrame = qint64(Connection::maximumBlockSize) + 2 * qint64(sizeof(quint32));
    // Progress may be reported many times; one report with both numbers at the full frame shows
    // that the block was filled exactly and went out whole.
    const bool frameFull = std::any_of(transfers.cbegin(), transfers.cend(), [&](const std::pair<qint64, qint64> &report) {
        return report.first == fullFrame && report.second == fullFrame;
    });
    QVERIFY(frameFull);
}

void TestDialogsOnServer::accountCreationThenLogin()
{
    {
        LoginWidget creation;
        int sent = 0;
        wire(creation, &sent);
        creation.show();
        QVERIFY(QTest::qWaitForWindowExposed(&creation));
        QTest::mouseClick(creation.createAccountButton, Qt::LeftButton);
        QTest::keyClicks(creation.userNameEdit, "anna");
        QTest::keyClick(creation.userNameEdit, Qt::Key_Return);
        QTest::keyClicks(creation.passwordEdit, "secret1");
        QTest::keyClick(creation.passwordEdit, Qt::Key_Return);
        QTest::keyClicks(creation.confirmationEdit, "secret1");
        QTest::keyClick(creation.confirmationEdit, Qt::Key_Return);
        // Return in the confirmation field has already submitted the form, so this click is a
        // repeat, and the count must stay at 1.
        QTest::mouseClick(creation.loginButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(creation.result(), int(QDialog::Accepted), 10000);
        QCOMPARE(sent, 1);
        // The name was typed as anna; the dialog capitalises it before it is sent, and the login
        // below uses that form.
        QCOMPARE(creation.userName(), QString("Anna"));
        QVERIFY(creation.isCreationMode());
    }
    LoginWidget login;
    wire(login);
    login.promptUserName("Anna");
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    // With the name already filled in, the focus goes straight to the password.
    QVERIFY(login.passwordEdit->hasFocus());
    QTest::keyClicks(login.passwordEdit, "secret1");
    QTest::keyClick(login.passwordEdit, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(login.result(), int(QDialog::Accepted), 10000);
    QVERIFY(!login.isCreationMode());
}

// Uses the account that accountCreationThenLogin() left on the shared server. Qt Test runs the
// slots in the order they are declared, so moving this one up would try a name that has no account
// yet.
void TestDialogsOnServer::wrongPasswordReenablesLogin()
{
    LoginWidget login;
    int sent = 0;
    wire(login, &sent);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    login.userNameEdit->setText("Anna");
    login.passwordEdit->setText("wrongpassword");
    QTest::mouseClick(login.loginButton, Qt::LeftButton);
    // Clicked again before the answer can have been handled; the count of 1 below shows that the
    // repeat was dropped.
    QTest::mouseClick(login.loginButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(login.passwordErrorLabel->text(), QString("Wrong password."), 10000);
    QCOMPARE(sent, 1);
    QVERIFY(login.loginButton->isEnabled());
    // The refused password stays in its field, so the user can correct it instead of starting
    // over.
    QCOMPARE(login.passwordEdit->text(), QString("wrongpassword"));
    QVERIFY(login.isVisible());
}

QTEST_MAIN(TestDialogsOnServer)
#include "tst_dialogsonserver.moc"
