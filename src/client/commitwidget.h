#ifndef TAVIK_COMMITWIDGET_H
#define TAVIK_COMMITWIDGET_H

#include "client/refusalreason.h"
#include "net/message.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class LocalStore;
class QLabel;
class QLineEdit;
class QPushButton;
class UserLevelQuery;

// The modal dialog through which every change goes to the server: it collects the
// comment (and, for an upload, the name, author and licence), emits the commit and
// waits for the server's answer, closing on success and showing the failure otherwise.
// An upload is two commits: the file, then its meta page once the file is stored.
class CommitWidget : public QDialog
{
    Q_OBJECT

public:
    enum DialogPossibleKind {
        saveDialog = 0,
        renameDialog = 1,
        deleteDialog = 2,
        uploadDialog = 3,
        revertDialog = 4
    };
    Q_ENUM(DialogPossibleKind)

    // Commits are prepared from the pages in cache.
    explicit CommitWidget(LocalStore &cache, QWidget *parent = nullptr);

    // The page name proposed for an uploaded file: the file's name without its folder.
    static QString proposedPageName(const QString &filePath);
    // Takes a file picked for upload as chooseFile does after its file dialog.
    void useChosenFile(const QString &filePath);
    // The logged-in user and the server the commit goes to: with them a refusal that the
    // user's level explains says so, the level being asked from that server.
    void setUserOnServer(const QString &userName, const QString &serverName);

    // The folder of the last file chosen for upload, shared by every dialog of the process.
    static QString lastUploadFolder;

    QLineEdit *const targetNameEdit;
    Message message;
    QLineEdit *const fileToUploadEdit;
    QPushButton *const chooseFileButton;
    QLineEdit *const commentEdit;
    QLineEdit *const authorEdit;
    QLineEdit *const licenseEdit;
    QLineEdit *const sourceLinkEdit;
    QPushButton *const commitButton;
    QLabel *const fileToUploadLabel;
    QLabel *const targetNameLabel;
    QLabel *const infoLabel;
    QLabel *const licenceInfoLabel;
    QLabel *const authorLabel;
    QLabel *const licenseLabel;
    QLabel *const sourceLinkLabel;
    QLabel *const errorLabel;
    bool busy = false;
    bool metaSent = false;
    DialogPossibleKind dialogKind = saveDialog;

Q_SIGNALS:
    void askCommit(const Message &commit);

public Q_SLOTS:
    void setDialogType(CommitWidget::DialogPossibleKind dialogKindInit, bool userIsLoggedInit);
    void setTargetFile(const QString &targetFileName);
    void chooseFile();
    void commitValidation();
    void networkMessage(const Message &answer);
    // The commit got no answer; the dialog stays open for another try.
    void serverUnreachable();

private:
    void setUpTexts();
    void setUpLayout();
    void setUpConnections();
    void moveFocusOnReturn(QLineEdit *from, QWidget *to);
    void showKindTexts(const QString &warning);
    void showTexts(const QString &title, const QString &targetLabel, const QString &explanation,
                   const QString &button, QWidget *focus);
    void wireCommentReturn();
    void showKindFields();
    QList<QLineEdit *> requiredFields() const;
    void prepareMessage();
    bool refusesOversizedContent();
    void sendCommit();
    void sendMetaPage();
    QString metaPageText() const;
    bool isPageOperation() const;
    QString failureText(qint16 answerType) const;
    QString writeFailureText() const;
    void showError(const QString &text);
    void showRefusal(const QString &failure, const QString &refusedPage);
    void explainRefusal();
    void userLevelKnown(int level);
    RefusalReason::Right neededRight() const;
    QString reasonText(const RefusalReason &reason) const;
    QString levelTooLowText(int userLevel, int neededLevel) const;
    QString levelTooLowFormat() const;

    UserLevelQuery *const levelQuery;
    LocalStore &cache;
    bool userIsLogged = false;
    QString committerName;
    QString committerServer;
    std::optional<int> committerLevel;
    QString refusal;  // the failure text shown for the last refusal, empty after a new commit
    QString refusedName;
};

#endif
