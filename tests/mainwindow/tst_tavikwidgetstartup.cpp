/*
 * Starts the client window under different environments, settings and locales, and checks what it
 * fetches, shows and remembers. One server, seeded in initTestCase with users, language names and
 * home pages, serves all the tests. Each test builds its own WindowSession and prepares the
 * settings file, the locale or the answer to a login dialog before it calls start(), since the
 * start already depends on them. Settings that must outlive a session are copied into the next one
 * by hand.
 */
#include "browser/browserwidget.h"
#include "client/clientobject.h"
#include "client/loginwidget.h"
#include "game/gamewidget.h"
#include "mainwindow/tavikwidget.h"
#include "store/localstore.h"
#include "testfiles.h"
#include "windowfixture.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTextBrowser>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace WindowFixture;

// The client's start: the settings file, the default server, the files fetched before
// anything is shown, the translation, the remembered user and the home page, against a
// real server process.
class TestTavikWidgetStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void defaultServerComesFromEnvironmentThenSettings();
    void englishStartFetchesLanguageNamesOnly();
    void frenchStartInstallsTranslation();
    void startGoesOnWithoutServer();
    void settingsRememberUserAndGeometry();
    void cancelledRememberedLoginForgetsUser();

private:
    // Used both to seed the server and to look into the cache, so the two cannot drift apart.
    static QString frenchTranslationPage() { return QStringLiteral("lang/tavik0.3_fr.qm"); }
    static void writeSettingsFile(const QString &userName);

    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ServerSeeder> seeder;
    // Stays false when no translation could be read; the French test then skips itself.
    bool hasFrenchTranslation = false;
};

void TestTavikWidgetStartup::initTestCase()
{
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    seeder = std::make_unique<ServerSeeder>(server->port());
    QVERIFY(seeder->createUser("Admin", "adminsecret"));
    // The login dialogs below type this password again, so it has to be the same in each place.
    QVERIFY(seeder->createUser("Anna", "annasecret"));
    QVERIFY(seeder->commit("lang/languageNames", languageNamesFile()));
    QVERIFY(seeder->commit("en/Homepage", "Welcome to the test server.\n"));
    QVERIFY(seeder->commit("fr/Accueil", "Bienvenue sur le serveur de test.\n"));
    // An empty read counts as no translation: the page is not committed and only the French test
    // is skipped.
    const QByteArray translation = readWholeFile(QStringLiteral(TAVIK_FRENCH_TRANSLATION));
    hasFrenchTranslation = !translation.isEmpty();
    if (hasFrenchTranslation)
        QVERIFY(seeder->commit(frenchTranslationPage(), translation));
}

void TestTavikWidgetStartup::init()
{
    // The language of the start follows the default locale, so each test begins from a known one
    // whatever the machine is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestTavikWidgetStartup::cleanup()
{
    // Runs after a failed test too, so the French locale never leaks out of the test that sets it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestTavikWidgetStartup::writeSettingsFile(const QString &userName)
{
    // The path lies in the user's home, so the session has to exist before this is called. The
    // QSettings object writes the file at the latest when it is destroyed, so the value is on disk
    // once the function returns.
    QSettings settings(TavikWidget::settingsFilePath(), QSettings::IniFormat);
    settings.setValue("userName", userName);
}

// Checks the order of precedence: the TAVIK_SERVER variable, then the defaultServer setting, then
// localhost. No window is started, as the functions under test are static.
void TestTavikWidgetStartup::defaultServerComesFromEnvironmentThenSettings()
{
    WindowSession session(server->port());
    // In the user's home, not in the folder the client was started from.
    QCOMPARE(TavikWidget::settingsFilePath(), QDir::home().absoluteFilePath(".tavikData/tavikSettings.ini"));
    QVERIFY(!TavikWidget::settingsFilePath().startsWith(session.workingDirectory()));
    // The session's server name is found through TAVIK_SERVER; the answer changes as soon as the
    // variable is removed below.
    QCOMPARE(TavikWidget::defaultServerHost(), session.serverName());

    qunsetenv("TAVIK_SERVER");
    // With neither the variable nor the setting present, the fallback is the local machine,
    // without a port.
    QCOMPARE(TavikWidget::defaultServerHost(), QString("localhost"));
    {
        // The inner block ends the object's life, which writes the setting to the file before
        // defaultServerHost() looks for it.
        QSettings settings(TavikWidget::settingsFilePath(), QSettings::IniFormat);
        settings.setValue("defaultServer", "example.org:9000");
    }
    QCOMPARE(TavikWidget::defaultServerHost(), QString("example.org:9000"));
    qputenv("TAVIK_SERVER", session.serverName().toLatin1());
    // The setting is still in the file here, so this shows that the variable wins over it.
    QCOMPARE(TavikWidget::defaultServerHost(), session.serverName());

    QCOMPARE(TavikWidget::serverName(QUrl("tvk://127.0.0.1:8123/en/Homepage")), QString("127.0.0.1:8123"));
    QCOMPARE(TavikWidget::serverName(QUrl("tvk://localhost/en/Homepage")), QString("localhost"));
}

void TestTavikWidgetStartup::englishStartFetchesLanguageNamesOnly()
{
    WindowSession session(server->port());
    TavikWidget *window = session.start();
    QCOMPARE(window->windowTitle(), QString("Tavik 0.3"));
    // 700 wide unless the page view needs more.
    QCOMPARE(window->size(), QSize(qMax(700, window->minimumSizeHint().width()), 650));
    QVERIFY(waitForPage(window, "en/Homepage"));

    QCOMPARE(window->pageCache().currentServerHost(), session.serverName());
    QVERIFY(window->pageCache().hasLocalCopy("lang/languageNames"));
    // An English start needs no translation: neither the page nor a translator may be there.
    QVERIFY(!window->pageCache().hasLocalCopy(frenchTranslationPage()));
    QVERIFY(!window->getTranslator());
    // The keys are compared as an ordered list, so a language added to languageNamesFile() has to
    // be added here as well.
    QCOMPARE(window->findChild<BrowserWidget *>("browser")->languageNames.keys(), QStringList({"en", "fr"}));
    QCOMPARE(window->findChild<BrowserWidget *>("browser")->languageNames.value("fr").trimmed(),
             QString("Français"));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->toPlainText().contains(
        "Welcome to the test server."));
    QCOMPARE(window->findChild<QLineEdit *>("addressBar")->text(), session.address("en/Homepage"));
    // The language names were fetched earlier but are no step of the history. With one entry there
    // is nowhere to go, so both the back and forward buttons are disabled.
    QCOMPARE(window->getHistory(), QList<QUrl>({QUrl(session.address("en/Homepage"))}));
    QVERIFY(!window->findChild<QPushButton *>("backButton")->isEnabled());
    QVERIFY(!window->findChild<QPushButton *>("forwardButton")->isEnabled());
    QVERIFY(!window->findChild<QPushButton *>("saveButton")->isEnabled());
    // The page exists and can be edited; startGoesOnWithoutServer checks the opposite case.
    QVERIFY(window->findChild<QPushButton *>("editButton")->isEnabled());
    QVERIFY(window->findChild<GameWidget *>("gameWidget")->isHidden());
    QCOMPARE(window->findChild<QAction *>("loginAction")->text(), QString("Login..."));
    QCOMPARE(window->findChild<QPushButton *>("refreshButton")->toolTip(), QString("Refresh"));
    QCOMPARE(window->findChild<QPushButton *>("toolButton")->toolTip(), QString("Tool functions"));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("userButton")->icon(), ":/images/anonymous-user.png"));
    // Without a user there is no personal page to open.
    QVERIFY(!window->findChild<QAction *>("personalPageAction")->isEnabled());
}

void TestTavikWidgetStartup::frenchStartInstallsTranslation()
{
    if (!hasFrenchTranslation)
        QSKIP("The French translation was not compiled (no lrelease).");
    // Has to come before start(), which chooses the translation by the default locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    WindowSession session(server->port());
    TavikWidget *window = session.start();
    // The label is still English when start() returns, as the translation has not arrived yet; it
    // changes during the wait below.
    QCOMPARE(window->findChild<QAction *>("loginAction")->text(), QString("Login..."));
    // The translation points the start at the French home page.
    QVERIFY(waitForPage(window, "fr/Accueil"));

    QVERIFY(window->pageCache().hasLocalCopy(frenchTranslationPage()));
    QVERIFY(window->pageCache().hasLocalCopy("lang/languageNames"));
    QVERIFY(window->getTranslator());
    // A translator may exist without holding anything, so its content is checked as well as its
    // presence.
    QVERIFY(!window->getTranslator()->isEmpty());
    QCOMPARE(window->findChild<QAction *>("loginAction")->text(), QString("Connexion..."));
    QCOMPARE(window->findChild<QAction *>("uploadAction")->text(), QString("Envoyer un fichier..."));
    QCOMPARE(window->findChild<QPushButton *>("editButton")->toolTip(), QString("Passer en mode édition"));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->toPlainText().contains(
        "Bienvenue sur le serveur de test."));

    // The translation belongs to the window and leaves the application with it.
    session.destroyWindow();
    // translate() gives back the source text when no installed translator knows it, so an English
    // result shows that the French one is gone.
    QCOMPARE(QCoreApplication::translate("TavikWidget", "Login..."), QString("Login..."));
}

void TestTavikWidgetStartup::startGoesOnWithoutServer()
{
    // Listening without naming a port makes the system pick a free one. Once it is closed again
    // nothing answers there, so a connection is refused at once and does not run into a timeout.
    QTcpServer unused;
    QVERIFY(unused.listen(QHostAddress::LocalHost));
    const quint16 closedPort = unused.serverPort();
    unused.close();

    WindowSession session(closedPort);
    TavikWidget *window = session.start();
    // The start still ends at the home page's address; the view then shows the error in place of
    // the page.
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(!window->findChild<BrowserWidget *>("browser")->pageExists);
    QVERIFY(window->findChild<BrowserWidget *>("browser")->viewer->toPlainText().contains(
        "refused the connection"));
    // A page that could not be read is not offered for editing.
    QVERIFY(!window->findChild<QPushButton *>("editButton")->isEnabled());
    QCOMPARE(window->findChild<QAction *>("loginAction")->text(), QString("Login..."));
    QVERIFY(window->findChild<BrowserWidget *>("browser")->languageNames.isEmpty());
}

void TestTavikWidgetStartup::settingsRememberUserAndGeometry()
{
    // Carries the settings of the first session over to the second, beyond the block that ends the
    // first.
    QString savedSettings;
    {
        WindowSession first(server->port());
        TavikWidget *window = first.start();
        QVERIFY(waitForPage(window, "en/Homepage"));
        bool answered = false;
        // Registered before the action is triggered, because the modal dialog holds up trigger()
        // until it is closed.
        answerNextModal<LoginWidget>(
            [](LoginWidget *dialog) {
                dialog->userNameEdit->setText("Anna");
                dialog->passwordEdit->setText("annasecret");
                dialog->loginButton->click();
            },
            &answered);
        window->findChild<QAction *>("loginAction")->trigger();
        // Needs no wait: the dialog has been answered and closed by the time trigger() returns.
        QVERIFY(answered);
        QVERIFY(window->isLoggedIn());
        window->resize(720, 540);
        // The window system may apply a resize later, so the new size is awaited before the window
        // is closed and its geometry saved.
        QVERIFY(QTest::qWaitFor([window] { return window->size() == QSize(720, 540); }, 5000));
        window->close();
        // Read after close(), which saves the settings, and before the block ends and takes the
        // session with it.
        savedSettings = readWholeFile(TavikWidget::settingsFilePath());
        QSettings settings(TavikWidget::settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.value("userName").toString(), QString("Anna"));
        QVERIFY(!settings.value("windowGeometry").toByteArray().isEmpty());
    }

    WindowSession second(server->port());
    // Must stand between the making of the second session and its start(): the file belongs in
    // that session's home and is read as the window starts.
    QVERIFY(writeWholeFile(TavikWidget::settingsFilePath(), savedSettings.toUtf8()));
    bool answered = false;
    QString prefilled;
    // This time nobody triggers the action: the remembered name makes the start open the dialog by
    // itself, so the answer has to be ready before start().
    answerNextModal<LoginWidget>(
        [&prefilled](LoginWidget *dialog) {
            prefilled = dialog->userNameEdit->text();
            dialog->passwordEdit->setText("annasecret");
            dialog->loginButton->click();
        },
        &answered);
    TavikWidget *window = second.start();
    // The saved geometry replaces the default size, whose height would be 650.
    QCOMPARE(window->size(), QSize(720, 540));
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(answered);
    // Only the name is filled in beforehand; the handler types the password again.
    QCOMPARE(prefilled, QString("Anna"));
    QVERIFY(window->isLoggedIn());
    QCOMPARE(window->getUserName(), QString("Anna"));
    QCOMPARE(window->windowTitle(), QString("Tavik 0.3  -  Logged as user: Anna"));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("userButton")->icon(), ":/images/identified-user.png"));
    QCOMPARE(window->findChild<QAction *>("loginAction")->text(), QString("Logout"));
    QVERIFY(window->findChild<QAction *>("personalPageAction")->isEnabled());

    // The same action logs out while a user is set. It opens no dialog, so the window's state can
    // be checked at once.
    window->findChild<QAction *>("loginAction")->trigger();
    QVERIFY(!window->isLoggedIn());
    QVERIFY(window->getUserName().isEmpty());
    QCOMPARE(window->windowTitle(), QString("Tavik 0.3"));
    QVERIFY(sameIcon(window->findChild<QPushButton *>("userButton")->icon(), ":/images/anonymous-user.png"));
    QCOMPARE(window->findChild<QAction *>("loginAction")->text(), QString("Login..."));
    QVERIFY(!window->findChild<QAction *>("personalPageAction")->isEnabled());
    // The client object must forget the user too, not just the window's labels.
    QVERIFY(!window->findChild<ClientObject *>("clientObject")->isUserSet());
}

void TestTavikWidgetStartup::cancelledRememberedLoginForgetsUser()
{
    WindowSession session(server->port());
    // A remembered name alone is enough to make the start ask for a login.
    writeSettingsFile("Anna");
    bool answered = false;
    // Closes the dialog without a login, as cancelling it does.
    answerNextModal<LoginWidget>([](LoginWidget *dialog) { dialog->reject(); }, &answered);
    TavikWidget *window = session.start();
    // Giving up the login does not stop the start, which still reaches the home page.
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(answered);
    QVERIFY(!window->isLoggedIn());
    QVERIFY(window->getUserName().isEmpty());
    window->close();
    QSettings settings(TavikWidget::settingsFilePath(), QSettings::IniFormat);
    // A missing key and an empty value both read as an empty string, so either one counts as
    // forgotten.
    QCOMPARE(settings.value("userName").toString(), QString());
}

// The tests create widgets, so the main() generated here has to bring a full application object.
QTEST_MAIN(TestTavikWidgetStartup)
#include "tst_tavikwidgetstartup.moc"
