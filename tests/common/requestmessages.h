#ifndef TAVIK_REQUESTMESSAGES_H
#define TAVIK_REQUESTMESSAGES_H

#include "net/message.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Requests as a client sends them, for tests that speak to a server by hand.

inline Message askFileRequest(const QString &fileName)
{
    Message message(Message::askFile);
    message.fileName = fileName;
    return message;
}

inline Message askHashesRequest(const QStringList &fileNames)
{
    Message message(Message::askFileHash);
    message.fileNames = fileNames;
    return message;
}

// A commit of content, based on the copy whose hash is baseHash (none: no comparison).
inline Message commitRequest(const QString &fileName, const QByteArray &content,
                             const QString &comment = QString(), const QString &baseHash = QString())
{
    Message message(Message::fileData);
    message.fileName = fileName;
    message.fileBytes = content;
    message.fileHash = baseHash;
    message.comment = comment;
    return message;
}

// The lines of a text, without the empty one after its last line feed.
inline QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

#endif
