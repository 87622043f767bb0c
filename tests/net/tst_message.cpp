/*
 * Tests how a Message describes itself in words and how it travels as bytes. The wire tests
 * approach the format from several sides: fixed bytes for what is written, a round trip through
 * serialised() and parsed() for what is read back, and bytes built by hand for input that a
 * Message would not produce itself. Damaged frames must end in a stream error and must not make
 * the reader set aside memory for lengths they merely claim. Null and empty strings count as
 * different values throughout the field comparisons.
 */
#include "net/message.h"
#include "wirebytes.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QtTest>

namespace {

// An entry of fileHashes that is a word and not forty hex digits; it must travel like any other
// string.
const QString notFoundHash = QStringLiteral("notFound");

// Computes the expected password hash apart from Message: SHA-1 over the UTF-8 bytes, in
// lower-case hex.
QString sha1Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

const QString annaPassword = QStringLiteral("secret");
const QString bobPassword = QStringLiteral("hunter2");

const QString anonymousSender = QStringLiteral("127.0.0.1");

// Reads one message from exactly these bytes, as a connection does with a frame body;
// the connection names an anonymous sender by its address.
Message parsed(QByteArray bytes, const QString &sender = QString(),
               QDataStream::Status *status = nullptr, bool *atEnd = nullptr)
{
    // The buffer reads from the array it is given a pointer to; that is the by-value parameter,
    // which lives until the function returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    // Fixes how QDataStream encodes its types, so that the layout does not depend on the Qt
    // version the test is built with.
    in.setVersion(QDataStream::Qt_4_0);
    Message message;
    // Set before the read, because the bytes of an anonymous message hold no user name.
    message.userName = sender;
    in >> message;
    if (status)
        *status = in.status();
    // Tells whether the reader took every byte, which the stream status does not show.
    if (atEnd)
        *atEnd = buffer.atEnd();
    return message;
}

// Works on a copy, so one message can serve as the base for several rows.
Message withUser(Message message, const QString &user, const QString &password)
{
    message.setUser(user, password);
    return message;
}

// With the default status the message is a request; done or failed makes it an answer, and for
// some types that changes which fields are written.
Message fileNameMessage(qint16 type, const QString &fileName, qint16 status = Message::asked)
{
    Message message(type);
    message.status = status;
    message.fileName = fileName;
    return message;
}

// The file hash is null unless given. On the wire a null string is a length of 0xffffffff with
// nothing after it, while an empty one has length 0.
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

// QString's == treats null and empty as equal, so isNull() is compared as well. A failed check
// returns from this helper alone; callers must look at currentTestFailed() to stop.
void compareString(const QString &actual, const QString &expected, const char *field)
{
    QVERIFY2(actual == expected && actual.isNull() == expected.isNull(),
             qPrintable(QStringLiteral("%1: got %2\"%3\", expected %4\"%5\"")
                            .arg(QLatin1String(field), actual.isNull() ? "null " : "", actual,
                                 expected.isNull() ? "null " : "", expected)));
}

void compareStringList(const QStringList &actual, const QStringList &expected, const char *field)
{
    // Must come before the loop, which uses the index of one list for both.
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
    // Holds each field's name with its actual and expected value, in that order. The raw fileBytes
    // are not among them; outgoingContent compares those.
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
        // Without this the loop would go on after a failure and report further fields.
        if (QTest::currentTestFailed())
            return;
    }
    compareStringList(actual.fileNames, expected.fileNames, "fileNames");
    compareStringList(actual.fileHashes, expected.fileHashes, "fileHashes");
}

} // namespace

// Each test with a _data function runs once per row of it. The rows hold whole messages, so a new
// field in Message has to be added to compareTravelling to be checked here.
class TestMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setUserSendsPasswordHash();
    void statusText_data();
    void statusText();

    void wireLayout_data();
    void wireLayout();
    void roundTrip_data();
    void roundTrip();
    void handMadeBytes_data();
    void handMadeBytes();

    void outgoingContent_data();
    void outgoingContent();
    void truncatedCommitIsAReadError();
    void impossibleListCountIsAReadError_data();
    void impossibleListCountIsAReadError();
    void impossibleStringLengthIsAReadError_data();
    void impossibleStringLengthIsAReadError();
};

void TestMessage::setUserSendsPasswordHash()
{
    Message message(Message::askFile);
    message.setUser(QStringLiteral("Anna"), QStringLiteral("secret"));
    QVERIFY(message.hasUser);
    QCOMPARE(message.userName, QStringLiteral("Anna"));
    // The digest is written out and not taken from sha1Hex, so that a mistake shared by both
    // computations could not hide.
    QCOMPARE(message.passwordHash, QStringLiteral("e53e230f35ee1f058832fec639bce320e95a6ebf"));

    // The hash is taken over the password's UTF-8 bytes.
    message.setUser(QStringLiteral("Anna"), QStringLiteral("\u00e9"));
    QCOMPARE(message.passwordHash, QStringLiteral("bf3b376697a050ff15bf5ade51697b995f1eaba4"));
}

void TestMessage::statusText_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QString>("text");

    // A hash request names its file only when there is exactly one; with none or several the text
    // speaks of dependencies. The status makes no difference, as the second row shows.
    Message oneName(Message::askFileHash);
    oneName.fileNames = QStringList{QStringLiteral("en/A")};
    QTest::newRow("hash of one name") << oneName << "Checking hash of en/A ...";
    oneName.status = Message::done;
    QTest::newRow("hash of one name, any status") << oneName << "Checking hash of en/A ...";
    QTest::newRow("hash of no name") << Message(Message::askFileHash) << "Checking hash of dependencies";
    Message twoNames(Message::askFileHash);
    twoNames.fileNames = QStringList{QStringLiteral("en/A"), QStringLiteral("en/B")};
    QTest::newRow("hash of two names") << twoNames << "Checking hash of dependencies";

    // The status is given as a number: 0 for a request, 1 for done, 3 for alreadyExists. Delete,
    // rename and revert have no text of their own for 3 and use the one for failure; download and
    // "not found" texts ignore the status.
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
        // None of these texts may use the user name or the comment; both are filled so that a
        // mix-up would show.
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
    // The last rows have types without a user text of their own, among them the unknown 99; they
    // get the texts of authenticateUser.
    for (const auto &row : userRows) {
        Message message = fileNameMessage(row.type, QStringLiteral("en/A"), row.status);
        // Different words in the two fields show which one the text was taken from.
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

// Types and statuses stand as plain numbers in the expected bytes, so renumbering the constants in
// Message fails here even though a round trip would still pass.
void TestMessage::wireLayout_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QByteArray>("bytes");

    const QString name = QStringLiteral("en/A");
    // One byte for "no user", two each for the type 3 and the status 0, then the string: its
    // length in bytes, 8, and four characters of two bytes each, high byte first.
    QTest::newRow("anonymous askFile")
        << fileNameMessage(Message::askFile, name)
        << QByteArray::fromHex("00" "0003" "0000" "00000008" "0065006e002f0041");

    // With a user, the flag is followed by name and password hash, and the type comes after them.
    Message withHeader = withUser(fileNameMessage(Message::askFile, name), "Anna", annaPassword);
    QTest::newRow("user header first")
        << withHeader
        << (WireBytes() << true << QString("Anna") << sha1Hex(annaPassword) << qint16(3)
                        << qint16(0) << name)
               .data();

    // A list is written as its count and then its strings. The leading slash of "/en/A" is kept.
    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{"/en/A", "en/B"};
    QTest::newRow("askFileHash")
        << hashes << (WireBytes() << false << qint16(1) << qint16(0) << hashes.fileNames).data();

    // Two lists follow each other, each with a count of its own.
    Message hashList(Message::fileHashList);
    hashList.fileNames = QStringList{"/en/A"};
    hashList.fileHashes = QStringList{notFoundHash};
    QTest::newRow("fileHashList")
        << hashList
        << (WireBytes() << false << qint16(2) << qint16(0) << hashList.fileNames
                        << hashList.fileHashes)
               .data();

    // The revision is a 16-bit number between the name and the comment.
    Message revert = fileNameMessage(Message::revertFile, name);
    revert.revision = 3;
    revert.comment = "back";
    QTest::newRow("revert request")
        << revert
        << (WireBytes() << false << qint16(12) << qint16(0) << name << qint16(3) << QString("back"))
               .data();

    // The order is old name, new name, comment; both names are strings, so swapping them would
    // still read without an error.
    Message rename = fileNameMessage(Message::renameFile, name);
    rename.newFileName = "en/B";
    rename.comment = "move";
    QTest::newRow("rename request")
        << rename
        << (WireBytes() << false << qint16(11) << qint16(0) << name << QString("en/B")
                        << QString("move"))
               .data();

    // The comment belongs to the request. It is filled here to show that an answer leaves it out.
    Message deleted = fileNameMessage(Message::deleteFile, name, Message::done);
    deleted.comment = "not sent";
    QTest::newRow("delete answer carries only the name")
        << deleted << (WireBytes() << false << qint16(10) << qint16(1) << name).data();

    // The hash appears once in the user header and again as the body of the request.
    Message created = withUser(Message(Message::createUser), "Anna", annaPassword);
    QTest::newRow("createUser request carries the hash twice")
        << created
        << (WireBytes() << true << QString("Anna") << sha1Hex(annaPassword) << qint16(13)
                        << qint16(0) << sha1Hex(annaPassword))
               .data();

    // An answer has the comment as its body in place of the hash, so the reader must look at the
    // status to know what the string means.
    Message createdAnswer(Message::createUser);
    createdAnswer.status = Message::alreadyExists;
    createdAnswer.comment = "Anna";
    createdAnswer.passwordHash = "not sent";
    QTest::newRow("createUser answer carries the comment")
        << createdAnswer << (WireBytes() << false << qint16(13) << qint16(3) << QString("Anna")).data();

    // Name, comment and file hash come first, here with a null hash. The content follows as UTF-8
    // without a length: four characters, five bytes.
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
    // Compared as spaced hex, so that a failure shows the differing bytes.
    QCOMPARE(serialised(message).toHex(' '), bytes.toHex(' '));
}

// The two columns differ where a field is set in the sender but does not belong to that type and
// status.
void TestMessage::roundTrip_data()
{
    QTest::addColumn<Message>("sent");
    QTest::addColumn<Message>("expected");

    const QString name = QStringLiteral("en/A");
    // For messages that must arrive exactly as they were sent.
    const auto same = [](const char *row, const Message &message) {
        QTest::newRow(row) << message << message;
    };

    same("askFile", fileNameMessage(Message::askFile, name));
    // Together with the next row this shows that null does not turn into empty on the way, or the
    // reverse.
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
    // A null and an empty name inside a list must also stay apart, and the count has to include
    // them.
    hashes.fileNames = QStringList{"/en/A", "en/B", QString(), ""};
    same("askFileHash", hashes);
    Message hashList(Message::fileHashList);
    hashList.fileNames = QStringList{"/en/A", "en/B"};
    hashList.fileHashes = QStringList{sha1Hex("x"), notFoundHash};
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
    // A negative revision shows that the number is read back with its sign.
    revert.revision = -7;
    revert.comment = "back";
    same("revert request", revert);

    // Three types with two statuses give six rows. As answers they carry the file name alone.
    for (qint16 type : {Message::deleteFile, Message::renameFile, Message::revertFile}) {
        for (qint16 status : {Message::done, Message::failed}) {
            Message answer = fileNameMessage(type, name, status);
            // Copied before the other fields are filled, so it holds what may arrive.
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
        // Put only into the sent copy: an answer to createUser keeps its comment and loses the
        // hash.
        sent.passwordHash = "dropped";
        QTest::addRow("createUser answer status %d", status) << sent << answer;
    }
    same("authenticateUser request", withUser(Message(Message::authenticateUser), "Carl", "pw"));
    Message authenticated(Message::authenticateUser);
    authenticated.status = Message::done;
    authenticated.comment = "Carl";
    same("authenticateUser answer", authenticated);
    // A type the program does not know is still written and read, with the comment as its body.
    Message unknown(99);
    unknown.comment = "only the comment";
    same("unknown type", unknown);

    // Every field outside the user header is filled, so anything written beyond the file name
    // would show up in the comparison or as bytes left over.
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
    // The sender is a null string here, so that the user name of an anonymous message compares
    // equal to the unset one in the expected message.
    const Message received = parsed(serialised(sent), QString(), &status, &atEnd);
    QCOMPARE(status, QDataStream::Ok);
    // Bytes left over would mean that writer and reader disagree about the fields, even with the
    // stream status still Ok.
    QVERIFY(atEnd);
    compareTravelling(received, expected);
}

// Covers frames that setUser and the writer do not produce, but which a reader can receive.
void TestMessage::handMadeBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Message>("expected");

    // setUser gives header and body the same hash. Two different ones are needed to see which of
    // them the reader keeps.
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
    // The flag byte is 2 here, and the header must still be read. The body of authenticateUser is
    // the comment, so the hash from the header stays.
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

void TestMessage::outgoingContent_data()
{
    QTest::addColumn<QString>("fileContent");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QByteArray>("content");

    // The length is given because the data holds a zero byte, where a plain C string would end: 4
    // + 1 + 5 + 2 bytes.
    const QByteArray raw("file\0bytes\r\n", 12);
    QTest::newRow("text wins over the bytes") << "text \u00e9" << raw << QByteArray("text \xc3\xa9");
    QTest::newRow("the raw bytes") << QString() << raw << raw;
    // For the choice of content an empty text counts as no text, unlike in the string fields,
    // where null and empty differ.
    QTest::newRow("empty text takes the bytes") << "" << raw << raw;
    QTest::newRow("no content") << QString() << QByteArray() << QByteArray();
}

// A fileData content has no length of its own: it runs to the end of the frame.
void TestMessage::outgoingContent()
{
    QFETCH(QString, fileContent);
    QFETCH(QByteArray, fileBytes);
    QFETCH(QByteArray, content);

    Message message = commit("en/A", fileContent, QString(), "c");
    message.fileBytes = fileBytes;
    // Everything that stands before the content, so that the content can be compared byte for byte
    // behind it.
    const QByteArray fields =
        (WireBytes() << false << qint16(4) << qint16(0) << QString("en/A") << QString("c") << QString())
            .data();
    QCOMPARE(serialised(message).toHex(' '), (fields + content).toHex(' '));
    const Message received = parsed(serialised(message));
    // The reader delivers the content as raw bytes, also when it was sent from the text.
    QCOMPARE(received.fileBytes, content);
}

void TestMessage::truncatedCommitIsAReadError()
{
    QByteArray bytes = serialised(commit("en/A", "text", QString(), "a comment"));
    // The content is the four bytes of "text", and the four before it are the null hash.
    const int contentStart = bytes.size() - 4;
    // The content starts at byte 43. A frame of 37 bytes ends two bytes short of the end of the
    // comment, and one of 9 bytes ends right after the length of the name. A cut within the
    // content itself could not be noticed, as no length is sent for it.
    for (int size : {contentStart - 6, 9}) {
        QDataStream::Status status;
        const Message received = parsed(bytes.left(size), anonymousSender, &status);
        QVERIFY(status != QDataStream::Ok);
        QVERIFY(received.fileBytes.isEmpty());
    }
}

void TestMessage::impossibleListCountIsAReadError_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The first five bytes of an anonymous request: flag, type and status. The rows add a body
    // with a false count.
    const auto header = [](qint16 type) { return (WireBytes() << false << type << qint16(0)).data(); };
    const QString name = QStringLiteral("en/A.html");
    QTest::newRow("askFileHash, 16 M names")
        << header(Message::askFileHash) + (WireBytes() << quint32(0x01000000) << name << name).data();
    QTest::newRow("askFileHash, 4 G names")
        << header(Message::askFileHash) + (WireBytes() << quint32(0xffffffff)).data();
    QTest::newRow("fileHashList, names")
        << header(Message::fileHashList) + (WireBytes() << quint32(0x01000000) << name).data();
    // The list of names is whole here, and the count of the second list is the impossible one.
    QTest::newRow("fileHashList, hashes")
        << header(Message::fileHashList) + (WireBytes() << QStringList{name} << quint32(0x01000000)).data();
    // Three strings need at least 12 bytes and 44 follow, so the count alone does not look
    // impossible; the read fails because only two names are there.
    QTest::newRow("askFileHash, one name more than there is")
        << header(Message::askFileHash) + (WireBytes() << quint32(3) << name << name).data();
}

// Qt's list reading sets aside room for as many strings as the count claims before it
// reads one (400 MB for 16 M names, and a failed read keeps that room); a count the frame
// cannot hold is refused before anything is set aside for it.
void TestMessage::impossibleListCountIsAReadError()
{
    QFETCH(QByteArray, bytes);
    QDataStream::Status status;
    const Message received = parsed(bytes, anonymousSender, &status);
    QVERIFY(status != QDataStream::Ok);
    // A string takes at least four bytes on the wire, so a count that fits the frame is well below
    // its size in bytes. The names need not be empty, since in one row they are read completely
    // before the hashes fail.
    QVERIFY(received.fileNames.capacity() <= bytes.size());
    QVERIFY(received.fileHashes.isEmpty());
    QVERIFY(received.fileHashes.capacity() <= bytes.size());
}

void TestMessage::impossibleStringLengthIsAReadError_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const auto header = [](qint16 type) { return (WireBytes() << false << type << qint16(0)).data(); };
    const QString name = QStringLiteral("en/A.html");
    // The flag announces a user, and the name claims 2 MB where 22 bytes follow. This fails before
    // the type is reached.
    QTest::newRow("user name, 2 MB")
        << (WireBytes() << true << quint32(2 * 1024 * 1024) << name).data();
    // The largest even length; 0xffffffff could not be used, because it marks a null string.
    QTest::newRow("askFile name, 4 GB")
        << header(Message::askFile) + (WireBytes() << quint32(0xfffffffe)).data();
    QTest::newRow("commit comment")
        << header(Message::fileData) + (WireBytes() << name << quint32(0x00400000) << name).data();
    // The count of one is possible, and the fault lies in the string inside the list.
    QTest::newRow("name in a hash list")
        << header(Message::askFileHash) + (WireBytes() << quint32(1) << quint32(0x00400000) << name).data();
    QTest::newRow("rename's new name")
        << header(Message::renameFile) + (WireBytes() << name << quint32(0x00400000)).data();
    // The length says 20 bytes and 18 follow, so a reader that is off by one character would
    // accept it.
    QTest::newRow("one character more than there is")
        << header(Message::askFile)
               + (WireBytes() << quint32(name.size() * 2 + 2)).raw(QByteArray(name.size() * 2, 'a')).data();
}

// A string longer than what is left of the frame fails the read, whichever field it is.
void TestMessage::impossibleStringLengthIsAReadError()
{
    QFETCH(QByteArray, bytes);
    QDataStream::Status status;
    const Message received = parsed(bytes, anonymousSender, &status);
    QVERIFY(status != QDataStream::Ok);
    // In the row with a hash list the count passes, but the unreadable name must not be left
    // behind as an entry.
    QVERIFY(received.fileNames.isEmpty());
}

QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
