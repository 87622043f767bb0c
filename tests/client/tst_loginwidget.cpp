/*
 * Tests LoginWidget on its own, without a server: a QSignalSpy on askCommit collects the requests
 * it would send, and the tests play the server by passing hand-made answers to networkMessage().
 * Every test starts with a freshly shown dialog in login mode, and those about account creation
 * switch it over first. The cases follow a request through its life: correcting the name, checking
 * the fields in order, hashing the password, blocking repeats while an answer is awaited, and then
 * closing, showing an error or waiting on.
 */
#include "client/loginwidget.h"
#include "net/message.h"
#include "typetext.h"

#include <QCryptographicHash>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Builds an answer as the dialog would get it, with the user name in the comment field.
Message answer(qint16 type, qint16 status, const QString &userName = QString())
{
    Message message(type);
    message.status = status;
    message.comment = userName;
    return message;
}

} // namespace

class TestLoginWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void initialState();
    void userNameCorrected_data();
    void userNameCorrected();
    void passwordChecks_data();
    void passwordChecks();
    void creationMode();
    void returnInPasswordPerMode_data();
    void returnInPasswordPerMode();
    void confirmationMismatch();
    void buttonChecksInOrder_data();
    void buttonChecksInOrder();
    void requestCarriesPasswordHash_data();
    void requestCarriesPasswordHash();
    void promptUserName();
    void answers_data();
    void answers();
    void repeatedRequestSendsOne_data();
    void repeatedRequestSendsOne();
    void errorTextKeepsFieldWidths_data();
    void errorTextKeepsFieldWidths();
    void cancelRejects();

private:
    void open();
    void fill(const QString &name, const QString &password, const QString &confirmation = {});
    QWidget *field(const QString &name) const;
    Message sentRequest(int index = 0) const;

    std::unique_ptr<LoginWidget> dialog;
    // Watches the dialog above, so open() has to make the dialog first.
    std::unique_ptr<QSignalSpy> requests;
};

void TestLoginWidget::init()
{
    open();
}

// The spy goes first, while the dialog it watches still exists.
void TestLoginWidget::cleanup()
{
    requests.reset();
    dialog.reset();
}

// Waits for an active window because hasFocus() is true only in one, and many tests check the
// focus. A failed QVERIFY leaves just this helper, but Qt Test skips the test function when init()
// has failed.
void TestLoginWidget::open()
{
    dialog = std::make_unique<LoginWidget>();
    requests = std::make_unique<QSignalSpy>(dialog.get(), &LoginWidget::askCommit);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
}

// Fills the fields without pressing Return, so a test chooses for itself what triggers the checks.
// The confirmation is filled in whatever the mode; in login mode its field is hidden and its text
// must make no difference.
void TestLoginWidget::fill(const QString &name, const QString &password,
                           const QString &confirmation)
{
    typeText(dialog->userNameEdit, name);
    typeText(dialog->passwordEdit, password);
    typeText(dialog->confirmationEdit, confirmation);
}

// Turns the field names used in the data tables into widgets. An unknown name gives a null
// pointer.
QWidget *TestLoginWidget::field(const QString &name) const
{
    const QMap<QString, QWidget *> fields = {{"name", dialog->userNameEdit},
                                             {"password", dialog->passwordEdit},
                                             {"confirmation", dialog->confirmationEdit}};
    return fields.value(name);
}

// The index must exist in the spy, so callers compare the number of requests first.
Message TestLoginWidget::sentRequest(int index) const
{
    return requests->at(index).at(0).value<Message>();
}

void TestLoginWidget::initialState()
{
    QCOMPARE(dialog->windowTitle(), QString("User identification"));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(dialog->userNameEdit->hasFocus());
    QVERIFY(!dialog->isCreationMode());
    QVERIFY(!dialog->isRequestPending());
    QCOMPARE(dialog->createAccountLabel->text(), QString("If you don't have an account:"));
    QCOMPARE(dialog->createAccountButton->text(), QString("Create a new account"));
    QCOMPARE(dialog->loginButton->text(), QString("Login"));
    // QDialog presses its default button on Return, even when the key was typed in a line edit.
    // That would come on top of what the field itself does on Return.
    QVERIFY(!dialog->loginButton->isDefault());
    QVERIFY(!dialog->confirmationLabel->isVisible());
    QVERIFY(!dialog->confirmationEdit->isVisible());
    QCOMPARE(dialog->passwordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog->confirmationEdit->echoMode(), QLineEdit::Password);
    for (QLabel *label : {dialog->userNameErrorLabel, dialog->passwordErrorLabel,
                          dialog->confirmationErrorLabel})
        QVERIFY(label->text().isEmpty());

    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 5);
    QCOMPARE(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    // Positions are row, then column: the prompt for a new account is in row 0, the name in 1, the
    // password in 2 and the confirmation in 3. The fields stand in column 1 with their error
    // labels beside them in column 2.
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), dialog->createAccountLabel);
    QCOMPARE(grid->itemAtPosition(0, 2)->widget(), dialog->createAccountButton);
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), dialog->userNameEdit);
    QCOMPARE(grid->itemAtPosition(2, 2)->widget(), dialog->passwordErrorLabel);
    QCOMPARE(grid->itemAtPosition(3, 1)->widget(), dialog->confirmationEdit);
}

void TestLoginWidget::userNameCorrected_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<QString>("error");
    // Leading spaces vanish, while a run of trailing spaces becomes a single underscore, so one
    // space or two on each side both give Anna_. Every word gets a capital, as in John_Smith.
    QTest::newRow("one space each side") << " anna " << "Anna_" << QString();
    QTest::newRow("two spaces each side") << "  anna  " << "Anna_" << QString();
    QTest::newRow("two words") << "john smith" << "John_Smith" << QString();
    QTest::newRow("already canonical") << "Bob" << "Bob" << QString();
    // Nothing typed, only spaces and no letter at all end the same way: the field is emptied and
    // the same error is shown.
    QTest::newRow("empty") << QString() << QString() << "At least 1 character needed.";
    QTest::newRow("only spaces") << "   " << QString() << "At least 1 character needed.";
    QTest::newRow("no letter") << "42" << QString() << "At least 1 character needed.";
}

void TestLoginWidget::userNameCorrected()
{
    QFETCH(QString, typed);
    QFETCH(QString, corrected);
    QFETCH(QString, error);
    typeText(dialog->userNameEdit, typed);
    QTest::keyClick(dialog->userNameEdit, Qt::Key_Return);
    QCOMPARE(dialog->userNameEdit->text(), corrected);
    QCOMPARE(dialog->userNameErrorLabel->text(), error);
    // A good name moves the focus on to the password, and a bad one keeps it for another try. The
    // cast gives both branches of the conditional one type.
    QCOMPARE(dialog->focusWidget(), error.isEmpty() ? static_cast<QWidget *>(dialog->passwordEdit)
                                                    : dialog->userNameEdit);
    // Return in the name field never sends a request, even when the name is good.
    QCOMPARE(requests->count(), 0);
}

void TestLoginWidget::passwordChecks_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    QTest::newRow("five characters") << "abcde" << "At least 6 characters needed.";
    // Length is checked before spaces. This row breaks both rules with its four characters and
    // reports only the length, while abc def, with seven, gets as far as the space check.
    QTest::newRow("short with space") << "ab c" << "At least 6 characters needed.";
    QTest::newRow("seven with space") << "abc def" << "Spaces are forbidden.";
    QTest::newRow("trailing space") << "abcdef " << "Spaces are forbidden.";
    QTest::newRow("six characters") << "abcdef" << QString();
}

void TestLoginWidget::passwordChecks()
{
    QFETCH(QString, password);
    QFETCH(QString, error);
    fill("Anna", password);
    // Planted so that the accepted row proves that the check clears an older error, and the
    // refused rows that it replaces one.
    dialog->passwordErrorLabel->setText("stale");
    QTest::keyClick(dialog->passwordEdit, Qt::Key_Return);
    QCOMPARE(dialog->passwordErrorLabel->text(), error);
    // In login mode Return in the password field submits the form, so a good password sends a
    // request at once.
    QCOMPARE(requests->count(), error.isEmpty() ? 1 : 0);
    if (!error.isEmpty())
        QVERIFY(dialog->passwordEdit->hasFocus());
}

void TestLoginWidget::creationMode()
{
    // Goes through the button itself; the other creation tests call createAccountDialog()
    // directly.
    QTest::mouseClick(dialog->createAccountButton, Qt::LeftButton);
    QVERIFY(dialog->isCreationMode());
    QCOMPARE(dialog->windowTitle(), QString("Account creation"));
    QCOMPARE(dialog->loginButton->text(), QString("Create"));
    QVERIFY(dialog->confirmationLabel->isVisible());
    QVERIFY(dialog->confirmationEdit->isVisible());
    QCOMPARE(dialog->confirmationLabel->text(), QString("Confirm Password:"));
    QVERIFY(!dialog->createAccountLabel->isVisible());
    QVERIFY(!dialog->createAccountButton->isVisible());
    // Clicking the button took the focus away; the switch gives it back to the first field to fill
    // in.
    QVERIFY(dialog->userNameEdit->hasFocus());
}

void TestLoginWidget::returnInPasswordPerMode_data()
{
    QTest::addColumn<bool>("creation");
    QTest::newRow("login mode submits") << false;
    QTest::newRow("creation mode moves on") << true;
}

// Return in the password field sends the request in login mode, but in creation mode it only moves
// to the confirmation, and Return there sends it.
void TestLoginWidget::returnInPasswordPerMode()
{
    QFETCH(bool, creation);
    if (creation)
        dialog->createAccountDialog();
    fill("Anna", "secret1");
    QTest::keyClick(dialog->passwordEdit, Qt::Key_Return);
    if (!creation) {
        QCOMPARE(requests->count(), 1);
        QCOMPARE(sentRequest().type, qint16(Message::authenticateUser));
        return;
    }
    QCOMPARE(requests->count(), 0);
    QVERIFY(dialog->confirmationEdit->hasFocus());
    // The confirmation is still empty and so differs from the password, but it must not be called
    // a mismatch before the user has typed it.
    QVERIFY(dialog->confirmationErrorLabel->text().isEmpty());
    typeText(dialog->confirmationEdit, "secret1");
    QTest::keyClick(dialog->confirmationEdit, Qt::Key_Return);
    QCOMPARE(requests->count(), 1);
    QCOMPARE(sentRequest().type, qint16(Message::createUser));
}

void TestLoginWidget::confirmationMismatch()
{
    dialog->createAccountDialog();
    fill("Anna", "secret1", "secret2");
    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    QCOMPARE(requests->count(), 0);
    QCOMPARE(dialog->confirmationErrorLabel->text(),
             QString("Confirmation doesn't match\nwith the password."));
    QVERIFY(dialog->confirmationEdit->hasFocus());

    // Only the confirmation is typed again, so the request goes out only if the name and the
    // password survived the refusal.
    dialog->confirmationEdit->clear();
    typeText(dialog->confirmationEdit, "secret1");
    QTest::keyClick(dialog->confirmationEdit, Qt::Key_Return);
    QCOMPARE(requests->count(), 1);
    QVERIFY(dialog->confirmationErrorLabel->text().isEmpty());
}

void TestLoginWidget::buttonChecksInOrder_data()
{
    QTest::addColumn<bool>("creation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("focus");  // empty: the request is sent
    // The focus column names the first field that fails. Here both the name and the password are
    // empty, and the name wins.
    QTest::newRow("login, nothing typed") << false << "" << "" << "" << "name";
    QTest::newRow("login, no name") << false << "" << "secret1" << "" << "name";
    QTest::newRow("login, short password") << false << "anna" << "abc" << "" << "password";
    QTest::newRow("login, complete") << false << "anna" << "secret1" << "" << "";
    // All three fields are wrong: no name, a password of three characters and a confirmation that
    // differs. Only the name may get the focus.
    QTest::newRow("create, no name") << true << "" << "abc" << "x" << "name";
    // The confirmation matches, so the length of the password is the only thing left to refuse.
    QTest::newRow("create, short password") << true << "anna" << "abc" << "abc" << "password";
    QTest::newRow("create, mismatch") << true << "anna" << "secret1" << "secret" << "confirmation";
    QTest::newRow("create, complete") << true << "anna" << "secret1" << "secret1" << "";
}

void TestLoginWidget::buttonChecksInOrder()
{
    QFETCH(bool, creation);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, focus);
    if (creation)
        dialog->createAccountDialog();
    fill(name, password, confirmation);
    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    if (focus.isEmpty()) {
        QCOMPARE(requests->count(), 1);
        // The name was typed as anna and Return was never pressed, so the button has to apply the
        // same correction as Return does.
        QCOMPARE(sentRequest().userName, QString("Anna"));
        QVERIFY(dialog->isRequestPending());
        QVERIFY(!dialog->loginButton->isEnabled());
    } else {
        // A refusal must leave the dialog ready for another try: nothing sent, nothing pending and
        // the button enabled.
        QCOMPARE(requests->count(), 0);
        QCOMPARE(dialog->focusWidget(), field(focus));
        QVERIFY(!dialog->isRequestPending());
        QVERIFY(dialog->loginButton->isEnabled());
    }
}

void TestLoginWidget::requestCarriesPasswordHash_data()
{
    QTest::addColumn<bool>("creation");
    QTest::addColumn<qint16>("type");
    QTest::newRow("login") << false << qint16(Message::authenticateUser);
    QTest::newRow("creation") << true << qint16(Message::createUser);
}

void TestLoginWidget::requestCarriesPasswordHash()
{
    QFETCH(bool, creation);
    QFETCH(qint16, type);
    // The literal is split because c is a hexadecimal digit: unsplit, the escape would run on into
    // cret1. The accented letter is one character in the QString but two bytes in UTF-8.
    const QString password = QString::fromUtf8("s\xc3\xa9""cret1");
    if (creation)
        dialog->createAccountDialog();
    fill("Anna", password, password);
    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    QCOMPARE(requests->count(), 1);
    const Message sent = sentRequest();
    QCOMPARE(sent.type, type);
    QCOMPARE(sent.status, qint16(Message::asked));
    QVERIFY(sent.hasUser);
    QCOMPARE(sent.userName, QString("Anna"));
    // The expected hash is taken over the UTF-8 bytes. In Latin-1 the accented letter would be one
    // byte and the hash would differ, a difference that a plain ASCII password could not show.
    QCOMPARE(sent.passwordHash,
             QString(QCryptographicHash::hash("s\xc3\xa9""cret1", QCryptographicHash::Sha1)
                         .toHex()));
    // The password must not travel in readable form in any of these strings. The search is for its
    // ASCII tail, which would be found however the accented letter had been encoded.
    for (const QString &text : {sent.comment, sent.fileName, sent.newFileName, sent.fileHash,
                                sent.fileContent, sent.userName, sent.passwordHash,
                                sent.localFileName})
        QVERIFY(!text.contains("cret1"));
}

void TestLoginWidget::promptUserName()
{
    dialog->promptUserName("Bob");
    QCOMPARE(dialog->userNameEdit->text(), QString("Bob"));
    QVERIFY(dialog->passwordEdit->hasFocus());
}

void TestLoginWidget::answers_data()
{
    QTest::addColumn<bool>("creation");
    QTest::addColumn<qint16>("type");
    QTest::addColumn<qint16>("status");
    // An accepted dialog closes, and an ignored answer leaves it waiting; otherwise the error
    // appears beside the named field.
    QTest::addColumn<QString>("errorField");  // "accepted", "ignored" or the label's field
    QTest::addColumn<QString>("error");
    QTest::newRow("authenticated") << false << qint16(Message::authenticateUser) << qint16(1)
                                   << "accepted" << QString();
    QTest::newRow("created") << true << qint16(Message::createUser) << qint16(1) << "accepted"
                             << QString();
    // The status is read together with the type: 3 means an existing name when creating an
    // account, but is ignored for an authentication, as a row below shows.
    QTest::newRow("already exists") << true << qint16(Message::createUser) << qint16(3)
                                    << "name" << "The user Anna already exists.";
    QTest::newRow("creation failed") << true << qint16(Message::createUser) << qint16(2)
                                     << "name" << "User creation failed for an unknown reason.";
    QTest::newRow("wrong password") << false << qint16(Message::authenticateUser) << qint16(2)
                                    << "password" << "Wrong password.";
    QTest::newRow("authentication status 3") << false << qint16(Message::authenticateUser)
                                             << qint16(3) << "ignored" << QString();
    // Type and status are those of a request, not of an answer, so the dialog must go on waiting.
    QTest::newRow("request echoed") << false << qint16(Message::authenticateUser) << qint16(0)
                                    << "ignored" << QString();
    QTest::newRow("file received") << false << qint16(Message::fileReceived) << qint16(0)
                                   << "ignored" << QString();
    // Status 1 is the number that means success for an account, so this row fails if the dialog
    // looks at the status without checking the type.
    QTest::newRow("rename done") << true << qint16(Message::renameFile) << qint16(1)
                                 << "ignored" << QString();
}

void TestLoginWidget::answers()
{
    QFETCH(bool, creation);
    QFETCH(qint16, type);
    QFETCH(qint16, status);
    QFETCH(QString, errorField);
    QFETCH(QString, error);
    if (creation)
        dialog->createAccountDialog();
    fill("Anna", "secret1", "secret1");
    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    QCOMPARE(requests->count(), 1);

    dialog->networkMessage(answer(type, status, "Anna"));
    if (errorField == "accepted") {
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The name, the password and the mode must stay readable after the dialog has closed, for
        // the code that opened it.
        QCOMPARE(dialog->userName(), QString("Anna"));
        QCOMPARE(dialog->password(), QString("secret1"));
        QCOMPARE(dialog->isCreationMode(), creation);
        return;
    }
    QVERIFY(dialog->isVisible());
    // An ignored answer must not end the wait: the request stays pending and the button disabled,
    // so the real answer can still come.
    if (errorField == "ignored") {
        QVERIFY(dialog->isRequestPending());
        QVERIFY(!dialog->loginButton->isEnabled());
        return;
    }
    QLabel *label = errorField == "name" ? dialog->userNameErrorLabel : dialog->passwordErrorLabel;
    QCOMPARE(label->text(), error);
    QVERIFY(!dialog->isRequestPending());
    QVERIFY(dialog->loginButton->isEnabled());
    QCOMPARE(dialog->userNameEdit->text(), QString("Anna"));
    QCOMPARE(dialog->passwordEdit->text(), QString("secret1"));
    // After an error the same input can be sent again without retyping, which gives a second
    // request.
    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    QCOMPARE(requests->count(), 2);
}

void TestLoginWidget::repeatedRequestSendsOne_data()
{
    QTest::addColumn<bool>("creation");
    QTest::newRow("login") << false;
    QTest::newRow("creation") << true;
}

void TestLoginWidget::repeatedRequestSendsOne()
{
    QFETCH(bool, creation);
    if (creation)
        dialog->createAccountDialog();
    fill("Anna", "secret1", "secret1");
    // The double click already holds more than one press, and the click and the Return after it
    // try again while the first request is still unanswered.
    QTest::mouseDClick(dialog->loginButton, Qt::LeftButton);
    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    QTest::keyClick(creation ? dialog->confirmationEdit : dialog->passwordEdit, Qt::Key_Return);
    // A direct call gets past the disabled button, so disabling it is not enough: the method
    // itself has to refuse while a request is pending.
    dialog->completeValidation();
    QCOMPARE(requests->count(), 1);
}

void TestLoginWidget::errorTextKeepsFieldWidths_data()
{
    QTest::addColumn<bool>("creation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<qint16>("answerStatus");  // 0: the dialog refuses before sending
    QTest::newRow("empty name") << false << "" << "secret1" << "" << qint16(0);
    QTest::newRow("short password") << false << "Anna" << "abc" << "" << qint16(0);
    QTest::newRow("wrong password") << false << "Anna" << "secret1" << "" << qint16(2);
    QTest::newRow("confirmation mismatch") << true << "Anna" << "secret1" << "secret2" << qint16(0);
    // The error for an existing account quotes the name, so a long name makes for a wide label.
    QTest::newRow("name exists") << true << "Annabel_Longname" << "secret1" << "secret1"
                                 << qint16(3);
}

// An error text beside a field must make the dialog wider, not squeeze the fields.
void TestLoginWidget::errorTextKeepsFieldWidths()
{
    QFETCH(bool, creation);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(qint16, answerStatus);
    if (creation)
        dialog->createAccountDialog();
    // Switching to creation mode shows more widgets, and the layout catches up only through a
    // posted event. Delivering it now makes the widths below the settled ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<QLineEdit *> fields = {dialog->userNameEdit, dialog->passwordEdit,
                                       dialog->confirmationEdit};
    // Holds the widths before any error, in the order of fields. The hidden confirmation of login
    // mode is recorded too, and skipped when the widths are compared.
    QList<int> widths;
    for (QLineEdit *field : fields)
        widths << field->width();
    // Fifteen x's: a line edit asks for seventeen (and its margins), in any font.
    const int sensibleWidth = dialog->userNameEdit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 15;
    // Guards the starting point: if the fields were squeezed from the outset, comparing them with
    // themselves later would prove nothing. With an x of 7 pixels, the least width is 105.
    QVERIFY(widths.first() >= sensibleWidth);

    fill(name, password, confirmation);
    QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    // These rows pass the dialog's own checks, so their error comes from an answer, which needs a
    // request to have been sent first.
    if (answerStatus != 0) {
        QCOMPARE(requests->count(), 1);
        dialog->networkMessage(answer(creation ? Message::createUser : Message::authenticateUser,
                                      answerStatus, name));
    }
    const QList<QLabel *> errors = {dialog->userNameErrorLabel, dialog->passwordErrorLabel,
                                    dialog->confirmationErrorLabel};
    // Makes sure that an error is really on show; without one the widths would stay the same and
    // the test would pass for nothing.
    QVERIFY(std::any_of(errors.begin(), errors.end(),
                        [](QLabel *label) { return !label->text().isEmpty(); }));
    // A new label text only posts a layout request, so it has to be delivered before the widths
    // are read again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i)->isVisible())
            QVERIFY2(fields.at(i)->width() >= widths.at(i),
                     qPrintable(QString("field %1: %2 px, was %3 px")
                                    .arg(i).arg(fields.at(i)->width()).arg(widths.at(i))));
    }
    // The errors must be readable in full as well: keeping the fields wide by cutting off the
    // labels would fail here.
    for (QLabel *label : errors)
        QVERIFY(label->width() >= label->sizeHint().width());
}

void TestLoginWidget::cancelRejects()
{
    // The input is complete and valid, so a Cancel that ran the checks and submitted would show up
    // as a request.
    fill("Anna", "secret1");
    // The button is looked up by its caption among the dialog's children, and the pointer stays
    // null if none matches, hence the check before the click.
    QPushButton *cancel = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == "Cancel")
            cancel = button;
    }
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(requests->count(), 0);
}

QTEST_MAIN(TestLoginWidget)
#include "tst_loginwidget.moc"
