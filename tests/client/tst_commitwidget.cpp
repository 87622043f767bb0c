/*
 * Drives a CommitWidget with simulated typing, clicks and Return presses, then checks the Message
 * objects it emits through askCommit, its visible fields and its reaction to server replies. No
 * server takes part: a test plays that role by passing a Message to networkMessage() and looking
 * at what the dialog does next. init() gives every test row a fresh home folder and store, and
 * open() then builds the dialog together with the spy that records commits. The helpers that use
 * the dialog therefore need open() to have run first, and those that test visibility or focus need
 * the dialog to be shown. Functions ending in _data supply the rows that their namesake test
 * fetches.
 */
#include "client/commitwidget.h"
#include "net/message.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"
#include "typetext.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Kind = CommitWidget::DialogPossibleKind;

namespace {

// Expected in front of the normal explanation when setDialogType() is told that nobody is logged
// in. The two closing newlines leave an empty line before the explanation.
const QString anonymousWarning =
    "WARNING : you are not logged as a user.\n"
    "Your contribution will be identified with your IP address.\n\n";

// Builds the reply a test feeds to networkMessage(). Only type and status are set here, and the
// upload tests rely on the default status for their fileReceived replies.
Message answer(qint16 type, qint16 status = Message::asked)
{
    Message message(type);
    message.status = status;
    return message;
}

// Waits for the application's modal file dialog, then lets the callback act on it.
void whenFileDialogOpens(const std::function<void(QFileDialog *)> &act)
{
    // The chooser runs its own event loop, so the click that opens it does not return until it
    // closes. The zero timer must be armed before that click; it then fires inside the chooser's
    // loop. If no file dialog is up yet, the function arms itself again and so polls once per pass
    // of the event loop. The callback is captured by value because this function has returned by
    // the time the timer fires.
    QTimer::singleShot(0, qApp, [act] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog)
            act(dialog);
        else
            whenFileDialogOpens(act);
    });
}

} // namespace

class TestCommitWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after every test function, and for a data-driven
    // test around each single row, so rows share no dialog or store.
    void init();
    void cleanup();

    void layout();
    void texts_data();
    void texts();
    void fieldsPerKind_data();
    void fieldsPerKind();
    void requiredFields_data();
    void requiredFields();
    void returnKey_data();
    void returnKey();
    void renameReplacesSpaces();
    void saveCarriesHashAndTemporaryFile();
    void setDialogTypeEmptiesComment();
    void setTargetFileOnlyForSave();
    void deleteAndRevertMessages_data();
    void deleteAndRevertMessages();
    void proposedPageName_data();
    void proposedPageName();
    void chosenFileFillsNames();
    void chooseFileStartsInLastFolder();
    void uploadSendsFileThenMetaPage_data();
    void uploadSendsFileThenMetaPage();
    void unwritableMetaPageStaysBusy();
    void answers_data();
    void answers();
    void repeatedCommitSendsOne();
    void cancelRejects();

private:
    // Replaces dialog and commits with new ones, so pointers taken from an earlier dialog are
    // dangling after a second call.
    void open(Kind kind, bool logged = true);
    QLineEdit *field(const QString &name) const;
    void fillRequiredFields();
    QString makeFile(const QString &relativePath);
    // The first star reaches the TemporaryStore held by the pointer, the second the LocalStore
    // inside it. Valid only between init() and cleanup().
    LocalStore &cache() const { return **store; }

    // Members are destroyed in reverse order of declaration, so this order also makes the spy and
    // the dialog go before the store and the home folder, as cleanup() does explicitly.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<CommitWidget> dialog;
    std::unique_ptr<QSignalSpy> commits;
};

void TestCommitWidget::init()
{
    home = std::make_unique<TemporaryHome>();
    // A failed check in init() makes Qt Test skip the test function, so tests can use home and
    // store without checking them again.
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    // This is a static member that outlives each dialog. Without clearing it, a folder chosen in
    // one test would become the start folder of the next, and chooseFileStartsInLastFolder()
    // expects to begin in the home folder.
    CommitWidget::lastUploadFolder.clear();
}

void TestCommitWidget::cleanup()
{
    // Torn down from the last user to the first: the spy watches the dialog, and the dialog was
    // built on the store. Resetting a pointer that is still null does nothing, which covers tests
    // that never call open().
    commits.reset();
    dialog.reset();
    store.reset();
    home.reset();
}

void TestCommitWidget::open(Kind kind, bool logged)
{
    dialog = std::make_unique<CommitWidget>(cache());
    // The spy is attached before the dialog is set up or shown, so no askCommit emission can be
    // missed.
    commits = std::make_unique<QSignalSpy>(dialog.get(), &CommitWidget::askCommit);
    // Has to precede setDialogType(), because the revert explanation contains the number
    // ("reverted to revision 7"). deleteAndRevertMessages() later expects the same 7 in the
    // message sent.
    dialog->message.revision = 7;
    dialog->setDialogType(kind, logged);
    dialog->show();
    // hasFocus() is true only inside the active window, so focus checks and key events would be
    // unreliable before this wait ends.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
}

// Lets data rows name a field by a string, since the edits do not exist yet when the rows are
// built. The map is made anew on each call because open() replaces the dialog. An unknown name
// gives a null pointer, so names in the rows must match these keys.
QLineEdit *TestCommitWidget::field(const QString &name) const
{
    const QMap<QString, QLineEdit *> fields = {
        {"file", dialog->fileToUploadEdit}, {"target", dialog->targetNameEdit},
        {"comment", dialog->commentEdit},   {"author", dialog->authorEdit},
        {"license", dialog->licenseEdit},   {"sourceLink", dialog->sourceLinkEdit}};
    return fields.value(name);
}

// Visibility selects the fields, so one helper fits every kind: upload gets all five, rename gets
// the name and the comment, and save, delete and revert get the comment alone. It must run after
// the dialog is shown, as isVisible() is false for every child before that. The source link is
// left out because a commit does not need it.
void TestCommitWidget::fillRequiredFields()
{
    for (QLineEdit *edit : {dialog->fileToUploadEdit, dialog->targetNameEdit, dialog->commentEdit,
                            dialog->authorEdit, dialog->licenseEdit}) {
        if (edit->isVisible())
            typeText(edit, "x");
    }
}

// Creates a small file below the temporary home, with its parent folders, and returns its full
// path. An empty string means the file could not be written.
QString TestCommitWidget::makeFile(const QString &relativePath)
{
    const QString path = home->path() + '/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeWholeFile(path, "bytes") ? path : QString();
}

// Pins the grid positions, spacing and fixed texts. The upload kind is used because it is the one
// that shows every row.
void TestCommitWidget::layout()
{
    open(CommitWidget::uploadDialog);
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 5);
    QCOMPARE(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    const auto at = [grid](int row, int column) {
        QLayoutItem *item = grid->itemAtPosition(row, column);
        // An empty cell has no layout item, so it yields null and the comparison fails instead of
        // crashing.
        return item ? item->widget() : nullptr;
    };
    QCOMPARE(at(0, 0), dialog->fileToUploadLabel);
    QCOMPARE(at(0, 1), dialog->fileToUploadEdit);
    QCOMPARE(at(0, 2), dialog->chooseFileButton);
    QCOMPARE(at(1, 1), dialog->targetNameEdit);
    QCOMPARE(at(2, 2), dialog->infoLabel);
    QCOMPARE(qobject_cast<QLabel *>(at(3, 0))->text(), QString("Comment:  "));
    QCOMPARE(at(3, 1), dialog->commentEdit);
    QCOMPARE(at(4, 2), dialog->licenceInfoLabel);
    QCOMPARE(at(5, 1), dialog->authorEdit);
    QCOMPARE(at(6, 1), dialog->licenseEdit);
    QCOMPARE(at(7, 0), dialog->sourceLinkLabel);
    QCOMPARE(at(7, 1), dialog->sourceLinkEdit);
    QCOMPARE(at(8, 2), dialog->errorLabel);
    QCOMPARE(dialog->authorLabel->text(), QString("Author: "));
    QCOMPARE(dialog->licenseLabel->text(), QString("License: "));
    QCOMPARE(dialog->sourceLinkLabel->text(), QString("Source link: "));
    QCOMPARE(dialog->fileToUploadLabel->text(), QString("File to upload:"));
    QCOMPARE(dialog->chooseFileButton->text(), QString("Choose the file to upload..."));
    // The button keeps its natural size even if its grid column is wider, for example because of
    // the long texts in column 2.
    QCOMPARE(dialog->chooseFileButton->size(), dialog->chooseFileButton->sizeHint());
    QVERIFY(dialog->errorLabel->text().isEmpty());
    // QDialog presses its default button on Return. Were this one the default, Return in a line
    // edit would commit instead of moving to the next field, which returnKey() relies on.
    QVERIFY(!dialog->commitButton->isDefault());
    QVERIFY(!dialog->busy);
    QVERIFY(!dialog->metaSent);
}

// Each of the five kinds gives two rows, one logged in and one anonymous, so ten in all. The
// button and title stay the same in both; only the explanation gains the warning.
void TestCommitWidget::texts_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<bool>("logged");
    const struct {
        const char *row;
        Kind kind;
        const char *title;
        const char *button;
        const char *explanation;
    } kinds[] = {
        {"save", CommitWidget::saveDialog, "Save confirmation", "Save",
         "Your changes will be saved on the server.\n"
         "Please enter a comment describing the changes."},
        {"rename", CommitWidget::renameDialog, "Rename confirmation", "Rename",
         "The current file will be renamed.\nPlease explain the reason."},
        {"delete", CommitWidget::deleteDialog, "Delete confirmation", "Delete",
         "The current file will be deleted from the server.\nPlease explain the reason."},
        {"upload", CommitWidget::uploadDialog, "Upload a file", "Upload",
         "Please enter a comment describing the file."},
        {"revert", CommitWidget::revertDialog, "Revert confirmation", "Revert",
         "The current file will be reverted to revision 7.\nPlease explain the reason."},
    };
    // Qt Test stores a const char * as a QString, which is why the plain literals fit the QString
    // columns.
    for (const auto &k : kinds) {
        QTest::addRow("%s logged", k.row) << k.kind << k.title << k.button << k.explanation
                                          << true;
        QTest::addRow("%s anonymous", k.row)
            << k.kind << k.title << k.button << anonymousWarning + k.explanation << false;
    }
}

void TestCommitWidget::texts()
{
    QFETCH(Kind, kind);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(QString, explanation);
    QFETCH(bool, logged);
    open(kind, logged);
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->commitButton->text(), button);
    QCOMPARE(dialog->infoLabel->text(), explanation);
}

// An empty targetLabel means that the name row must be hidden. Only rename and upload show it,
// each with its own label.
void TestCommitWidget::fieldsPerKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("uploadFields");
    QTest::addColumn<QString>("targetLabel");
    QTest::newRow("save") << CommitWidget::saveDialog << "comment" << false << QString();
    QTest::newRow("rename") << CommitWidget::renameDialog << "target" << false << "New name:";
    QTest::newRow("delete") << CommitWidget::deleteDialog << "comment" << false << QString();
    QTest::newRow("upload") << CommitWidget::uploadDialog << "file" << true
                            << "Name after upload:";
    QTest::newRow("revert") << CommitWidget::revertDialog << "comment" << false << QString();
}

void TestCommitWidget::fieldsPerKind()
{
    QFETCH(Kind, kind);
    QFETCH(QString, focus);
    QFETCH(bool, uploadFields);
    QFETCH(QString, targetLabel);
    open(kind);
    // focusWidget() tells which child the dialog would give the focus to, while hasFocus() also
    // needs the window to be active. Checking both proves that the user can type at once.
    QCOMPARE(dialog->focusWidget(), field(focus));
    QVERIFY(field(focus)->hasFocus());
    for (QWidget *widget : std::initializer_list<QWidget *>{
             dialog->fileToUploadLabel, dialog->fileToUploadEdit, dialog->chooseFileButton,
             dialog->licenceInfoLabel, dialog->authorLabel, dialog->authorEdit,
             dialog->licenseLabel, dialog->licenseEdit, dialog->sourceLinkLabel,
             dialog->sourceLinkEdit})
        QCOMPARE(widget->isVisible(), uploadFields);
    // Outside upload the license hint must be empty as well as hidden.
    QCOMPARE(dialog->licenceInfoLabel->text().isEmpty(), !uploadFields);
    if (uploadFields)
        QVERIFY(dialog->licenceInfoLabel->text().startsWith(
            "\nPlease enter the information about the original author of the work and the "
            "license.\nWarning : GPL, CC-BY, CC-BY-SA licenses are accepted"));
    const bool named = !targetLabel.isEmpty();
    QCOMPARE(dialog->targetNameLabel->isVisible(), named);
    QCOMPARE(dialog->targetNameEdit->isVisible(), named);
    if (named)
        QCOMPARE(dialog->targetNameLabel->text(), targetLabel);
    QVERIFY(dialog->commentEdit->isVisible());
}

void TestCommitWidget::requiredFields_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QString>("focus");  // empty: the commit is sent
    // Listed in the order in which the dialog looks for missing fields, so the first name absent
    // from a row is the one that must get the focus.
    const QStringList upload = {"file", "target", "comment", "author", "license"};
    // Runs one step past the last index on purpose. With count 2, file and target are filled and
    // the focus must go to comment; with count 5 nothing is missing, next stays empty and the
    // commit must be sent.
    for (int count = 0; count <= upload.size(); ++count) {
        const QString next = count < upload.size() ? upload.at(count) : QString();
        QTest::addRow("upload %d filled", count)
            << CommitWidget::uploadDialog << upload.mid(0, count) << next;
    }
    // Filling in reverse order shows that only the contents count, not the sequence of typing.
    QTest::newRow("upload needs no source link, any order")
        << CommitWidget::uploadDialog << QStringList{"license", "author", "comment", "target", "file"}
        << QString();
    QTest::newRow("upload misses only the file")
        << CommitWidget::uploadDialog << QStringList{"target", "comment", "author", "license"}
        << "file";
    QTest::newRow("rename empty") << CommitWidget::renameDialog << QStringList() << "target";
    QTest::newRow("rename without comment")
        << CommitWidget::renameDialog << QStringList{"target"} << "comment";
    QTest::newRow("rename without name")
        << CommitWidget::renameDialog << QStringList{"comment"} << "target";
    QTest::newRow("rename complete")
        << CommitWidget::renameDialog << QStringList{"target", "comment"} << QString();
    QTest::newRow("delete without comment") << CommitWidget::deleteDialog << QStringList()
                                            << "comment";
    QTest::newRow("delete complete") << CommitWidget::deleteDialog << QStringList{"comment"}
                                     << QString();
    // Save and revert go through with an empty comment, whereas rename, delete and upload insist
    // on one.
    QTest::newRow("save without comment") << CommitWidget::saveDialog << QStringList()
                                          << QString();
    QTest::newRow("revert without comment") << CommitWidget::revertDialog << QStringList()
                                            << QString();
}

void TestCommitWidget::requiredFields()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, filled);
    QFETCH(QString, focus);
    open(kind);
    for (const QString &name : filled)
        typeText(field(name), "x");
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    // A sent commit leaves the dialog busy with its button disabled until a reply comes. A refused
    // one must change neither, so that the user can complete the field and try again.
    if (focus.isEmpty()) {
        QCOMPARE(commits->count(), 1);
        QVERIFY(dialog->busy);
        QVERIFY(!dialog->commitButton->isEnabled());
    } else {
        QCOMPARE(commits->count(), 0);
        QCOMPARE(dialog->focusWidget(), field(focus));
        QVERIFY(!dialog->busy);
        QVERIFY(dialog->commitButton->isEnabled());
    }
}

// Return walks through the fields in order and commits from the last one of the kind. The filled
// column matters for the committing rows; moving on works even from an empty field, as "upload
// file" shows.
void TestCommitWidget::returnKey_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");  // empty: the commit is sent
    QTest::newRow("upload file") << CommitWidget::uploadDialog << false << "file" << "target";
    QTest::newRow("upload target") << CommitWidget::uploadDialog << false << "target"
                                   << "comment";
    QTest::newRow("upload comment") << CommitWidget::uploadDialog << true << "comment"
                                    << "author";
    QTest::newRow("upload author") << CommitWidget::uploadDialog << true << "author"
                                   << "license";
    QTest::newRow("upload license") << CommitWidget::uploadDialog << true << "license"
                                    << "sourceLink";
    QTest::newRow("upload source link commits")
        << CommitWidget::uploadDialog << true << "sourceLink" << QString();
    // Return in the last field tries to commit, and the check for missing fields then sends the
    // focus back to the first empty one, here file.
    QTest::newRow("upload source link, fields missing")
        << CommitWidget::uploadDialog << false << "sourceLink" << "file";
    QTest::newRow("rename target") << CommitWidget::renameDialog << false << "target"
                                   << "comment";
    QTest::newRow("rename comment commits")
        << CommitWidget::renameDialog << true << "comment" << QString();
    QTest::newRow("save comment commits") << CommitWidget::saveDialog << false << "comment"
                                          << QString();
    QTest::newRow("revert comment commits")
        << CommitWidget::revertDialog << false << "comment" << QString();
    // The refused commit points at the same field the key was pressed in, so from and to are
    // equal.
    QTest::newRow("delete empty comment") << CommitWidget::deleteDialog << false << "comment"
                                          << "comment";
    QTest::newRow("delete comment commits")
        << CommitWidget::deleteDialog << true << "comment" << QString();
}

void TestCommitWidget::returnKey()
{
    QFETCH(Kind, kind);
    QFETCH(bool, filled);
    QFETCH(QString, from);
    QFETCH(QString, to);
    open(kind);
    if (filled)
        fillRequiredFields();
    // Set after the filling, so that the key press starts from this field whatever was typed into
    // before.
    field(from)->setFocus();
    // Return must not click a button as well (the file chooser would block the test).
    auto fileDialogOpened = std::make_shared<bool>(false);
    // If a chooser did open, this timer would fire inside its event loop, record the fact and
    // close it, so the test fails instead of hanging. The flag is shared with the lambda so that
    // it stays valid for as long as either side needs it.
    QTimer::singleShot(0, dialog.get(), [fileDialogOpened] {
        if (auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            *fileDialogOpened = true;
            fileDialog->reject();
        }
    });
    QTest::keyClick(field(from), Qt::Key_Return);
    // Makes sure that the timer has run before the flag is read.
    QCoreApplication::processEvents();
    QVERIFY(!*fileDialogOpened);
    if (to.isEmpty()) {
        QCOMPARE(commits->count(), 1);
    } else {
        QCOMPARE(commits->count(), 0);
        QCOMPARE(dialog->focusWidget(), field(to));
        QVERIFY(field(to)->hasFocus());
    }
    // Return must neither accept nor close the dialog; a commit waits for the server's reply.
    QVERIFY(dialog->isVisible());
}

void TestCommitWidget::renameReplacesSpaces()
{
    open(CommitWidget::renameDialog);
    typeText(dialog->targetNameEdit, "My new page");
    typeText(dialog->commentEdit, "clearer name");
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    QCOMPARE(commits->count(), 1);
    // Each spy entry is the argument list of one emission, so at(0).at(0) is the first argument of
    // the first askCommit.
    const auto sent = commits->at(0).at(0).value<Message>();
    QCOMPARE(sent.type, qint16(Message::renameFile));
    // The typed text stays as it is in fileName; only newFileName has its spaces turned into
    // underscores.
    QCOMPARE(sent.fileName, QString("My new page"));
    QCOMPARE(sent.newFileName, QString("My_new_page"));
    QCOMPARE(sent.comment, QString("clearer name"));
    // open() reported a logged-in user, yet the message itself carries no user data.
    QVERIFY(!sent.hasUser);
}

void TestCommitWidget::saveCarriesHashAndTemporaryFile()
{
    // The page must be in the store before the commit, because the hash expected below belongs to
    // exactly these three bytes. Changing the content means changing that value too.
    QVERIFY(writeWholeFile(cache().localPath("en/Page", CreatePath), "abc"));
    open(CommitWidget::saveDialog);
    dialog->setTargetFile("en/Page");
    // The name row stays hidden for save, although setTargetFile() has given the dialog the page
    // name that ends up in the message.
    QVERIFY(!dialog->targetNameEdit->isVisible());
    typeText(dialog->commentEdit, "typo");
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    QCOMPARE(commits->count(), 1);
    const auto sent = commits->at(0).at(0).value<Message>();
    QCOMPARE(sent.type, qint16(Message::fileData));
    QCOMPARE(sent.fileName, QString("en/Page"));
    QCOMPARE(sent.comment, QString("typo"));
    QCOMPARE(sent.fileHash, QString("a9993e364706816aba3e25717850c26c9cd0d89d"));
    // The message refers to the store's temporary file, not to the stored copy written at the
    // start.
    QCOMPARE(sent.localFileName, cache().temporaryFilePath());
}

void TestCommitWidget::setDialogTypeEmptiesComment()
{
    // Built by hand rather than with open(), because the old text has to be there before
    // setDialogType() runs.
    dialog = std::make_unique<CommitWidget>(cache());
    dialog->commentEdit->setText("left over");
    dialog->setDialogType(CommitWidget::deleteDialog, true);
    QVERIFY(dialog->commentEdit->text().isEmpty());
}

// For rename the user has to type the new name, so a call to setTargetFile() must not fill the
// field.
void TestCommitWidget::setTargetFileOnlyForSave()
{
    open(CommitWidget::renameDialog);
    dialog->setTargetFile("en/Page");
    QVERIFY(dialog->targetNameEdit->text().isEmpty());
}

void TestCommitWidget::deleteAndRevertMessages_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint16>("type");
    QTest::newRow("delete") << CommitWidget::deleteDialog << qint16(Message::deleteFile);
    QTest::newRow("revert") << CommitWidget::revertDialog << qint16(Message::revertFile);
}

void TestCommitWidget::deleteAndRevertMessages()
{
    QFETCH(Kind, kind);
    QFETCH(qint16, type);
    open(kind);
    typeText(dialog->commentEdit, "vandalism");
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    QCOMPARE(commits->count(), 1);
    const auto sent = commits->at(0).at(0).value<Message>();
    QCOMPARE(sent.type, type);
    QCOMPARE(sent.comment, QString("vandalism"));
    // Shows that the revision set in open() survives both setDialogType() and the commit.
    QCOMPARE(sent.revision, qint16(7));
    // Nothing has named a page or a local file in these two kinds, so both members must stay
    // empty.
    QVERIFY(sent.fileName.isEmpty());
    QVERIFY(sent.localFileName.isEmpty());
}

// The proposed name is whatever follows the last slash, with every dot kept:
// "C:/pics/ship.final.png" gives "ship.final.png". A path without a slash or without a dot comes
// through whole.
void TestCommitWidget::proposedPageName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("several dots") << "C:/pics/ship.final.png" << "ship.final.png";
    QTest::newRow("one dot") << "/home/anna/boom.wav" << "boom.wav";
    QTest::newRow("relative") << "pics/enemy.png" << "enemy.png";
    QTest::newRow("no folder") << "ship.png" << "ship.png";
    QTest::newRow("no dot") << "/home/anna/README" << "README";
    QTest::newRow("leading dot") << "/home/anna/.hidden.png" << ".hidden.png";
}

void TestCommitWidget::proposedPageName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(CommitWidget::proposedPageName(path), name);
}

void TestCommitWidget::chosenFileFillsNames()
{
    open(CommitWidget::uploadDialog);
    const QString path = makeFile("pics/ship.final.png");
    QVERIFY(!path.isEmpty());
    // Calls directly what follows a choice in the file dialog, so no modal window is needed here.
    dialog->useChosenFile(path);
    QCOMPARE(dialog->fileToUploadEdit->text(), path);
    QCOMPARE(dialog->targetNameEdit->text(), QString("ship.final.png"));
    QVERIFY(dialog->targetNameEdit->hasFocus());
    QCOMPARE(CommitWidget::lastUploadFolder, home->path() + "/pics");

    // The folder does not exist. The name is still taken from the path, but the remembered folder
    // must keep its last usable value.
    dialog->useChosenFile(home->path() + "/missing/folder/x.png");
    QCOMPARE(dialog->targetNameEdit->text(), QString("x.png"));
    QCOMPARE(CommitWidget::lastUploadFolder, home->path() + "/pics");
}

void TestCommitWidget::chooseFileStartsInLastFolder()
{
    open(CommitWidget::uploadDialog);
    const QString path = makeFile("sounds/boom.wav");
    QVERIFY(!path.isEmpty());
    QStringList startFolders;
    QStringList titles;
    // Performs one full round with the chooser: it arms the callback, clicks the button and
    // returns once the chooser has closed. An empty argument stands for cancelling.
    const auto pick = [&](const QString &chosen) {
        // chosen is copied because the callback is stored in a timer, while the two lists are
        // shared by reference so that results from both rounds add up in them.
        whenFileDialogOpens([&, chosen](QFileDialog *fileDialog) {
            startFolders << fileDialog->directory().absolutePath();
            titles << fileDialog->windowTitle();
            if (chosen.isEmpty()) {
                fileDialog->reject();
                return;
            }
            fileDialog->selectFile(chosen);
            // accept() is virtual, so the call through the base pointer still runs QFileDialog's
            // own version.
            static_cast<QDialog *>(fileDialog)->accept();  // QFileDialog hides accept()
        });
        QTest::mouseClick(dialog->chooseFileButton, Qt::LeftButton);
    };

    pick(path);
    // With lastUploadFolder emptied by init(), the chooser must start in the home folder.
    QCOMPARE(startFolders, QStringList{QDir(home->path()).absolutePath()});
    QCOMPARE(titles, QStringList{"Choose the file to upload"});
    QCOMPARE(dialog->fileToUploadEdit->text(), path);
    QCOMPARE(dialog->targetNameEdit->text(), QString("boom.wav"));
    QCOMPARE(CommitWidget::lastUploadFolder, home->path() + "/sounds");

    // The second round starts in the folder of the first choice, and cancelling must leave the
    // path already entered untouched.
    pick(QString());
    QCOMPARE(startFolders.value(1), home->path() + "/sounds");
    QCOMPARE(dialog->fileToUploadEdit->text(), path);
}

// The expected text is the comment, an empty line, then the author and license lines; the source
// link line appears only if a link was typed, and puts it in double brackets.
void TestCommitWidget::uploadSendsFileThenMetaPage_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("sourceLink");
    QTest::addColumn<QByteArray>("metaText");
    QTest::newRow("without source link")
        << "my ship" << QString() << QByteArray("my ship\n\n#AUTHOR: a\n#LICENSE: l\n");
    QTest::newRow("with source link")
        << "my ship" << "http://example.org/ship"
        << QByteArray("my ship\n\n#AUTHOR: a\n#LICENSE: l\n"
                      "#SOURCELINK: [[http://example.org/ship]]\n");
    // The file must be UTF-8, where é takes the two bytes c3 a9. A hex escape in C++ runs on over
    // every following hex digit, so the letter after one matters when editing this literal: t ends
    // it, while e would be swallowed.
    QTest::newRow("non-ASCII comment")
        << QString::fromUtf8("vaisseau été") << QString()
        << QByteArray("vaisseau \xc3\xa9t\xc3\xa9\n\n#AUTHOR: a\n#LICENSE: l\n");
}

void TestCommitWidget::uploadSendsFileThenMetaPage()
{
    QFETCH(QString, comment);
    QFETCH(QString, sourceLink);
    QFETCH(QByteArray, metaText);
    // The old content is longer than any expected meta text, so leftover bytes would show up if
    // the file were overwritten without being cut first.
    QVERIFY(writeWholeFile(cache().temporaryFilePath(), "a much longer text that must not survive"));
    open(CommitWidget::uploadDialog);
    const QString path = makeFile("pics/ship.final.png");
    dialog->useChosenFile(path);
    typeText(dialog->commentEdit, comment);
    typeText(dialog->authorEdit, "a");
    typeText(dialog->licenseEdit, "l");
    typeText(dialog->sourceLinkEdit, sourceLink);
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);

    // An upload takes two messages. The first carries the chosen file itself, straight from its
    // own path and without a hash.
    QCOMPARE(commits->count(), 1);
    const auto file = commits->at(0).at(0).value<Message>();
    QCOMPARE(file.type, qint16(Message::fileData));
    QCOMPARE(file.fileName, QString("ship.final.png"));
    QCOMPARE(file.localFileName, path);
    QCOMPARE(file.comment, comment);
    QVERIFY(file.fileHash.isEmpty());

    // The first confirmation does not end an upload. It triggers the second message, whose text is
    // written to the store's temporary file and whose page name is the file name plus ">meta".
    dialog->networkMessage(answer(Message::fileReceived));
    QCOMPARE(commits->count(), 2);
    const auto meta = commits->at(1).at(0).value<Message>();
    QCOMPARE(meta.type, qint16(Message::fileData));
    QCOMPARE(meta.fileName, QString("ship.final.png>meta"));
    QCOMPARE(meta.comment, comment);
    QCOMPARE(meta.localFileName, cache().temporaryFilePath());
    QCOMPARE(readWholeFile(cache().temporaryFilePath()), metaText);
    // Between the two messages the dialog stays open and locked; metaSent records which of the two
    // confirmations is still due.
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->busy);
    QVERIFY(dialog->metaSent);
    QVERIFY(!dialog->commitButton->isEnabled());

    // The same reply now closes the dialog, because metaSent is already set, and no third message
    // may follow.
    dialog->networkMessage(answer(Message::fileReceived));
    QCOMPARE(commits->count(), 2);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void TestCommitWidget::unwritableMetaPageStaysBusy()
{
    const QString temporary = cache().temporaryFilePath();
    QFile::remove(temporary);
    // A folder in place of the temporary file makes every attempt to open it for writing fail,
    // without depending on file permissions.
    QVERIFY(QDir().mkpath(temporary));
    open(CommitWidget::uploadDialog);
    fillRequiredFields();
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    QCOMPARE(commits->count(), 1);
    dialog->networkMessage(answer(Message::fileReceived));
    // With no meta text written, no second message goes out, and the dialog neither closes nor
    // unlocks.
    QCOMPARE(commits->count(), 1);
    QVERIFY(dialog->busy);
    QVERIFY(dialog->metaSent);
    QVERIFY(dialog->isVisible());
}

void TestCommitWidget::answers_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<qint16>("type");
    QTest::addColumn<qint16>("status");
    QTest::addColumn<QString>("outcome");  // "accepted", "ignored" or the error text
    // The typed parameters convert enum values and plain integers to qint16. Qt Test requires the
    // type of each value to match its column exactly, so streaming them directly would not work.
    const auto row = [](const char *name, Kind kind, qint16 type, qint16 status,
                        const QString &outcome) {
        QTest::newRow(name) << kind << type << status << outcome;
    };
    // One fileReceived is enough for save; the two-step exchange belongs to upload.
    row("save received", CommitWidget::saveDialog, Message::fileReceived, 0, "accepted");
    row("rename done", CommitWidget::renameDialog, Message::renameFile, 1, "accepted");
    row("delete done", CommitWidget::deleteDialog, Message::deleteFile, 1, "accepted");
    row("revert done", CommitWidget::revertDialog, Message::revertFile, 1, "accepted");
    row("rename failed", CommitWidget::renameDialog, Message::renameFile, 2,
        "File rename failed.");
    row("delete failed", CommitWidget::deleteDialog, Message::deleteFile, 2,
        "File delete failed.");
    row("revert failed", CommitWidget::revertDialog, Message::revertFile, 2,
        "File revert failed.");
    // For these two types the type alone signals failure, so the status stays 0. The text depends
    // on the kind: the same reply reads differently for save and for upload.
    row("save forbidden", CommitWidget::saveDialog, Message::writingForbidden, 0,
        "The changes could not be saved.");
    row("save failed", CommitWidget::saveDialog, Message::writingFailed, 0,
        "The changes could not be saved.");
    row("upload forbidden", CommitWidget::uploadDialog, Message::writingForbidden, 0,
        "File import failed.");
    row("upload failed", CommitWidget::uploadDialog, Message::writingFailed, 0,
        "File import failed.");
    // For rename, status 1 closes the dialog and 2 shows an error. Both 0 and 3 are neither, so
    // the dialog must keep waiting.
    row("rename asked", CommitWidget::renameDialog, Message::renameFile, 0, "ignored");
    row("rename status 3", CommitWidget::renameDialog, Message::renameFile, 3, "ignored");
    row("downloaded file", CommitWidget::saveDialog, Message::fileData, 0, "ignored");
    row("file not found", CommitWidget::saveDialog, Message::fileNotFound, 0, "ignored");
    // Status 1 counts only with a type that answers the pending request; replies to other requests
    // must not close the dialog.
    row("user created", CommitWidget::deleteDialog, Message::createUser, 1, "ignored");
    row("authenticated", CommitWidget::revertDialog, Message::authenticateUser, 1, "ignored");
}

void TestCommitWidget::answers()
{
    QFETCH(Kind, kind);
    QFETCH(qint16, type);
    QFETCH(qint16, status);
    QFETCH(QString, outcome);
    open(kind);
    fillRequiredFields();
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    QCOMPARE(commits->count(), 1);

    dialog->networkMessage(answer(type, status));
    if (outcome == "accepted") {
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        return;
    }
    QVERIFY(dialog->isVisible());
    // Ignored means still waiting: no error text, and no second commit possible.
    if (outcome == "ignored") {
        QVERIFY(dialog->busy);
        QVERIFY(!dialog->commitButton->isEnabled());
        QVERIFY(dialog->errorLabel->text().isEmpty());
        return;
    }
    // After an error the dialog unlocks with its fields still filled, so one more click sends
    // again. That new attempt must also clear the old error text.
    QCOMPARE(dialog->errorLabel->text(), outcome);
    QVERIFY(!dialog->busy);
    QVERIFY(dialog->commitButton->isEnabled());
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    QCOMPARE(commits->count(), 2);
    QVERIFY(dialog->errorLabel->text().isEmpty());
}

void TestCommitWidget::repeatedCommitSendsOne()
{
    open(CommitWidget::saveDialog);
    // Four ways to commit again while the first is pending. The disabled button stops further
    // clicks, but Return and the direct call bypass it, so commitValidation() has to refuse by
    // itself while the dialog is busy.
    QTest::mouseDClick(dialog->commitButton, Qt::LeftButton);
    QTest::mouseClick(dialog->commitButton, Qt::LeftButton);
    QTest::keyClick(dialog->commentEdit, Qt::Key_Return);
    dialog->commitValidation();
    QCOMPARE(commits->count(), 1);
}

void TestCommitWidget::cancelRejects()
{
    open(CommitWidget::deleteDialog);
    // With the comment filled in, a delete could be sent, so the zero commits at the end are due
    // to Cancel and not to a missing field.
    typeText(dialog->commentEdit, "why");
    QPushButton *cancel = nullptr;
    // The button is looked up by its text, so changing that caption makes the test fail at the
    // check below.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == "Cancel")
            cancel = button;
    }
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(commits->count(), 0);
}

// Supplies main() with a QApplication, which the widgets need. The moc output must be included
// after it because the Q_OBJECT class is defined in a .cpp file; Qt Test finds the test functions
// through that generated data.
QTEST_MAIN(TestCommitWidget)
#include "tst_commitwidget.moc"
