/*
 * Turns a Message into the bytes of a frame and back, and words its status for display. operator<<
 * writes the user header, type and status, then writeBody() picks the fields by type and status;
 * operator>> and readBody() take them in the same order. The body holds no field names, so a field
 * added or moved on one side has to be so on the other, or the bytes after it are misread. Reading
 * reports failure through the stream's status, which the caller has to check.
 */
#include "net/message.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QIODevice>
#include <QtEndian>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// Types whose body depends on the status: a request carries all its arguments, an answer the file
// name alone.
bool isPageOperation(qint16 type)
{
    return type == Message::deleteFile || type == Message::renameFile
           || type == Message::revertFile;
}

// The range also takes in fileReceived and unassignedType, so the numbering of the enum decides
// the wire format here.
bool carriesFileNameOnly(qint16 type)
{
    return type == Message::askFile
           || (type >= Message::fileNotFound && type <= Message::writingFailed);
}

// The texts of one message type, one per status column: asked, done, already exists
// and any other status.
struct StatusTexts
{
    const char *asked;
    const char *done;
    const char *alreadyExists;
    const char *other;
};

StatusTexts sameForEveryStatus(const char *text)
{
    return {text, text, text, text};
}

// The default serves authenticateUser and each type without a case, so that any number a peer
// sends still gets four texts.
StatusTexts statusTexts(qint16 type)
{
    switch (type) {
    case Message::askFile:
        return sameForEveryStatus(QT_TRANSLATE_NOOP("QObject", "Downloading %1 ..."));
    case Message::fileData:
        return sameForEveryStatus(QT_TRANSLATE_NOOP("QObject", "%1 downloaded."));
    case Message::fileNotFound:
        return sameForEveryStatus(QT_TRANSLATE_NOOP("QObject", "%1 not found."));
    case Message::fileReceived:
        return sameForEveryStatus(QT_TRANSLATE_NOOP("QObject", "%1 received."));
    case Message::writingForbidden:
        return sameForEveryStatus(QT_TRANSLATE_NOOP("QObject", "%1 writing forbidden."));
    case Message::writingFailed:
        return sameForEveryStatus(QT_TRANSLATE_NOOP("QObject", "%1 writing failed."));
    case Message::deleteFile:
        return {QT_TRANSLATE_NOOP("QObject", "Deleting %1 ..."),
                QT_TRANSLATE_NOOP("QObject", "%1 deleted."),
                QT_TRANSLATE_NOOP("QObject", "%1 delete failed."),
                QT_TRANSLATE_NOOP("QObject", "%1 delete failed.")};
    case Message::renameFile:
        return {QT_TRANSLATE_NOOP("QObject", "Renaming %1 ..."),
                QT_TRANSLATE_NOOP("QObject", "%1 renamed."),
                QT_TRANSLATE_NOOP("QObject", "%1 rename failed."),
                QT_TRANSLATE_NOOP("QObject", "%1 rename failed.")};
    case Message::revertFile:
        return {QT_TRANSLATE_NOOP("QObject", "Reverting %1 ..."),
                QT_TRANSLATE_NOOP("QObject", "%1 reverted."),
                QT_TRANSLATE_NOOP("QObject", "%1 revert failed."),
                QT_TRANSLATE_NOOP("QObject", "%1 revert failed.")};
    case Message::createUser:
        return {QT_TRANSLATE_NOOP("QObject", "Creating user %1 ..."),
                QT_TRANSLATE_NOOP("QObject", "User %1 created."),
                QT_TRANSLATE_NOOP("QObject", "User %1 already exists."),
                QT_TRANSLATE_NOOP("QObject", "User %1 creation failed.")};
    default:
        return {QT_TRANSLATE_NOOP("QObject", "Checking password of user %1 ..."),
                QT_TRANSLATE_NOOP("QObject", "User %1 authenticated."),
                QT_TRANSLATE_NOOP("QObject", "User %1 authentication failed."),
                QT_TRANSLATE_NOOP("QObject", "User %1 authentication failed.")};
    }
}

const char *pickText(const StatusTexts &texts, qint16 status)
{
    switch (status) {
    case Message::asked:
        return texts.asked;
    case Message::done:
        return texts.done;
    case Message::alreadyExists:
        return texts.alreadyExists;
    default:
        return texts.other;
    }
}

// Types 3 to 12 without 7; createUser and authenticateUser lie above the range and name a user.
bool namesFile(qint16 type)
{
    return type >= Message::askFile && type <= Message::revertFile
           && type != Message::unassignedType;
}

// What %1 stands for: the file, or for the user messages the user, whom the answers
// name in their comment.
QString statusArgument(const Message &message)
{
    if (namesFile(message.type))
        return message.fileName;
    return message.status == Message::asked ? message.userName : message.comment;
}

QString hashCheckText(const QStringList &names)
{
    if (names.size() == 1)
        return translated(QT_TRANSLATE_NOOP("QObject", "Checking hash of %1 ..."))
            .arg(names.first());
    return translated(QT_TRANSLATE_NOOP("QObject", "Checking hash of dependencies"));
}

// Text wins over bytes when both are set. An empty fileContent falls back to fileBytes, so sending
// an empty page needs both empty.
QByteArray outgoingContent(const Message &message)
{
    return message.fileContent.isEmpty() ? message.fileBytes : message.fileContent.toUtf8();
}

void writeBody(QDataStream &out, const Message &message)
{
    // Answers are taken out before the switch, whose cases write the request form: a renameFile
    // that is done sends fileName, one that is asked sends fileName, newFileName and comment.
    if (message.status != Message::asked && isPageOperation(message.type)) {
        out << message.fileName;
        return;
    }
    switch (message.type) {
    case Message::fileData: {
        out << message.fileName << message.comment << message.fileHash;
        const QByteArray content = outgoingContent(message);
        // Raw bytes, without the length that << would put before a QByteArray: the content ends
        // where the frame does, so no field can follow it.
        out.writeRawData(content.constData(), int(content.size()));
        return;
    }
    case Message::fileHashList:
        out << message.fileNames << message.fileHashes;
        return;
    case Message::deleteFile:
        out << message.fileName << message.comment;
        return;
    case Message::renameFile:
        out << message.fileName << message.newFileName << message.comment;
        return;
    case Message::revertFile:
        out << message.fileName << message.revision << message.comment;
        return;
    case Message::askFileHash:
        out << message.fileNames;
        return;
    default:
        break;
    }
    // What is left is told apart by type and status: a createUser request sends passwordHash, its
    // answer a comment; types not listed send their comment as well.
    if (carriesFileNameOnly(message.type))
        out << message.fileName;
    else if (message.type == Message::createUser && message.status == Message::asked)
        out << message.passwordHash;
    else
        out << message.comment;
}

// The rest of the frame: a fileData content has no length of its own.
QByteArray restOfFrame(QDataStream &in)
{
    return in.device() ? in.device()->readAll() : QByteArray();
}

// Qt reads a string in steps of a megabyte, setting aside room for each before it reads
// it, so a forged length made a frame of a few bytes cost megabytes; a true length is
// bounded by what is left of the frame, and a longer one is refused before anything is
// set aside for it.
void readString(QDataStream &in, QString &text)
{
    // QDataStream writes this length for a null string, with no characters after it, so it is
    // exempt from the bound.
    constexpr quint32 nullString = 0xffffffff;
    char lengthBytes[sizeof(quint32)];
    QIODevice *device = in.device();
    // peek() leaves the length in place for the >> below. With fewer than four bytes left the
    // check is passed over, and >> itself sets ReadPastEnd.
    if (device && in.status() == QDataStream::Ok
        && device->peek(lengthBytes, sizeof lengthBytes) == qint64(sizeof lengthBytes)) {
        const quint32 length = in.byteOrder() == QDataStream::BigEndian ? qFromBigEndian<quint32>(lengthBytes)
                                                                        : qFromLittleEndian<quint32>(lengthBytes);
        // bytesAvailable() still counts the four length bytes. With 10 bytes available 6 can be
        // text: a length of 6 goes through, 8 is refused.
        if (length != nullString && qint64(length) > device->bytesAvailable() - qint64(sizeof lengthBytes)) {
            text.clear();
            in.setStatus(QDataStream::ReadPastEnd);
            return;
        }
    }
    in >> text;
}

// The content lands in fileBytes even when it was sent from fileContent, since nothing in the
// frame tells text from binary. After a broken string it is not read, and fileBytes keeps its
// earlier value.
void readFileData(QDataStream &in, Message &message)
{
    readString(in, message.fileName);
    readString(in, message.comment);
    readString(in, message.fileHash);
    if (in.status() == QDataStream::Ok)
        message.fileBytes = restOfFrame(in);
}

// Qt's own list reading reserves room for as many strings as the count claims before it
// reads one, so a forged count asks for tens of gigabytes. Every string takes at least
// its four length bytes, which bounds a true count by what is left of the frame.
void readStringList(QDataStream &in, QStringList &list)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return;
    const qint64 left = in.device() ? in.device()->bytesAvailable() : 0;
    // With 20 bytes left the largest count accepted is 5, five empty strings; 6 marks the stream
    // corrupt before reserve() runs.
    if (qint64(count) > left / qint64(sizeof(quint32))) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    list.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        QString text;
        readString(in, text);
        // A string that fails drops those before it, so the caller gets the whole list or an empty
        // one.
        if (in.status() != QDataStream::Ok) {
            list.clear();
            return;
        }
        list.append(text);
    }
}

// The lists are read independently and can differ in length; a receiver that pairs names with
// hashes has to compare the sizes.
void readHashList(QDataStream &in, Message &message)
{
    readStringList(in, message.fileNames);
    if (in.status() == QDataStream::Ok)
        readStringList(in, message.fileHashes);
}

// Reads requests alone, as readBody() takes the answers first. The comment is last for all three
// types; rename and revert put one field of their own before it.
void readPageOperation(QDataStream &in, Message &message)
{
    readString(in, message.fileName);
    if (message.type == Message::renameFile)
        readString(in, message.newFileName);
    else if (message.type == Message::revertFile)
        in >> message.revision;
    readString(in, message.comment);
}

void readBody(QDataStream &in, Message &message)
{
    if (message.status != Message::asked && isPageOperation(message.type)) {
        readString(in, message.fileName);
        return;
    }
    if (message.type == Message::fileData)
        readFileData(in, message);
    else if (message.type == Message::fileHashList)
        readHashList(in, message);
    else if (isPageOperation(message.type))
        readPageOperation(in, message);
    else if (carriesFileNameOnly(message.type))
        readString(in, message.fileName);
    else if (message.type == Message::askFileHash)
        readStringList(in, message.fileNames);
    else if (message.type == Message::createUser && message.status == Message::asked)
        readString(in, message.passwordHash);
    else
        readString(in, message.comment);
}

} // namespace

// Setting hasUser is what makes operator<< send the name and the hash; the hash is stored as 40
// lower-case hex digits.
void Message::setUser(const QString &name, const QString &password)
{
    userName = name;
    hasUser = true;
    passwordHash = QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString Message::statusText() const
{
    if (type == askFileHash)
        return hashCheckText(fileNames);
    return translated(pickText(statusTexts(type), status)).arg(statusArgument(*this));
}

QDataStream &operator<<(QDataStream &out, const Message &message)
{
    out << message.hasUser;
    if (message.hasUser)
        out << message.userName << message.passwordHash;
    out << message.type << message.status;
    writeBody(out, message);
    return out;
}

// Fields that do not travel keep what they held, so read into a fresh Message. The user fields are
// among them when hasUser comes in false.
QDataStream &operator>>(QDataStream &in, Message &message)
{
    in >> message.hasUser;
    if (message.hasUser) {
        readString(in, message.userName);
        readString(in, message.passwordHash);
    }
    in >> message.type >> message.status;
    if (in.status() == QDataStream::Ok)
        readBody(in, message);
    return in;
}
