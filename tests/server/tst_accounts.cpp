// What a real server keeps of its accounts across a crash: a level change is stored
// before it is acknowledged, and a login with a hash of the older form stores the
// account anew in the slow form. Each server is killed (SIGKILL) and a new one started
// on the same HOME.

#include "serverprocess.h"

#include "store/localstore.h"
#include "store/usertable.h"
#include "temporaryhome.h"

#include <QtTest>

#include <memory>

namespace {

const QString adminPassword = QStringLiteral("admin secret");
const QString annaPassword = QStringLiteral("anna secret");

Message asUser(Message message, const QString &user, const QString &password)
{
    message.setUser(user, password);
    return message;
}

Message commit(const QString &fileName, const QString &content)
{
    Message message(Message::fileData);
    message.fileName = fileName;
    message.comment = QStringLiteral("test commit");
    message.fileContent = content;
    return message;
}

Message accountRequest(qint16 type, const QString &user, const QString &password)
{
    Message message(type);
    message.setUser(user, password);
    return message;
}

QString sha1(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

class TestAccounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void banSurvivesRestart_data();
    void banSurvivesRestart();
    void olderHashUpgradedAtLogin();

private:
    bool startServer();
    Message ask(const Message &message);
    QString fetched(const QString &name);
    QString userFilePath() const;
    QByteArray userFileBytes() const;

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<QTemporaryDir> serverHome;
    std::unique_ptr<ServerProcess> server;
};

void TestAccounts::init()
{
    home = std::make_unique<TemporaryHome>();
    serverHome = std::make_unique<QTemporaryDir>();
    QVERIFY(serverHome->isValid());
}

void TestAccounts::cleanup()
{
    server.reset();
    serverHome.reset();
    home.reset();
}

// Kills the server running now, if any, and starts another on the same data.
bool TestAccounts::startServer()
{
    server.reset();
    server = std::make_unique<ServerProcess>(QStringLiteral("-s"), serverHome->path());
    return server->start();
}

Message TestAccounts::ask(const Message &message)
{
    FrameClient client;
    if (!client.connectTo(server->port()))
        return Message(-1);
    return client.ask(message);
}

QString TestAccounts::fetched(const QString &name)
{
    Message request(Message::askFile);
    request.fileName = name;
    const Message answer = ask(request);
    if (answer.type != Message::fileData)
        return QStringLiteral("<not found>");
    return answer.fileContent.isEmpty() ? QString::fromUtf8(answer.fileBytes) : answer.fileContent;
}

QString TestAccounts::userFilePath() const
{
    const LocalStore files(serverHome->path() + QStringLiteral("/tavikServerData"),
                           StoreRole::Server);
    return files.localPath(userFilePage, CreatePath);
}

QByteArray TestAccounts::userFileBytes() const
{
    QFile file(userFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestAccounts::banSurvivesRestart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("level");
    QTest::newRow("name not yet registered") << "Mallory" << "-1";
    QTest::newRow("address") << "10.0.0.9" << "-2";
}

// The ban is the last thing the server is asked before it dies.
void TestAccounts::banSurvivesRestart()
{
    QFETCH(QString, name);
    QFETCH(QString, level);
    QVERIFY2(startServer(), qPrintable(server->output()));
    QCOMPARE(ask(accountRequest(Message::createUser, "Admin", adminPassword)).status,
             qint16(Message::done));
    const QString rightsPage = "value/user/" + name + "/rights";

    QCOMPARE(ask(asUser(commit(rightsPage, level), "Admin", adminPassword)).type,
             qint16(Message::fileReceived));
    QCOMPARE(fetched(rightsPage), level);

    QVERIFY2(startServer(), qPrintable(server->output()));
    QCOMPARE(fetched(rightsPage), level);
    QCOMPARE(fetched("value/user/Admin/rights"), QString("5"));
    if (name == QLatin1String("Mallory")) {
        QCOMPARE(ask(accountRequest(Message::createUser, name, annaPassword)).status,
                 qint16(Message::alreadyExists));
    }
}

// An account stored in the older form by an earlier version logs in, and from then on
// the file holds it in the slow form, which the next server accepts.
void TestAccounts::olderHashUpgradedAtLogin()
{
    const QString passwordHash = sha1(annaPassword);
    const QString olderForm =
        sha1(defaultPasswordPrefix + passwordHash + sha1(passwordHash + "Anna" + defaultPasswordSalt));
    const QByteArray olderFile = "[Tavik User File]\n0\nAnna " + olderForm.toUtf8() + " 3\n";
    QFile file(userFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(olderFile), olderFile.size());
    file.close();
    QVERIFY2(startServer(), qPrintable(server->output()));

    QCOMPARE(ask(accountRequest(Message::authenticateUser, "Anna", "wrong")).status,
             qint16(Message::failed));
    QCOMPARE(userFileBytes(), olderFile);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(ask(accountRequest(Message::authenticateUser, "Anna", annaPassword)).status,
             qint16(Message::done));
    qInfo("A login that stores the slow hash took %lld ms", timer.elapsed());

    // The new form is appended; as the last line of the name it is the one read.
    const QByteArray upgradedFile = userFileBytes();
    QVERIFY(upgradedFile.startsWith(olderFile));
    QCOMPARE(upgradedFile.count('\n'), olderFile.count('\n') + 1);
    const QList<QByteArray> fields = upgradedFile.split('\n').value(3).split(' ');
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0), QByteArray("Anna"));
    QVERIFY2(fields.at(1).startsWith("pbkdf2-sha256$20000$"), fields.at(1).constData());
    QCOMPARE(fields.at(2), QByteArray("3"));

    QVERIFY2(startServer(), qPrintable(server->output()));
    QCOMPARE(ask(asUser(commit("user/Anna", "I am Anna.\n"), "Anna", annaPassword)).type,
             qint16(Message::fileReceived));
    QCOMPARE(ask(accountRequest(Message::authenticateUser, "Anna", "wrong")).status,
             qint16(Message::failed));
    QCOMPARE(fetched("value/user/Anna/rights"), QString("3"));
}

QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
