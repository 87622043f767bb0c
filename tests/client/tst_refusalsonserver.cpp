/*
 * Runs a commit dialog against a server process on loopback and checks the error text it ends up
 * showing after a refusal. The accounts, rights and pages are set up once over hand-made frames,
 * and every test then shares that server and one client cache. For each refusal a helper fills in
 * and shows a dialog, the test clicks its commit button, and the text is awaited because the
 * answer arrives through the event loop. Since the server's state carries over from one test to
 * the next, the tests also read its page file to see that the refused commit left it alone.
 */
#include "client/commitwidget.h"
#include "commitjobs.h"
#include "client/userlevelquery.h"
#include "serverprocess.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using Kind = CommitWidget::DialogPossibleKind;

namespace {

// Shared by the three accounts and by each dialog, so a refusal here never comes from a wrong
// password.
const QString password = QStringLiteral("secret1");

} // namespace

// A commit refused by a real server: the dialog names the reason when the server's
// rights rules explain it (with the user's level asked from that server), and shows
// the plain failure text when they do not.
class TestRefusalsOnServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, which then run in the order declared here.
    void initTestCase();
    void refusalSaysWhy_data();
    void refusalSaysWhy();
    void refusalTheRightsAllowStaysPlain();
    void levelQueryReadsTheRightsPage();

private:
    // True only when both type and status match; a missing answer has type -1 and so counts as a
    // failure.
    bool ask(const Message &request, qint16 expectedType, qint16 expectedStatus = 0);
    bool createAccount(const QString &user);
    void openCommitDialog(CommitWidget &dialog, Kind kind, const QString &user,
                          const QString &page, const QString &newName);
    // Reads the server's disk directly, so a check does not depend on what the server answers. The
    // folder is named by the hash of the page name.
    QString serverFile(const QString &page) const
    {
        return server->home() + "/tavikServerData/" + sha1Hex(page) + "/main";
    }
    QString serverName() const { return QString("127.0.0.1:%1").arg(server->port()); }

    // Declared first and so destroyed last: HOME stays redirected until the server process has
    // been killed.
    std::unique_ptr<TemporaryHome> home;
    TemporaryStore cache{StoreRole::Client};
    // Empty until initTestCase() has run; ask(), serverFile() and serverName() all dereference it.
    std::unique_ptr<ServerProcess> server;
};

bool TestRefusalsOnServer::ask(const Message &request, qint16 expectedType, qint16 expectedStatus)
{
    // Each request gets a connection of its own, so nothing left over from an earlier exchange can
    // be taken for this answer.
    FrameClient peer;
    if (!peer.connectTo(server->port()))
        return false;
    const Message answer = peer.ask(request);
    return answer.type == expectedType && answer.status == expectedStatus;
}

bool TestRefusalsOnServer::createAccount(const QString &user)
{
    Message creation(Message::createUser);
    creation.setUser(user, password);
    return ask(creation, Message::createUser, Message::done);
}

// Boss has level 5 (the first account), Lea level 1 and Rex level 2, given by Boss.
void TestRefusalsOnServer::initTestCase()
{
    home = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    // Has to follow start(), as the name contains the port, which is known only once the server
    // has printed its status.
    cache->setCurrentServer(serverName());
    for (const QString user : {"Boss", "Lea", "Rex"})
        QVERIFY(createAccount(user));
    // A level is given by committing a page whose whole content is the number, here signed by
    // Boss.
    Message promotion(Message::fileData);
    promotion.fileName = UserLevelQuery::rightsPageName("Rex");
    promotion.fileContent = "2";
    promotion.setUser("Boss", password);
    QVERIFY(ask(promotion, Message::fileReceived));
    // These two pages must exist before the tests run: one is the target that has to keep its
    // text, the other belongs to a user who is neither Lea nor Rex.
    for (const QString page : {"en/Victim.html", "user/Boss"}) {
        Message creation(Message::fileData);
        creation.fileName = page;
        creation.fileContent = "first version";
        creation.setUser("Boss", password);
        QVERIFY(ask(creation, Message::fileReceived));
    }
}

// Wired as the main window wires it: delete, rename and revert name the current page.
void TestRefusalsOnServer::openCommitDialog(CommitWidget &dialog, Kind kind, const QString &user,
                                            const QString &page, const QString &newName)
{
    // The page is captured by value because the function runs at the click, after this helper has
    // returned. A caller that passes a literal gives a temporary string, which is gone by then.
    sendAsCommitJobs(dialog, *cache, serverName(), user, password, [page](Message &message) {
        if (message.type != Message::fileData)
            message.fileName = page;
    });

    dialog.message.revision = 1;
    dialog.setDialogType(kind, !user.isEmpty());
    dialog.setUserOnServer(user, serverName());
    dialog.setTargetFile(page);
    QVERIFY(writeWholeFile(cache->temporaryFilePath(), "my edit"));
    // The name is typed after the picture is chosen, so the field holds the row's page whatever
    // the choice put there.
    if (kind == CommitWidget::uploadDialog) {
        const QString picture = home->path() + "/pic.png";
        QVERIFY(writeWholeFile(picture, "picture"));
        dialog.useChosenFile(picture);
        dialog.targetNameEdit->setText(page);
        dialog.authorEdit->setText("Lea");
        dialog.licenseEdit->setText("GPL");
    }
    if (kind == CommitWidget::renameDialog)
        dialog.targetNameEdit->setText(newName);
    dialog.commentEdit->setText("why not");
    dialog.show();
    // The tests send a mouse click next, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

void TestRefusalsOnServer::refusalSaysWhy_data()
{
    // Column names and types must match the QFETCH lines of refusalSaysWhy(), and each row gives
    // its values in this order.
    QTest::addColumn<QString>("user");  // empty: anonymous
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("error");

    const QString page = "en/Victim.html";
    QTest::newRow("anonymous delete") << "" << CommitWidget::deleteDialog << page << ""
                                      << "File delete failed. You are not logged in.";
    QTest::newRow("anonymous rename") << "" << CommitWidget::renameDialog << page << "en/Moved.html"
                                      << "File rename failed. You are not logged in.";
    QTest::newRow("level 1 delete")
        << "Lea" << CommitWidget::deleteDialog << page << ""
        << "File delete failed. Your user level (1) is too low: deleting needs level 3.";
    QTest::newRow("level 1 rename")
        << "Lea" << CommitWidget::renameDialog << page << "en/Moved.html"
        << "File rename failed. Your user level (1) is too low: renaming needs level 2.";
    // Level 2 is enough for renaming but not for deleting, so this row tells the two limits apart.
    QTest::newRow("level 2 delete")
        << "Rex" << CommitWidget::deleteDialog << page << ""
        << "File delete failed. Your user level (2) is too low: deleting needs level 3.";
    // The level needed depends on the page as well: Lea's level 1 is too low here, yet it suffices
    // to save en/Victim.html in the next test.
    QTest::newRow("level 1 saves another user's page")
        << "Lea" << CommitWidget::saveDialog << "user/Boss" << ""
        << "The changes could not be saved. Your user level (1) is too low: saving needs level 3.";
    QTest::newRow("level 1 uploads into the trash")
        << "Lea" << CommitWidget::uploadDialog << "trash/pic.png" << ""
        << "File import failed. Your user level (1) is too low: uploading needs level 3.";
    QTest::newRow("level 1 reverts another user's page")
        << "Lea" << CommitWidget::revertDialog << "user/Boss" << ""
        << "File revert failed. Your user level (1) is too low: reverting needs level 3.";
    // Boss is above the highest level these texts ask for (3), so the reason must come from the
    // page and not from the level.
    QTest::newRow("level 5 saves a protected page")
        << "Boss" << CommitWidget::saveDialog << "protected/notes" << ""
        << "The changes could not be saved. The page is protected.";
    // Here the new name is the protected one; the page being renamed is an ordinary one.
    QTest::newRow("level 5 renames onto a virtual page")
        << "Boss" << CommitWidget::renameDialog << page << "virtual/status"
        << "File rename failed. The page is protected.";
    // Two reasons apply, no login and a protected page; the text expected is the one about the
    // page.
    QTest::newRow("anonymous reverts a log") << "" << CommitWidget::revertDialog
                                             << "en/Victim.html>log" << ""
                                             << "File revert failed. The page is protected.";
    // The server answers "not found" to these: without an answer the dialog would wait.
    QTest::newRow("level 5 deletes a missing page")
        << "Boss" << CommitWidget::deleteDialog << "en/Never.html" << ""
        << "File delete failed. The page does not exist on the server.";
    QTest::newRow("level 5 renames a missing page")
        << "Boss" << CommitWidget::renameDialog << "en/Never.html" << "en/Moved.html"
        << "File rename failed. The page does not exist on the server.";
    QTest::newRow("level 5 reverts a missing page")
        << "Boss" << CommitWidget::revertDialog << "en/Never.html" << ""
        << "File revert failed. The page does not exist on the server.";
}

void TestRefusalsOnServer::refusalSaysWhy()
{
    QFETCH(QString, user);
    QFETCH(Kind, kind);
    QFETCH(QString, page);
    QFETCH(QString, newName);
    QFETCH(QString, error);
    CommitWidget dialog(*cache);
    openCommitDialog(dialog, kind, user, page, newName);
    QTest::mouseClick(dialog.commitButton, Qt::LeftButton);
    // Polls for up to 10 seconds, so another text shown before the final one does not fail the
    // row.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.errorLabel->text(), error, 10000);
    // After a refusal the dialog must stay open with its button usable, so that the user can try
    // again.
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.commitButton->isEnabled());
    // Checked in every row, also in those aimed at another page; a single delete or rename let
    // through would show here and in the rows after it.
    QCOMPARE(readWholeFile(serverFile("en/Victim.html")), QByteArray("first version"));
}

// Lea may save the page; the server refuses her outdated copy, which the client cannot
// tell: once her level has come, the failure text is still the plain one.
void TestRefusalsOnServer::refusalTheRightsAllowStaysPlain()
{
    // Differs from the server's "first version", which is what makes the copy outdated. It stays
    // in the shared cache after this test.
    QVERIFY(writeWholeFile(cache->localPath("en/Victim.html", CreatePath), "an older version"));
    CommitWidget dialog(*cache);
    openCommitDialog(dialog, CommitWidget::saveDialog, "Lea", "en/Victim.html", "");
    auto *query = dialog.findChild<UserLevelQuery *>();
    QVERIFY(query);
    // The spy must exist before the click, or the signal could be missed.
    QSignalSpy levelKnown(query, &UserLevelQuery::levelKnown);
    QTest::mouseClick(dialog.commitButton, Qt::LeftButton);
    QVERIFY(levelKnown.wait(10000));
    QCOMPARE(levelKnown.first().first().toInt(), 1);
    // Compared at once, without polling: the wait has ended, so the level is known and a text
    // naming it would have to be there already.
    QCOMPARE(dialog.errorLabel->text(), QString("The changes could not be saved."));
    QCOMPARE(readWholeFile(serverFile("en/Victim.html")), QByteArray("first version"));
}

void TestRefusalsOnServer::levelQueryReadsTheRightsPage()
{
    UserLevelQuery query(*cache);
    QSignalSpy levels(&query, &UserLevelQuery::levelKnown);
    for (const QString user : {"Boss", "Lea", "Rex", "Nobody"}) {
        // One query object serves all four users; waiting for each level before asking again keeps
        // the results in the order of the names.
        query.ask(user, serverName());
        QVERIFY(levels.wait(10000));
    }
    QList<int> found;
    for (const QList<QVariant> &arguments : levels)
        found << arguments.first().toInt();
    // Nobody has no account and yields 0. Comparing whole lists also catches a signal emitted once
    // too often.
    QCOMPARE(found, QList<int>({5, 1, 2, 0}));
}

// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestRefusalsOnServer)
#include "tst_refusalsonserver.moc"
