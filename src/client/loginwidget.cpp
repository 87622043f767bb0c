/*
 * Guides the user through the form one field at a time and turns the result into a single request.
 * Return in the name field only moves on, while the last field and the button lead to
 * completeValidation, which picks login or creation by creationMode and ends in sendRequest. That
 * emits askCommit, and the owner must hand the server's answer back to networkMessage.
 * requestPending links the two ends: it is set on sending and cleared once a refusal has been
 * shown, so the user can correct the fields and try again.
 */
#include "client/loginwidget.h"

#include "store/pagenames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginWidget::LoginWidget(QWidget *parent)
    : QDialog(parent),
      createAccountLabel(new QLabel(tr("If you don't have an account:"), this)),
      createAccountButton(new QPushButton(tr("Create a new account"), this)),
      userNameEdit(new QLineEdit(this)),
      userNameErrorLabel(new QLabel(this)),
      passwordEdit(new QLineEdit(this)),
      passwordErrorLabel(new QLabel(this)),
      confirmationLabel(new QLabel(tr("Confirm Password:"), this)),
      confirmationEdit(new QLineEdit(this)),
      confirmationErrorLabel(new QLabel(this)),
      loginButton(new QPushButton(tr("Login"), this))
{
    setWindowTitle(tr("User identification"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    passwordEdit->setEchoMode(QLineEdit::Password);
    confirmationEdit->setEchoMode(QLineEdit::Password);
    // The confirmation row is used for account creation only; createAccountDialog shows it again.
    confirmationLabel->hide();
    confirmationEdit->hide();
    setUpLayout();
    setUpConnections();
    userNameEdit->setFocus();
}

QString LoginWidget::userName() const
{
    return userNameEdit->text();
}

QString LoginWidget::password() const
{
    return passwordEdit->text();
}

bool LoginWidget::isCreationMode() const
{
    return creationMode;
}

bool LoginWidget::isRequestPending() const
{
    return requestPending;
}

void LoginWidget::setUpLayout()
{
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Return in a field runs that field's validation; it must never click a button as well.
    for (QPushButton *button : {createAccountButton, loginButton, cancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(loginButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    auto *grid = new QGridLayout(this);
    grid->setSpacing(5);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(createAccountLabel, 0, 0, 1, 2);
    grid->addWidget(createAccountButton, 0, 2);
    grid->addWidget(new QLabel(tr("User name:"), this), 1, 0);
    grid->addWidget(userNameEdit, 1, 1);
    grid->addWidget(userNameErrorLabel, 1, 2);
    grid->addWidget(new QLabel(tr("Password:"), this), 2, 0);
    grid->addWidget(passwordEdit, 2, 1);
    grid->addWidget(passwordErrorLabel, 2, 2);
    grid->addWidget(confirmationLabel, 3, 0);
    grid->addWidget(confirmationEdit, 3, 1);
    grid->addWidget(confirmationErrorLabel, 3, 2);
    grid->addLayout(buttons, 4, 0, 1, 3);
    keepFieldWidthsBesideErrors(grid);
}

// An error text widens its column; the slack goes to that column and the fields keep
// at least their natural width, so the dialog grows instead of squeezing them.
void LoginWidget::keepFieldWidthsBesideErrors(QGridLayout *grid)
{
    for (QLineEdit *field : {userNameEdit, passwordEdit, confirmationEdit})
        field->setMinimumWidth(field->sizeHint().width());
    grid->setColumnStretch(2, 1);
}

void LoginWidget::setUpConnections()
{
    connect(userNameEdit, &QLineEdit::returnPressed, this, &LoginWidget::userNameValidation);
    connect(passwordEdit, &QLineEdit::returnPressed, this, &LoginWidget::passwordValidation);
    connect(confirmationEdit, &QLineEdit::returnPressed, this,
            &LoginWidget::passwordConfirmValidation);
    connect(loginButton, &QPushButton::clicked, this, &LoginWidget::completeValidation);
    connect(createAccountButton, &QPushButton::clicked, this, &LoginWidget::createAccountDialog);
}

// The name is shown exactly as given; it is corrected later, when userNameCheck runs before
// sending.
void LoginWidget::promptUserName(const QString &name)
{
    userNameEdit->setText(name);
    passwordEdit->setFocus();
}

void LoginWidget::userNameValidation()
{
    if (userNameCheck())
        passwordEdit->setFocus();
}

// Return here submits the form for a login, but in creation mode it leads to the confirmation
// field first.
void LoginWidget::passwordValidation()
{
    if (!passwordCheck())
        return;
    // passwordCheck writes an error but does not erase an old one, so its callers clear the label
    // once the check has passed.
    passwordErrorLabel->clear();
    if (creationMode)
        confirmationEdit->setFocus();
    else
        completeValidation();
}

void LoginWidget::passwordConfirmValidation()
{
    if (!confirmationCheck())
        return;
    confirmationErrorLabel->clear();
    completeValidation();
}

// Checks all the fields again whichever way it was reached, because a click on the button skips
// the checks made on Return and an earlier field may have changed since.
void LoginWidget::completeValidation()
{
    // The name comes first and the test stops at the first failure, so the focus ends on the first
    // field that needs correcting.
    if (!userNameCheck() || !passwordCheck())
        return;
    passwordErrorLabel->clear();
    if (!creationMode) {
        startUserAuthentication();
    } else if (confirmationCheck()) {
        confirmationErrorLabel->clear();
        startUserCreation();
    }
}

// The switch is one way: nothing in this class sets creationMode back to false, so returning to a
// plain login takes a new dialog.
void LoginWidget::createAccountDialog()
{
    creationMode = true;
    createAccountLabel->hide();
    createAccountButton->hide();
    confirmationLabel->show();
    confirmationEdit->show();
    userNameEdit->setFocus();
    setWindowTitle(tr("Account creation"));
    loginButton->setText(tr("Create"));
}

// Neither this slot nor startUserAuthentication looks at the fields or at creationMode;
// completeValidation does so before calling them, and another caller has to do the same.
void LoginWidget::startUserCreation()
{
    sendRequest(Message::createUser);
}

void LoginWidget::startUserAuthentication()
{
    sendRequest(Message::authenticateUser);
}

void LoginWidget::sendRequest(qint16 type)
{
    // A disabled button does not stop Return in a field, so this flag is what keeps a second
    // request from leaving while the first is unanswered.
    if (requestPending)
        return;
    // Set before the emit, since a directly connected receiver may answer before emit returns, and
    // a refusal arriving then must be able to reset the flag and the button.
    requestPending = true;
    loginButton->setEnabled(false);
    request.type = type;
    request.setUser(userNameEdit->text(), passwordEdit->text());
    emit askCommit(request);
}

void LoginWidget::networkMessage(const Message &answer)
{
    // The owner may pass on answers to other kinds of request; they must not close or unlock this
    // dialog.
    if (answer.type != Message::createUser && answer.type != Message::authenticateUser)
        return;
    if (answer.status == Message::done) {
        accept();
        return;
    }
    // A combination of type and status that showRefusal does not know changes nothing, and the
    // dialog goes on waiting for its answer.
    if (!showRefusal(answer))
        return;
    requestPending = false;
    loginButton->setEnabled(true);
}

// Returns true only when it has put a text beside a field, which networkMessage takes as the end
// of the request. For a name already in use, the name displayed comes from the answer's comment,
// not from the field.
bool LoginWidget::showRefusal(const Message &answer)
{
    if (answer.type == Message::createUser && answer.status == Message::alreadyExists)
        userNameErrorLabel->setText(tr("The user %1 already exists.").arg(answer.comment));
    else if (answer.type == Message::createUser && answer.status == Message::failed)
        userNameErrorLabel->setText(tr("User creation failed for an unknown reason."));
    else if (answer.type == Message::authenticateUser && answer.status == Message::failed)
        passwordErrorLabel->setText(tr("Wrong password."));
    else
        return false;
    return true;
}

// Corrects the field as well as checking it, so the name sendRequest later reads from the field is
// the canonical one.
bool LoginWidget::userNameCheck()
{
    const QString canonical = canonicalUserName(userNameEdit->text());
    // setText moves the cursor to the end and drops the undo history, so a name that is already
    // canonical is left alone.
    if (canonical != userNameEdit->text())
        userNameEdit->setText(canonical);
    if (canonical.isEmpty()) {
        userNameErrorLabel->setText(tr("At least 1 character needed."));
        userNameEdit->setFocus();
        return false;
    }
    userNameErrorLabel->clear();
    return true;
}

// Length is tested before spaces, so only one error shows: "a b" is reported as too short, "abc
// de" with its six characters as containing a space.
bool LoginWidget::passwordCheck()
{
    const QString typed = passwordEdit->text();
    if (typed.size() < 6)
        passwordErrorLabel->setText(tr("At least 6 characters needed."));
    else if (typed.contains(QLatin1Char(' ')))
        passwordErrorLabel->setText(tr("Spaces are forbidden."));
    else
        return true;
    passwordEdit->setFocus();
    return false;
}

// Two empty fields match here; passwordCheck, which completeValidation runs as well, is what turns
// them down.
bool LoginWidget::confirmationCheck()
{
    if (confirmationEdit->text() == passwordEdit->text())
        return true;
    confirmationErrorLabel->setText(tr("Confirmation doesn't match\nwith the password."));
    confirmationEdit->setFocus();
    return false;
}
