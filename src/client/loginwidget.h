#ifndef TAVIK_LOGINWIDGET_H
#define TAVIK_LOGINWIDGET_H

#include "net/message.h"

#include <QDialog>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal dialog that logs a user in or, after "Create a new account", creates an
// account. What is typed is checked (and the name corrected) before anything is sent;
// the request carries only the SHA-1 of the password. The dialog is accepted when the
// server agrees and shows the refusal next to the field concerned otherwise.
class LoginWidget : public QDialog
{
    Q_OBJECT

public:
    explicit LoginWidget(QWidget *parent = nullptr);

    // Read by the main window once the dialog has been accepted.
    QString userName() const;
    QString password() const;
    bool isCreationMode() const;
    bool isRequestPending() const;

    QLabel *const createAccountLabel;
    QPushButton *const createAccountButton;
    QLineEdit *const userNameEdit;
    QLabel *const userNameErrorLabel;
    QLineEdit *const passwordEdit;
    QLabel *const passwordErrorLabel;
    QLabel *const confirmationLabel;
    QLineEdit *const confirmationEdit;
    QLabel *const confirmationErrorLabel;
    QPushButton *const loginButton;

Q_SIGNALS:
    void askCommit(const Message &message);

public Q_SLOTS:
    void promptUserName(const QString &name);
    void userNameValidation();
    void passwordValidation();
    void passwordConfirmValidation();
    void completeValidation();
    void createAccountDialog();
    void startUserCreation();
    void startUserAuthentication();
    void networkMessage(const Message &answer);

private:
    void setUpLayout();
    void keepFieldWidthsBesideErrors(QGridLayout *grid);
    void setUpConnections();
    bool userNameCheck();
    bool passwordCheck();
    bool confirmationCheck();
    void sendRequest(qint16 type);
    bool showRefusal(const Message &answer);

    bool creationMode = false;
    bool requestPending = false;
    Message request;
};

#endif
