/*
 * Runs the dialog that asks for a save, rename, delete, upload or revert of a page and shows how
 * it ended. setDialogType() picks the operation, and the texts, visible fields, required fields
 * and message then follow from dialogKind. commitValidation() checks the fields, fills the one
 * message kept for the dialog and hands it out with askCommit(); the outcome comes back through
 * networkMessage() or serverUnreachable(). An upload makes two commits in a row, the file and then
 * a page describing it. A refused commit shows its failure first and may gain a reason later, when
 * the user's level is known.
 */
#include "client/commitwidget.h"

#include "client/sizetext.h"
#include "client/userlevelquery.h"
#include "net/framebudget.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Shared by all dialogs of the running program, so a new one opens its file chooser where the last
// file was taken. It starts empty, and chooseFile() then falls back to the home folder.
QString CommitWidget::lastUploadFolder;

CommitWidget::CommitWidget(LocalStore &pageCache, QWidget *parent)
    : QDialog(parent),
      targetNameEdit(new QLineEdit(this)),
      fileToUploadEdit(new QLineEdit(this)),
      chooseFileButton(new QPushButton(this)),
      commentEdit(new QLineEdit(this)),
      authorEdit(new QLineEdit(this)),
      licenseEdit(new QLineEdit(this)),
      sourceLinkEdit(new QLineEdit(this)),
      commitButton(new QPushButton(this)),
      fileToUploadLabel(new QLabel(this)),
      targetNameLabel(new QLabel(this)),
      infoLabel(new QLabel(this)),
      licenceInfoLabel(new QLabel(this)),
      authorLabel(new QLabel(this)),
      licenseLabel(new QLabel(this)),
      sourceLinkLabel(new QLabel(this)),
      errorLabel(new QLabel(this)),
      levelQuery(new UserLevelQuery(pageCache, this)),
      cache(pageCache)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setUpTexts();
    setUpLayout();
    setUpConnections();
    // The level may arrive long after it was asked for, so it is taken by a slot that goes back to
    // the refusal still on show.
    connect(levelQuery, &UserLevelQuery::levelKnown, this, &CommitWidget::userLevelKnown);
}

// Proposes the last part of the path with its extension, spaces kept: "/tmp/my photo.png" gives
// "my photo.png".
QString CommitWidget::proposedPageName(const QString &filePath)
{
    return QFileInfo(filePath).fileName();
}

// Choosing another file replaces the target name, even one the user has typed. The focus then goes
// to that name, because it is only a proposal.
void CommitWidget::useChosenFile(const QString &filePath)
{
    fileToUploadEdit->setText(filePath);
    targetNameEdit->setText(proposedPageName(filePath));
    targetNameEdit->setFocus();
    const QFileInfo file(filePath);
    // A path whose folder does not exist leaves the remembered folder as it was, so the next
    // chooser still opens somewhere real.
    if (file.absoluteDir().exists())
        lastUploadFolder = file.absolutePath();
}

void CommitWidget::setUserOnServer(const QString &userName, const QString &serverName)
{
    committerName = userName;
    committerServer = serverName;
    // The level belongs to one user on one server. Kept across a change of either, it would
    // explain a refusal with the wrong number.
    committerLevel.reset();
}

void CommitWidget::setUpTexts()
{
    chooseFileButton->setText(tr("Choose the file to upload..."));
    // The size hint depends on the text, so the text has to be set before the size is fixed.
    chooseFileButton->setFixedSize(chooseFileButton->sizeHint());
    fileToUploadLabel->setText(tr("File to upload:"));
    authorLabel->setText(tr("Author: "));
    licenseLabel->setText(tr("License: "));
    sourceLinkLabel->setText(tr("Source link: "));
}

void CommitWidget::setUpLayout()
{
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field moves the focus on; it must never click a button as well.
    for (QPushButton *button : {chooseFileButton, commitButton, cancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(commitButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    // Every kind of dialog shares this grid. The rows a kind does not need are hidden by
    // showKindFields(), and a hidden widget takes no room in the layout.
    auto *grid = new QGridLayout(this);
    grid->setSpacing(5);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(fileToUploadLabel, 0, 0);
    grid->addWidget(fileToUploadEdit, 0, 1);
    grid->addWidget(chooseFileButton, 0, 2);
    grid->addWidget(targetNameLabel, 1, 0);
    grid->addWidget(targetNameEdit, 1, 1);
    grid->addWidget(infoLabel, 2, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Comment:  "), this), 3, 0);
    grid->addWidget(commentEdit, 3, 1);
    grid->addWidget(licenceInfoLabel, 4, 0, 1, 3);
    grid->addWidget(authorLabel, 5, 0);
    grid->addWidget(authorEdit, 5, 1);
    grid->addWidget(licenseLabel, 6, 0);
    grid->addWidget(licenseEdit, 6, 1);
    grid->addWidget(sourceLinkLabel, 7, 0);
    grid->addWidget(sourceLinkEdit, 7, 1);
    grid->addWidget(errorLabel, 8, 0, 1, 3);
    grid->addLayout(buttons, 9, 0, 1, 3);
}

// Makes the connections that hold for every kind. Enter in the comment field is left out here,
// since what it does depends on the kind; see wireCommentReturn().
void CommitWidget::setUpConnections()
{
    connect(chooseFileButton, &QPushButton::clicked, this, &CommitWidget::chooseFile);
    connect(commitButton, &QPushButton::clicked, this, &CommitWidget::commitValidation);
    moveFocusOnReturn(fileToUploadEdit, targetNameEdit);
    moveFocusOnReturn(targetNameEdit, commentEdit);
    moveFocusOnReturn(authorEdit, licenseEdit);
    moveFocusOnReturn(licenseEdit, sourceLinkEdit);
    connect(sourceLinkEdit, &QLineEdit::returnPressed, this, &CommitWidget::commitValidation);
}

void CommitWidget::moveFocusOnReturn(QLineEdit *from, QWidget *to)
{
    // The dialog is the context object of the lambda, which lets wireCommentReturn() remove the
    // connection by naming the dialog as receiver.
    connect(from, &QLineEdit::returnPressed, this, [to] { to->setFocus(); });
}

void CommitWidget::setDialogType(DialogPossibleKind dialogKindInit, bool userIsLoggedInit)
{
    // The kind and the login state are stored first, because the helpers called below read
    // dialogKind instead of taking it as a parameter.
    dialogKind = dialogKindInit;
    userIsLogged = userIsLoggedInit;
    const QString warning = userIsLoggedInit
        ? QString()
        : tr("WARNING : you are not logged as a user.\n"
             "Your contribution will be identified with your IP address.\n\n");
    showKindTexts(warning);
    wireCommentReturn();
    showKindFields();
    commentEdit->clear();
}

void CommitWidget::showKindTexts(const QString &warning)
{
    switch (dialogKind) {
    case saveDialog:
        showTexts(tr("Save confirmation"), QString(),
                  warning + tr("Your changes will be saved on the server.\n"
                               "Please enter a comment describing the changes."),
                  tr("Save"), commentEdit);
        break;
    case renameDialog:
        showTexts(tr("Rename confirmation"), tr("New name:"),
                  warning + tr("The current file will be renamed.\nPlease explain the reason."),
                  tr("Rename"), targetNameEdit);
        break;
    case deleteDialog:
        showTexts(tr("Delete confirmation"), QString(),
                  warning + tr("The current file will be deleted from the server.\n"
                               "Please explain the reason."),
                  tr("Delete"), commentEdit);
        break;
    case uploadDialog:
        showTexts(tr("Upload a file"), tr("Name after upload:"),
                  warning + tr("Please enter a comment describing the file."), tr("Upload"),
                  fileToUploadEdit);
        licenceInfoLabel->setText(
            tr("\nPlease enter the information about the original author of the work and the "
               "license.\nWarning : GPL, CC-BY, CC-BY-SA licenses are accepted, but not CC-BY-NC, "
               "CC-BY-NC-SA, CC-BY-NC-ND, CC-BY-ND.\nWe accept only works with no restrictions on "
               "the commercial usage or the creation of derivative."));
        break;
    case revertDialog:
        // The revision is read from the message while the text is built, so it must be in the
        // message before setDialogType() is called. arg() applies to the translated text alone,
        // not to the warning in front of it.
        showTexts(tr("Revert confirmation"), QString(),
                  warning + tr("The current file will be reverted to revision %1.\n"
                               "Please explain the reason.").arg(message.revision),
                  tr("Revert"), commentEdit);
        break;
    }
}

void CommitWidget::showTexts(const QString &title, const QString &targetLabel,
                             const QString &explanation, const QString &button, QWidget *focus)
{
    setWindowTitle(title);
    // Kinds without a name field pass an empty label. The old label text then stays, unseen, as
    // showKindFields() hides the label for them.
    if (!targetLabel.isEmpty())
        targetNameLabel->setText(targetLabel);
    infoLabel->setText(explanation);
    commitButton->setText(button);
    focus->setFocus();
}

void CommitWidget::wireCommentReturn()
{
    // Drops whatever an earlier call connected, be it the focus move or the commit. Without this,
    // a dialog set up twice would validate twice on one Enter, or both move the focus and commit.
    disconnect(commentEdit, &QLineEdit::returnPressed, this, nullptr);
    // In an upload the author and license fields come after the comment, so Enter leads on to
    // them. In the other kinds the comment is the last field and Enter commits.
    if (dialogKind == uploadDialog)
        moveFocusOnReturn(commentEdit, authorEdit);
    else
        connect(commentEdit, &QLineEdit::returnPressed, this, &CommitWidget::commitValidation);
}

void CommitWidget::showKindFields()
{
    const bool upload = dialogKind == uploadDialog;
    const QList<QWidget *> uploadOnly = {fileToUploadLabel, fileToUploadEdit, chooseFileButton,
                                         licenceInfoLabel,  authorLabel,      authorEdit,
                                         licenseLabel,      licenseEdit,      sourceLinkLabel,
                                         sourceLinkEdit};
    for (QWidget *widget : uploadOnly)
        widget->setVisible(upload);
    const bool named = upload || dialogKind == renameDialog;
    targetNameLabel->setVisible(named);
    targetNameEdit->setVisible(named);
}

void CommitWidget::setTargetFile(const QString &targetFileName)
{
    // Takes effect only once setDialogType() has chosen the save kind. The name field is hidden
    // there, but commitValidation() still reads the page name from it.
    if (dialogKind == saveDialog)
        targetNameEdit->setText(targetFileName);
}

void CommitWidget::chooseFile()
{
    if (lastUploadFolder.isEmpty())
        lastUploadFolder = QDir::homePath();
    const QString filePath =
        QFileDialog::getOpenFileName(this, tr("Choose the file to upload"), lastUploadFolder);
    if (!filePath.isEmpty())
        useChosenFile(filePath);
}

void CommitWidget::commitValidation()
{
    // The disabled button is not enough to stop a second commit, since Enter in a field also leads
    // here. busy holds until showError() clears it.
    if (busy)
        return;
    // The first empty field in list order gets the focus and nothing is sent. In an upload with
    // only the author and license missing, that is the author field. A field holding just a space
    // counts as filled.
    for (QLineEdit *field : requiredFields()) {
        if (field->text().isEmpty()) {
            field->setFocus();
            return;
        }
    }
    message.fileName = targetNameEdit->text();
    message.comment = commentEdit->text();
    // Must follow the lines above: a save looks up its hash by message.fileName, and a rename
    // derives its new name from it.
    prepareMessage();
    if (refusesOversizedContent())
        return;
    sendCommit();
}

// A frame larger than the limit would never arrive: the server closes the connection
// without an answer, and the dialog would wait for ever.
bool CommitWidget::refusesOversizedContent()
{
    if (message.type != Message::fileData)
        return false;
    // Measured on a copy, so that the message handed out by askCommit() does not carry the user
    // from here. The name is set because it travels in the frame too.
    Message measured = message;
    if (userIsLogged)
        measured.setUser(committerName, QString());
    const qint64 largest = FrameBudget::largestPage(measured);
    // A file of exactly the largest size still passes. QFileInfo gives 0 for a file that does not
    // exist, so such a file is not refused here.
    if (QFileInfo(message.localFileName).size() <= largest)
        return false;
    showError(tr("The file is larger than the largest page (%1).").arg(SizeText::of(largest)));
    return true;
}

// The order matters: commitValidation() moves the focus to the first empty field of this list. The
// source link is optional, and a save or a revert may go without a comment.
QList<QLineEdit *> CommitWidget::requiredFields() const
{
    switch (dialogKind) {
    case uploadDialog:
        return {fileToUploadEdit, targetNameEdit, commentEdit, authorEdit, licenseEdit};
    case renameDialog:
        return {targetNameEdit, commentEdit};
    case deleteDialog:
        return {commentEdit};
    default:
        return {};
    }
}

void CommitWidget::prepareMessage()
{
    switch (dialogKind) {
    case saveDialog:
        message.type = Message::fileData;
        // The hash is that of the copy in the cache under this page name, not that of the edited
        // text, which is read from the temporary file.
        message.fileHash = cache.storedFileHash(message.fileName);
        message.localFileName = cache.temporaryFilePath();
        break;
    case renameDialog:
        // Page names hold underscores for spaces: "New name" typed in the field becomes
        // "New_name".
        message.newFileName = spacesToUnderscores(message.fileName);
        message.type = Message::renameFile;
        break;
    case deleteDialog:
        message.type = Message::deleteFile;
        break;
    case uploadDialog:
        message.localFileName = fileToUploadEdit->text();
        message.type = Message::fileData;
        break;
    case revertDialog:
        message.type = Message::revertFile;
        break;
    }
}

void CommitWidget::sendCommit()
{
    commitButton->setEnabled(false);
    busy = true;
    errorLabel->clear();
    // Forgets the previous refusal, so that a level arriving during this commit does not write an
    // old reason into the cleared error line.
    refusal.clear();
    emit askCommit(message);
}

void CommitWidget::networkMessage(const Message &answer)
{
    switch (answer.type) {
    case Message::renameFile:
    case Message::deleteFile:
    case Message::revertFile:
        if (answer.status == Message::done) {
            accept();
        } else if (answer.status == Message::failed) {
            showRefusal(failureText(answer.type), answer.fileName);
        }
        break;
    case Message::fileReceived:
        // An upload is answered twice. The first answer is for the file and sends the describing
        // page; the second finds metaSent set and closes the dialog. busy stays set in between, so
        // the user cannot commit again meanwhile.
        if (dialogKind == uploadDialog && !metaSent)
            sendMetaPage();
        else
            accept();
        break;
    case Message::writingForbidden:
        showRefusal(writeFailureText(), answer.fileName);
        break;
    case Message::writingFailed:
        showError(writeFailureText());
        break;
    case Message::fileNotFound:
        // The operation is taken from the message that was sent, because the answer's own type
        // says only that the page was not found and cannot tell a rename from a delete.
        if (isPageOperation())
            showError(failureText(message.type) + QLatin1Char(' ')
                      + tr("The page does not exist on the server."));
        break;
    default:
        break;
    }
}

void CommitWidget::serverUnreachable()
{
    showError(tr("The server could not be reached."));
}

// A delete, rename or revert works on a page the server has; it answers "not found"
// for a page it has not.
bool CommitWidget::isPageOperation() const
{
    return dialogKind == deleteDialog || dialogKind == renameDialog || dialogKind == revertDialog;
}

QString CommitWidget::failureText(qint16 answerType) const
{
    switch (answerType) {
    case Message::renameFile:
        return tr("File rename failed.");
    case Message::deleteFile:
        return tr("File delete failed.");
    default:
        return tr("File revert failed.");
    }
}

QString CommitWidget::writeFailureText() const
{
    return dialogKind == saveDialog ? tr("The changes could not be saved.")
                                    : tr("File import failed.");
}

void CommitWidget::showError(const QString &text)
{
    errorLabel->setText(text);
    // A failure leaves the dialog open with its fields as they were and allows another try.
    busy = false;
    commitButton->setEnabled(true);
}

// The failure text stays first; the reason follows when the rights rules tell it, at
// once or once the user's level has come from the server.
void CommitWidget::showRefusal(const QString &failure, const QString &refusedPage)
{
    showError(failure);
    // Kept apart from the label, so that explainRefusal() can build the whole line again from
    // failure and reason. Both must be stored before that call.
    refusal = failure;
    refusedName = refusedPage;
    explainRefusal();
}

void CommitWidget::explainRefusal()
{
    // Logged in, but with no name given by setUserOnServer(): there is nobody whose level could be
    // asked for, so the failure text stands alone.
    if (userIsLogged && committerName.isEmpty())
        return;
    const RefusalReason reason =
        RefusalReason::of(neededRight(), refusedName, message.newFileName,
                          userIsLogged ? committerName : QString(), committerLevel);
    // The first pass may end here with a question to the server. userLevelKnown() then stores the
    // level and calls this method again with the same refusal. Without a server name the question
    // cannot be put, and the plain failure stays.
    if (reason.cause == RefusalReason::levelUnknown) {
        if (!committerServer.isEmpty())
            levelQuery->ask(committerName, committerServer);
        return;
    }
    const QString reasonLine = reasonText(reason);
    if (!reasonLine.isEmpty())
        errorLabel->setText(refusal + QLatin1Char(' ') + reasonLine);
}

void CommitWidget::userLevelKnown(int level)
{
    // Stored even when no refusal is waiting, so a later one by the same user can be explained
    // without asking again.
    committerLevel = level;
    if (!refusal.isEmpty())
        explainRefusal();
}

RefusalReason::Right CommitWidget::neededRight() const
{
    switch (dialogKind) {
    case renameDialog:
        return RefusalReason::renaming;
    case deleteDialog:
        return RefusalReason::deleting;
    // Saving, uploading and reverting all count as writing a page.
    default:
        return RefusalReason::writing;
    }
}

QString CommitWidget::reasonText(const RefusalReason &reason) const
{
    switch (reason.cause) {
    case RefusalReason::notLoggedIn:
        return tr("You are not logged in.");
    case RefusalReason::levelTooLow:
        return levelTooLowText(reason.userLevel, reason.neededLevel);
    case RefusalReason::protectedPage:
        return tr("The page is protected.");
    default:
        return QString();
    }
}

QString CommitWidget::levelTooLowText(int userLevel, int neededLevel) const
{
    // The first arg() fills %1 and the second %2, so the order of the two levels must match the
    // sentences below. For a save with levels 1 and 3 it reads "Your user level (1) is too low:
    // saving needs level 3."
    return levelTooLowFormat().arg(userLevel).arg(neededLevel);
}

// Whole sentences, one for each operation, so that translators see them whole.
QString CommitWidget::levelTooLowFormat() const
{
    switch (dialogKind) {
    case saveDialog:
        return tr("Your user level (%1) is too low: saving needs level %2.");
    case renameDialog:
        return tr("Your user level (%1) is too low: renaming needs level %2.");
    case deleteDialog:
        return tr("Your user level (%1) is too low: deleting needs level %2.");
    case uploadDialog:
        return tr("Your user level (%1) is too low: uploading needs level %2.");
    case revertDialog:
        return tr("Your user level (%1) is too low: reverting needs level %2.");
    }
    return QString();
}

void CommitWidget::sendMetaPage()
{
    // Set before the commit goes out, so that the next fileReceived closes the dialog instead of
    // sending this page again.
    metaSent = true;
    message.fileName = targetNameEdit->text() + PageNames::metaSuffix;
    message.comment = commentEdit->text();
    // The same message is used again, now pointing at the temporary file in place of the uploaded
    // one. prepareMessage() is not called, as it would put the uploaded file's path back.
    message.localFileName = cache.temporaryFilePath();
    message.type = Message::fileData;
    QFile file(message.localFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(metaPageText().toUtf8());
    // Closed before the signal, so that whoever reads the file on askCommit() finds the whole text
    // and not a part still in the buffer.
    file.close();
    emit askCommit(message);
}

QString CommitWidget::metaPageText() const
{
    // A comment "Sunset", author "X" and license "CC-BY" give "Sunset", an empty line, "#AUTHOR:
    // X" and "#LICENSE: CC-BY". A line for the source link follows only when one was entered.
    QString text = commentEdit->text() + QStringLiteral("\n\n")
        + QStringLiteral("#AUTHOR: ") + authorEdit->text() + QLatin1Char('\n')
        + QStringLiteral("#LICENSE: ") + licenseEdit->text() + QLatin1Char('\n');
    if (!sourceLinkEdit->text().isEmpty())
        text += QStringLiteral("#SOURCELINK: [[%1]]\n").arg(sourceLinkEdit->text());
    return text;
}
