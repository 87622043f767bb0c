#ifndef TAVIK_MESSAGE_H
#define TAVIK_MESSAGE_H

#include <QByteArray>
#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The one record that client and server exchange. Which fields travel depends on
// type and status; a message may carry the sender's user name and password hash.
// Reading and writing only encode: what a message means is up to its receiver.
class Message
{
public:
    enum types : qint16 {
        connectionOpened = 0,
        askFileHash = 1,
        fileHashList = 2,
        askFile = 3,
        fileData = 4,
        fileNotFound = 5,
        fileReceived = 6,
        unassignedType = 7,
        writingForbidden = 8,
        writingFailed = 9,
        deleteFile = 10,
        renameFile = 11,
        revertFile = 12,
        createUser = 13,
        authenticateUser = 14
    };
    enum statuses : qint16 { asked = 0, done = 1, failed = 2, alreadyExists = 3 };
    enum errors {
        unknownError = 0,
        hostNotFound = 1,
        connectionRefused = 2,
        connectionTimedOut = 3,
        pageNotFound = 4,
        otherSocketError = 5
    };

    // Servers refuse longer comments: they would fill the logs that every history shows.
    static constexpr int maximumCommentLength = 10000;

    Message() = default;
    explicit Message(qint16 messageType) : type(messageType) {}

    // Sets the user and the SHA-1 of the password: the plain password never leaves the client.
    void setUser(const QString &name, const QString &password);
    QString statusText() const;

    qint16 type = connectionOpened;
    qint16 status = asked;
    QString comment;
    QString fileName;
    QString newFileName;
    qint16 revision = 0;
    QString fileHash;
    QString fileContent;     // a fileData text, sent as UTF-8 in place of fileBytes
    QByteArray fileBytes;    // a fileData content as it travels, and as it is read
    QStringList fileNames;
    QStringList fileHashes;
    bool hasUser = false;
    QString userName;
    QString passwordHash;
    QString localFileName;   // never sent: the file a commit's content is taken from
};

// The message as it stands in a frame after the frame header. A fileData message's
// content runs to the end of the frame, so the reading stream's device must end where
// the frame ends.
QDataStream &operator<<(QDataStream &out, const Message &message);
QDataStream &operator>>(QDataStream &in, Message &message);

Q_DECLARE_METATYPE(Message)

#endif
