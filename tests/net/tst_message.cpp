#include "net/message.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"
#include "temporaryhome.h"
#include "testfiles.h"
#include "wirebytes.h"

#include <QBuffer>
#include <QDir>
#include <QtTest>

#include <memory>

namespace {

const QString annaPassword = QStringLiteral("secret");
const QString bobPassword = QStringLiteral("hunter2");

const QString anonymousSender = QStringLiteral("127.0.0.1");

// Reads one message from exactly these bytes, as a connection does with a frame body;
// the connection names an anonymous sender by its address.
Message parsed(QByteArray bytes, const QString &sender = QString(),
               QDataStream::Status *status = nullptr, bool *atEnd = nullptr)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_0);
    Message message;
    message.userName = sender;
    in >> message;
    if (status)
        *status = in.status();
    if (atEnd)
        *atEnd = buffer.atEnd();
    return message;
}

Message withUser(Message message, const QString &user, const QString &password)
{
    message.setUser(user, password);
    return message;
}

Message fileNameMessage(qint16 type, const QString &fileName, qint16 status = Message::asked)
{
    Message message(type);
    message.status = status;
    message.fileName = fileName;
    return message;
}

Message commit(const QString &fileName, const QString &content, const QString &fileHash = QString(),
               const QString &comment = QStringLiteral("a change"))
{
    Message message(Message::fileData);
    message.fileName = fileName;
    message.fileContent = content;
    message.fileHash = fileHash;
    message.comment = comment;
    return message;
}

// Entries after the three header lines of a revision file.
QList<QByteArray> logEntries(const QString &name)
{
    QList<QByteArray> lines = readWholeFile(localPath(logName(name), PathOnly)).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.mid(3);
}

void compareString(const QString &actual, const QString &expected, const char *field)
{
    QVERIFY2(actual == expected && actual.isNull() == expected.isNull(),
             qPrintable(QStringLiteral("%1: got %2\"%3\", expected %4\"%5\"")
                            .arg(QLatin1String(field), actual.isNull() ? "null " : "", actual,
                                 expected.isNull() ? "null " : "", expected)));
}

void compareStringList(const QStringList &actual, const QStringList &expected, const char *field)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        compareString(actual.at(i), expected.at(i), field);
        if (QTest::currentTestFailed())
            return;
    }
}

// Compares every field that can travel, telling null and empty strings apart.
void compareTravelling(const Message &actual, const Message &expected)
{
    QCOMPARE(actual.hasUser, expected.hasUser);
    QCOMPARE(actual.type, expected.type);
    QCOMPARE(actual.status, expected.status);
    QCOMPARE(actual.revision, expected.revision);
    const std::pair<const char *, std::pair<QString, QString>> strings[] = {
        {"userName", {actual.userName, expected.userName}},
        {"passwordHash", {actual.passwordHash, expected.passwordHash}},
        {"comment", {actual.comment, expected.comment}},
        {"fileName", {actual.fileName, expected.fileName}},
        {"newFileName", {actual.newFileName, expected.newFileName}},
        {"fileHash", {actual.fileHash, expected.fileHash}},
        {"fileContent", {actual.fileContent, expected.fileContent}},
    };
    for (const auto &field : strings) {
        compareString(field.second.first, field.second.second, field.first);
        if (QTest::currentTestFailed())
            return;
    }
    compareStringList(actual.fileNames, expected.fileNames, "fileNames");
    compareStringList(actual.fileHashes, expected.fileHashes, "fileHashes");
}

} // namespace

class TestMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void setUserSendsPasswordHash();
    void setFileHashUsesStoredCopy();
    void statusText_data();
    void statusText();

    void wireLayout_data();
    void wireLayout();
    void roundTrip_data();
    void roundTrip();
    void handMadeBytes_data();
    void handMadeBytes();
    void pageRequestsKnowTheirLocalFile_data();
    void pageRequestsKnowTheirLocalFile();
    void userCheck_data();
    void userCheck();

    void outgoingContent_data();
    void outgoingContent();
    void commitWithoutHashIsStored();
    void commitOnCurrentCopyReplacesIt();
    void forbiddenCommitStoresNothing_data();
    void forbiddenCommitStoresNothing();
    void commitOnCreationTemplate_data();
    void commitOnCreationTemplate();
    void emptyContentStoresEmptyFile();
    void unwritableTargetFails();
    void truncatedCommitStoresNothing();
    void valuePageCommit_data();
    void valuePageCommit();
    void clientStoresAnswerInCache();

private:
    std::unique_ptr<TemporaryHome> home;
};

void TestMessage::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    initStore(StoreRole::Server);
    loadPasswordSettings();
    loadUserTable();
    QCOMPARE(createUserAccount(QStringLiteral("Anna"), sha1Hex(annaPassword)), int(AccountDone));
    QCOMPARE(createUserAccount(QStringLiteral("Bob"), sha1Hex(bobPassword)), int(AccountDone));
    QCOMPARE(userLevel(QStringLiteral("Anna")), 5);
    QCOMPARE(userLevel(QStringLiteral("Bob")), 1);
}

void TestMessage::cleanup()
{
    home.reset();
}

void TestMessage::setUserSendsPasswordHash()
{
    Message message(Message::askFile);
    message.setUser(QStringLiteral("Anna"), QStringLiteral("secret"));
    QVERIFY(message.hasUser);
    QCOMPARE(message.userName, QStringLiteral("Anna"));
    QCOMPARE(message.passwordHash, QStringLiteral("e5e9fa1ba31ecd1ae84f75caaa474f3a663f05f4"));

    // The hash is taken over the password's UTF-8 bytes.
    message.setUser(QStringLiteral("Anna"), QStringLiteral("\u00e9"));
    QCOMPARE(message.passwordHash, QStringLiteral("bf15be717ac1b080b4f1c456692825891ff5073d"));
}

void TestMessage::setFileHashUsesStoredCopy()
{
    Message message(Message::fileData);
    message.setFileHash(QStringLiteral("en/A"));
    QVERIFY(message.fileHash.isEmpty());

    QVERIFY(writeWholeFile(localPath(QStringLiteral("en/A"), CreatePath), "page text"));
    message.setFileHash(QStringLiteral("/en/A"));
    QCOMPARE(message.fileHash, sha1HexOfBytes("page text"));
}

void TestMessage::statusText_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QString>("text");

    Message oneName(Message::askFileHash);
    oneName.fileNames = QStringList{QStringLiteral("en/A")};
    QTest::newRow("hash of one name") << oneName << "Checking hash of en/A ...";
    oneName.status = Message::done;
    QTest::newRow("hash of one name, any status") << oneName << "Checking hash of en/A ...";
    QTest::newRow("hash of no name") << Message(Message::askFileHash) << "Checking hash of dependencies";
    Message twoNames(Message::askFileHash);
    twoNames.fileNames = QStringList{QStringLiteral("en/A"), QStringLiteral("en/B")};
    QTest::newRow("hash of two names") << twoNames << "Checking hash of dependencies";

    const struct
    {
        qint16 type;
        qint16 status;
        const char *text;
    } fileRows[] = {
        {Message::askFile, 0, "Downloading en/A ..."},
        {Message::askFile, 2, "Downloading en/A ..."},
        {Message::fileData, 0, "en/A downloaded."},
        {Message::fileData, 3, "en/A downloaded."},
        {Message::fileNotFound, 0, "en/A not found."},
        {Message::fileReceived, 1, "en/A received."},
        {Message::writingForbidden, 0, "en/A writing forbidden."},
        {Message::writingFailed, 0, "en/A writing failed."},
        {Message::deleteFile, 0, "Deleting en/A ..."},
        {Message::deleteFile, 1, "en/A deleted."},
        {Message::deleteFile, 2, "en/A delete failed."},
        {Message::deleteFile, 3, "en/A delete failed."},
        {Message::renameFile, 0, "Renaming en/A ..."},
        {Message::renameFile, 1, "en/A renamed."},
        {Message::renameFile, 2, "en/A rename failed."},
        {Message::renameFile, 3, "en/A rename failed."},
        {Message::revertFile, 0, "Reverting en/A ..."},
        {Message::revertFile, 1, "en/A reverted."},
        {Message::revertFile, 2, "en/A revert failed."},
        {Message::revertFile, 3, "en/A revert failed."},
    };
    for (const auto &row : fileRows) {
        Message message = fileNameMessage(row.type, QStringLiteral("en/A"), row.status);
        message.userName = QStringLiteral("Anna");
        message.comment = QStringLiteral("a comment");
        QTest::addRow("type %d status %d", row.type, row.status) << message << row.text;
    }

    // The request names its user, the answers carry the name in their comment.
    const struct
    {
        qint16 type;
        qint16 status;
        const char *text;
    } userRows[] = {
        {Message::createUser, 0, "Creating user Requester ..."},
        {Message::createUser, 1, "User Answered created."},
        {Message::createUser, 2, "User Answered creation failed."},
        {Message::createUser, 3, "User Answered already exists."},
        {Message::authenticateUser, 0, "Checking password of user Requester ..."},
        {Message::authenticateUser, 1, "User Answered authenticated."},
        {Message::authenticateUser, 2, "User Answered authentication failed."},
        {Message::authenticateUser, 3, "User Answered authentication failed."},
        {Message::connectionOpened, 0, "Checking password of user Requester ..."},
        {Message::fileHashList, 1, "User Answered authenticated."},
        {Message::unassignedType, 2, "User Answered authentication failed."},
        {99, 0, "Checking password of user Requester ..."},
    };
    for (const auto &row : userRows) {
        Message message = fileNameMessage(row.type, QStringLiteral("en/A"), row.status);
        message.userName = QStringLiteral("Requester");
        message.comment = QStringLiteral("Answered");
        QTest::addRow("type %d status %d", row.type, row.status) << message << row.text;
    }
}

void TestMessage::statusText()
{
    QFETCH(Message, message);
    QFETCH(QString, text);
    QCOMPARE(message.statusText(), text);
}

void TestMessage::wireLayout_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QByteArray>("bytes");

    const QString name = QStringLiteral("en/A");
    QTest::newRow("anonymous askFile")
        << fileNameMessage(Message::askFile, name)
        << QByteArray::fromHex("00" "0003" "0000" "00000008" "0065006e002f0041");

    Message withHeader = withUser(fileNameMessage(Message::askFile, name), "Anna", annaPassword);
    QTest::newRow("user header first")
        << withHeader
        << (WireBytes() << true << QString("Anna") << sha1Hex(annaPassword) << qint16(3)
                        << qint16(0) << name)
               .data();

    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{"/en/A", "en/B"};
    QTest::newRow("askFileHash")
        << hashes << (WireBytes() << false << qint16(1) << qint16(0) << hashes.fileNames).data();

    Message hashList(Message::fileHashList);
    hashList.fileNames = QStringList{"/en/A"};
    hashList.fileHashes = QStringList{PageNames::notFoundHash};
    QTest::newRow("fileHashList")
        << hashList
        << (WireBytes() << false << qint16(2) << qint16(0) << hashList.fileNames
                        << hashList.fileHashes)
               .data();

    Message revert = fileNameMessage(Message::revertFile, name);
    revert.revision = 3;
    revert.comment = "back";
    QTest::newRow("revert request")
        << revert
        << (WireBytes() << false << qint16(12) << qint16(0) << name << qint16(3) << QString("back"))
               .data();

    Message rename = fileNameMessage(Message::renameFile, name);
    rename.newFileName = "en/B";
    rename.comment = "move";
    QTest::newRow("rename request")
        << rename
        << (WireBytes() << false << qint16(11) << qint16(0) << name << QString("en/B")
                        << QString("move"))
               .data();

    Message deleted = fileNameMessage(Message::deleteFile, name, Message::done);
    deleted.comment = "not sent";
    QTest::newRow("delete answer carries only the name")
        << deleted << (WireBytes() << false << qint16(10) << qint16(1) << name).data();

    Message created = withUser(Message(Message::createUser), "Anna", annaPassword);
    QTest::newRow("createUser request carries the hash twice")
        << created
        << (WireBytes() << true << QString("Anna") << sha1Hex(annaPassword) << qint16(13)
                        << qint16(0) << sha1Hex(annaPassword))
               .data();

    Message createdAnswer(Message::createUser);
    createdAnswer.status = Message::alreadyExists;
    createdAnswer.comment = "Anna";
    createdAnswer.passwordHash = "not sent";
    QTest::newRow("createUser answer carries the comment")
        << createdAnswer << (WireBytes() << false << qint16(13) << qint16(3) << QString("Anna")).data();

    Message data = commit(name, QStringLiteral("caf\u00e9"), QString(), "c");
    QTest::newRow("fileData content runs to the end")
        << data
        << (WireBytes() << false << qint16(4) << qint16(0) << name << QString("c") << QString())
               .raw("caf\xc3\xa9")
               .data();
}

void TestMessage::wireLayout()
{
    QFETCH(Message, message);
    QFETCH(QByteArray, bytes);
    QCOMPARE(serialised(message).toHex(' '), bytes.toHex(' '));
}

void TestMessage::roundTrip_data()
{
    QTest::addColumn<Message>("sent");
    QTest::addColumn<Message>("expected");

    const QString name = QStringLiteral("en/A");
    const auto same = [](const char *row, const Message &message) {
        QTest::newRow(row) << message << message;
    };

    same("askFile", fileNameMessage(Message::askFile, name));
    same("askFile, null name", fileNameMessage(Message::askFile, QString()));
    same("askFile, empty name", fileNameMessage(Message::askFile, QStringLiteral("")));
    same("askFile, other scripts", fileNameMessage(Message::askFile, "fr/\u00c9l\u00e9phant_\u65e5\u672c"));
    same("askFile with user", withUser(fileNameMessage(Message::askFile, name), "Anna", annaPassword));
    for (qint16 type : {Message::fileNotFound, Message::fileReceived, Message::unassignedType,
                        Message::writingForbidden, Message::writingFailed}) {
        QTest::addRow("type %d", type) << fileNameMessage(type, name) << fileNameMessage(type, name);
    }

    Message hashes(Message::askFileHash);
    same("askFileHash, no names", hashes);
    hashes.fileNames = QStringList{"/en/A", "en/B", QString(), ""};
    same("askFileHash", hashes);
    Message hashList(Message::fileHashList);
    hashList.fileNames = QStringList{"/en/A", "en/B"};
    hashList.fileHashes = QStringList{sha1HexOfBytes("x"), PageNames::notFoundHash};
    same("fileHashList keeps leading slashes", hashList);

    Message deleted = fileNameMessage(Message::deleteFile, "/en/A");
    deleted.comment = "";
    same("delete request, empty comment", deleted);
    deleted.comment = QString();
    same("delete request, null comment", deleted);
    Message rename = fileNameMessage(Message::renameFile, name);
    rename.newFileName = "en/B";
    rename.comment = "move";
    same("rename request", withUser(rename, "Bob", bobPassword));
    Message revert = fileNameMessage(Message::revertFile, name);
    revert.revision = -7;
    revert.comment = "back";
    same("revert request", revert);

    for (qint16 type : {Message::deleteFile, Message::renameFile, Message::revertFile}) {
        for (qint16 status : {Message::done, Message::failed}) {
            Message answer = fileNameMessage(type, name, status);
            const Message expected = answer;
            answer.comment = "dropped";
            answer.newFileName = "dropped";
            answer.revision = 4;
            QTest::addRow("answer type %d status %d", type, status) << answer << expected;
        }
    }

    same("createUser request", withUser(Message(Message::createUser), "Carl", "pw"));
    for (qint16 status : {Message::done, Message::failed, Message::alreadyExists}) {
        Message answer(Message::createUser);
        answer.status = status;
        answer.comment = "Carl";
        Message sent = answer;
        sent.passwordHash = "dropped";
        QTest::addRow("createUser answer status %d", status) << sent << answer;
    }
    same("authenticateUser request", withUser(Message(Message::authenticateUser), "Carl", "pw"));
    Message authenticated(Message::authenticateUser);
    authenticated.status = Message::done;
    authenticated.comment = "Carl";
    same("authenticateUser answer", authenticated);
    Message unknown(99);
    unknown.comment = "only the comment";
    same("unknown type", unknown);

    Message everything = fileNameMessage(Message::askFile, name);
    everything.comment = "c";
    everything.newFileName = "n";
    everything.revision = 2;
    everything.fileHash = "h";
    everything.fileContent = "content";
    everything.fileNames = QStringList{"x"};
    everything.fileHashes = QStringList{"y"};
    QTest::newRow("askFile sends only its name") << everything << fileNameMessage(Message::askFile, name);
}

void TestMessage::roundTrip()
{
    QFETCH(Message, sent);
    QFETCH(Message, expected);
    QDataStream::Status status;
    bool atEnd = false;
    const Message received = parsed(serialised(sent), QString(), &status, &atEnd);
    QCOMPARE(status, QDataStream::Ok);
    QVERIFY(atEnd);
    QVERIFY(!received.authenticationFailed);
    compareTravelling(received, expected);
}

void TestMessage::handMadeBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Message>("expected");

    const QString first = sha1Hex("first");
    const QString second = sha1Hex("second");
    Message created(Message::createUser);
    created.hasUser = true;
    created.userName = "Carl";
    created.passwordHash = second;
    QTest::newRow("createUser: the body's hash wins")
        << (WireBytes() << true << QString("Carl") << first << qint16(13) << qint16(0) << second).data()
        << created;

    Message authenticate(Message::authenticateUser);
    authenticate.hasUser = true;
    authenticate.userName = "Carl";
    authenticate.passwordHash = first;
    authenticate.comment = "c";
    QTest::newRow("any non-zero byte means a user")
        << (WireBytes() << quint8(2) << QString("Carl") << first << qint16(14) << qint16(0) << QString("c"))
               .data()
        << authenticate;
}

void TestMessage::handMadeBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Message, expected);
    QDataStream::Status status;
    const Message received = parsed(bytes, QString(), &status);
    QCOMPARE(status, QDataStream::Ok);
    compareTravelling(received, expected);
}

void TestMessage::pageRequestsKnowTheirLocalFile_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<bool>("knowsFile");

    Message rename = fileNameMessage(Message::renameFile, "/en/A");
    rename.newFileName = "en/B";
    QTest::newRow("delete") << fileNameMessage(Message::deleteFile, "/en/A") << true;
    QTest::newRow("rename") << rename << true;
    QTest::newRow("revert") << fileNameMessage(Message::revertFile, "/en/A") << true;
    QTest::newRow("delete answer") << fileNameMessage(Message::deleteFile, "/en/A", Message::done) << false;
    QTest::newRow("askFile") << fileNameMessage(Message::askFile, "/en/A") << false;
}

void TestMessage::pageRequestsKnowTheirLocalFile()
{
    QFETCH(Message, message);
    QFETCH(bool, knowsFile);
    const Message received = parsed(serialised(message));
    QCOMPARE(received.localFileName, knowsFile ? localPath("en/A", PathOnly) : QString());
    QVERIFY(!QFileInfo::exists(localPath("en/A", DirectoryPath)));
}

void TestMessage::userCheck_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<bool>("fails");

    const Message ask = fileNameMessage(Message::askFile, "en/A");
    QTest::newRow("anonymous") << ask << false;
    QTest::newRow("right password") << withUser(ask, "Anna", annaPassword) << false;
    QTest::newRow("wrong password") << withUser(ask, "Anna", bobPassword) << true;
    QTest::newRow("unknown user") << withUser(ask, "Nobody", annaPassword) << true;
    QTest::newRow("case matters") << withUser(ask, "anna", annaPassword) << true;
    QTest::newRow("createUser is not checked")
        << withUser(Message(Message::createUser), "Anna", bobPassword) << false;
    QTest::newRow("authenticateUser is not checked")
        << withUser(Message(Message::authenticateUser), "Anna", bobPassword) << false;
    Message deleted = withUser(fileNameMessage(Message::deleteFile, "en/A"), "Bob", annaPassword);
    deleted.comment = "c";
    QTest::newRow("wrong password on a delete") << deleted << true;
}

void TestMessage::userCheck()
{
    QFETCH(Message, message);
    QFETCH(bool, fails);
    const Message received = parsed(serialised(message));
    QCOMPARE(received.authenticationFailed, fails);
    QCOMPARE(received.userName, message.userName);
    QCOMPARE(received.type, message.type);
    // Nothing after the header is read from a message whose user check failed.
    QCOMPARE(received.fileName.isNull(), fails || message.fileName.isNull());
    QCOMPARE(received.comment.isNull(), fails || message.comment.isNull());
    QCOMPARE(received.localFileName.isNull(), fails || message.type != Message::deleteFile);
}

void TestMessage::outgoingContent_data()
{
    QTest::addColumn<QString>("fileContent");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("text wins over the file") << "text \u00e9" << true << QByteArray("text \xc3\xa9");
    QTest::newRow("the file's raw bytes") << QString() << true << QByteArray("file\0bytes\r\n", 12);
    QTest::newRow("empty text takes the file") << "" << true << QByteArray("file\0bytes\r\n", 12);
    QTest::newRow("no file, no content") << QString() << false << QByteArray();
}

void TestMessage::outgoingContent()
{
    QFETCH(QString, fileContent);
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);

    Message message = commit("en/A", fileContent, QString(), "c");
    message.localFileName = home->path() + "/upload.bin";
    if (fileExists)
        QVERIFY(writeWholeFile(message.localFileName, QByteArray("file\0bytes\r\n", 12)));
    const QByteArray fields =
        (WireBytes() << false << qint16(4) << qint16(0) << QString("en/A") << QString("c") << QString())
            .data();
    QCOMPARE(serialised(message).toHex(' '), (fields + content).toHex(' '));
}

void TestMessage::commitWithoutHashIsStored()
{
    const Message sent = withUser(commit("/en/A", "first text", QString(), "my comment"), "Anna",
                                  annaPassword);
    const Message received = parsed(serialised(sent));
    QCOMPARE(received.writeResult, qint16(Message::fileReceived));
    QCOMPARE(received.localFileName, localPath("en/A", PathOnly));
    QCOMPARE(readWholeFile(localPath("en/A", PathOnly)), QByteArray("first text"));
    QCOMPARE(readWholeFile(localPath("en/A>old0", PathOnly)), QByteArray("first text"));
    const QList<QByteArray> entries = logEntries("en/A");
    QCOMPARE(entries.size(), 1);
    const QList<QByteArray> fields = entries.first().split(' ');
    QCOMPARE(fields.value(0), QByteArray("0"));
    QCOMPARE(fields.value(2), QByteArray("Anna"));
    QCOMPARE(fields.mid(3).join(' '), QByteArray("my comment"));
    QVERIFY(received.fileContent.isEmpty());
}

void TestMessage::commitOnCurrentCopyReplacesIt()
{
    parsed(serialised(withUser(commit("en/A", "a long first version of the page"), "Anna",
                               annaPassword)));
    QCOMPARE(logEntries("en/A").size(), 1);

    // An anonymous commit is made in the name of the sender's address.
    const Message received =
        parsed(serialised(commit("en/A", "short", storedFileHash("en/A"))), anonymousSender);
    QCOMPARE(received.writeResult, qint16(Message::fileReceived));
    QCOMPARE(readWholeFile(localPath("en/A", PathOnly)), QByteArray("short"));
    const QList<QByteArray> entries = logEntries("en/A");
    QCOMPARE(entries.size(), 2);
    QVERIFY2(entries.last().startsWith("1 "), entries.last().constData());
    QCOMPARE(entries.last().split(' ').value(2), QByteArray("127.0.0.1"));
}

void TestMessage::forbiddenCommitStoresNothing_data()
{
    QTest::addColumn<bool>("pageExists");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("fileHash");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("outdated copy") << true << "en/A" << sha1HexOfBytes("older") << "Anna" << annaPassword;
    QTest::newRow("no stored copy to compare")
        << false << "en/A" << sha1HexOfBytes("older") << "Anna" << annaPassword;
    QTest::newRow("no right to write") << true << "user/Anna" << QString() << "Bob" << bobPassword;
    QTest::newRow("never writable") << false << "virtual/status" << QString() << "Anna" << annaPassword;
}

void TestMessage::forbiddenCommitStoresNothing()
{
    QFETCH(bool, pageExists);
    QFETCH(QString, pageName);
    QFETCH(QString, fileHash);
    QFETCH(QString, user);
    QFETCH(QString, password);

    if (pageExists)
        parsed(serialised(withUser(commit(pageName, "stored"), "Anna", annaPassword)));
    const QByteArray before = readWholeFile(localPath(pageName, PathOnly));
    const int entriesBefore = logEntries(pageName).size();

    QDataStream::Status status;
    bool atEnd = false;
    const Message received = parsed(
        serialised(withUser(commit(pageName, "refused", fileHash), user, password)), QString(),
        &status, &atEnd);
    QCOMPARE(status, QDataStream::Ok);
    QVERIFY(atEnd);  // the content is consumed even though it is not stored
    QVERIFY(!received.authenticationFailed);
    QCOMPARE(received.writeResult, qint16(Message::writingForbidden));
    QCOMPARE(readWholeFile(localPath(pageName, PathOnly)), before);
    QCOMPARE(logEntries(pageName).size(), entriesBefore);
    QCOMPARE(QFileInfo::exists(localPath(pageName, PathOnly)), pageExists);
}

void TestMessage::commitOnCreationTemplate_data()
{
    QTest::addColumn<QString>("existingContent");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<int>("writeResult");

    QTest::newRow("new page from its template")
        << QString() << "en/Fresh.html" << QByteArray("english template") << 6;
    QTest::newRow("new talk page from the html template")
        << QString() << "/en/Fresh>talk" << QByteArray("english template") << 6;
    QTest::newRow("template without language prefix")
        << QString() << "fr/Neuf.html" << QByteArray("general template") << 6;
    QTest::newRow("existing page compares with itself")
        << "stored" << "en/Fresh.html" << QByteArray("english template") << 8;
    QTest::newRow("page that gets no template")
        << QString() << "en/NoTemplate" << QByteArray("english template") << 8;
    QTest::newRow("other base") << QString() << "en/Fresh.html" << QByteArray("something else") << 8;
}

void TestMessage::commitOnCreationTemplate()
{
    QFETCH(QString, existingContent);
    QFETCH(QString, pageName);
    QFETCH(QByteArray, base);
    QFETCH(int, writeResult);

    QVERIFY(writeWholeFile(localPath("en/create.html", CreatePath), "english template"));
    QVERIFY(writeWholeFile(localPath("create.html", CreatePath), "general template"));
    if (!existingContent.isEmpty())
        parsed(serialised(commit(pageName, existingContent)), anonymousSender);

    const Message received =
        parsed(serialised(commit(pageName, "edited", sha1HexOfBytes(base))), anonymousSender);
    QCOMPARE(int(received.writeResult), writeResult);
    const QByteArray expected = writeResult == 6 ? QByteArray("edited") : existingContent.toUtf8();
    QCOMPARE(readWholeFile(localPath(pageName, PathOnly)), expected);
}

void TestMessage::emptyContentStoresEmptyFile()
{
    parsed(serialised(commit("en/A", "not empty yet")), anonymousSender);
    Message sent = commit("en/A", QString(), storedFileHash("en/A"));
    sent.localFileName = home->path() + "/empty.txt";
    QVERIFY(writeWholeFile(sent.localFileName, QByteArray()));
    const QByteArray bytes = serialised(sent);
    QCOMPARE(bytes.size(), 1 + 2 + 2 + (4 + 8) + (4 + 16) + (4 + 80));

    const Message received = parsed(bytes, anonymousSender);
    QCOMPARE(received.writeResult, qint16(Message::fileReceived));
    QFileInfo stored(localPath("en/A", PathOnly));
    QVERIFY(stored.exists());
    QCOMPARE(stored.size(), 0);
    QCOMPARE(logEntries("en/A").size(), 2);
}

void TestMessage::unwritableTargetFails()
{
    QVERIFY(QDir().mkpath(localPath("en/A", PathOnly)));
    const Message received = parsed(serialised(commit("en/A", "text")), anonymousSender);
    QCOMPARE(received.writeResult, qint16(Message::writingFailed));
    QCOMPARE(logEntries("en/A").size(), 0);
}

void TestMessage::truncatedCommitStoresNothing()
{
    QByteArray bytes = serialised(commit("en/A", "text", QString(), "a comment"));
    const int contentStart = bytes.size() - 4;
    for (int size : {contentStart - 6, 9}) {
        QDataStream::Status status;
        const Message received = parsed(bytes.left(size), anonymousSender, &status);
        QVERIFY(status != QDataStream::Ok);
        QCOMPARE(received.writeResult, qint16(0));
        QVERIFY(!QFileInfo::exists(localPath("en/A", DirectoryPath)));
    }
}

void TestMessage::valuePageCommit_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("writeResult");
    QTest::addColumn<int>("bobLevel");

    QTest::newRow("level 5 raises Bob")
        << "Anna" << annaPassword << "/value/user/Bob/rights" << "2" << 6 << 2;
    QTest::newRow("without the slash") << "Anna" << annaPassword << "value/user/Bob/rights" << "4" << 6 << 4;
    QTest::newRow("not above the requester")
        << "Anna" << annaPassword << "value/user/Bob/rights" << "5" << 9 << 1;
    QTest::newRow("not a number") << "Anna" << annaPassword << "value/user/Bob/rights" << "two" << 9 << 1;
    QTest::newRow("level 1 cannot change anyone")
        << "Bob" << bobPassword << "value/user/Anna/rights" << "0" << 9 << 1;
}

void TestMessage::valuePageCommit()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, pageName);
    QFETCH(QString, content);
    QFETCH(int, writeResult);
    QFETCH(int, bobLevel);

    bool atEnd = false;
    QDataStream::Status status;
    const Message received =
        parsed(serialised(withUser(commit(pageName, content), user, password)), QString(), &status,
               &atEnd);
    QCOMPARE(status, QDataStream::Ok);
    QVERIFY(atEnd);
    QCOMPARE(int(received.writeResult), writeResult);
    QCOMPARE(received.fileContent, content);
    QCOMPARE(userLevel("Bob"), bobLevel);
    QVERIFY(received.localFileName.isEmpty());
    QVERIFY(!QFileInfo::exists(localPath(pageName, DirectoryPath)));
}

void TestMessage::clientStoresAnswerInCache()
{
    initStore(StoreRole::Client);
    setCurrentServer("example.org");
    QVERIFY(writeWholeFile(localPath("value/user/Bob/rights", CreatePath), "an older and longer cached copy"));

    // In the client a value page is an ordinary cached file, written whole.
    Message answer = commit("value/user/Bob/rights", "1", QString(), QString());
    const Message received = parsed(serialised(answer));
    QCOMPARE(received.writeResult, qint16(Message::fileReceived));
    QCOMPARE(received.localFileName, localPath("value/user/Bob/rights", PathOnly));
    QVERIFY(received.localFileName.contains(md5Hex("example.org")));
    QCOMPARE(readWholeFile(received.localFileName), QByteArray("1"));
    QVERIFY(received.fileContent.isEmpty());
    QCOMPARE(QDir(localPath("value/user/Bob/rights", DirectoryPath)).entryList(QDir::Files),
             QStringList{"main"});
}

QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
