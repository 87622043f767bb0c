/*
 * Builds the page protocol's request frames and decides from the bytes received so far whether an
 * answer has come. A frame is an eight-byte header, holding magic number and length, then a status
 * and the message. The length counts what follows the header, so frame() fills it in last.
 * inspect() rests on readFrame(), which wants a whole, decodable frame at the start of the bytes.
 */
#include "frameprotocol.h"

#include "net/connection.h"

#include <QBuffer>
#include <QDataStream>

namespace {

constexpr qint64 frameHeaderSize = 8;

} // namespace

QByteArray FrameProtocol::frame(const Message &message)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << Connection::magicNumber << quint32(0) << qint16(0) << message;
    // The length sits behind the four-byte magic number; its zero placeholder is overwritten here,
    // once the final size is known.
    out.device()->seek(4);
    out << quint32(bytes.size() - frameHeaderSize);
    return bytes;
}

bool FrameProtocol::readFrame(const QByteArray &bytes, Message *message, qint64 *frameSize)
{
    if (bytes.size() < frameHeaderSize)
        return false;
    QDataStream header(bytes);
    header.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint32 length = 0;
    header >> magic >> length;
    if (magic != Connection::magicNumber || bytes.size() < frameHeaderSize + qint64(length))
        return false;
    // No copy is made, so the body is valid only while bytes lives.
    QByteArray body = QByteArray::fromRawData(bytes.constData() + frameHeaderSize, qsizetype(length));
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_0);
    qint16 frameStatus = 0;
    in >> frameStatus >> *message;
    if (frameSize)
        *frameSize = frameHeaderSize + qint64(length);
    return in.status() == QDataStream::Ok;
}

WireProtocol::AnswerState FrameProtocol::inspect(const QByteArray &received, bool peerClosed) const
{
    Message answer;
    // False covers a short frame as well as an undecodable one; only the peer's closing turns
    // either into Wrong.
    if (!readFrame(received, &answer))
        return peerClosed ? AnswerState::Wrong : AnswerState::Incomplete;
    return answer.type == expectedType ? AnswerState::Complete : AnswerState::Wrong;
}

Message FrameProtocol::commitMessage(const QString &name, const QByteArray &content)
{
    Message commit(Message::fileData);
    commit.fileName = name;
    commit.comment = QStringLiteral("benchmark commit");
    commit.fileBytes = content;
    return commit;
}

Message FrameProtocol::fetchMessage(const QString &name)
{
    Message fetch(Message::askFile);
    fetch.fileName = name;
    return fetch;
}

QByteArray FrameProtocol::pageContent(const QByteArray &seed, int size)
{
    QByteArray content;
    for (int line = 0; content.size() < size; ++line)
        content += "== " + seed + " section " + QByteArray::number(line)
                   + " ==\nSome text of the benchmark page, with a [[link]] and '''bold''' words.\n";
    // Leaves room for the closing newline: 4095 bytes plus one make 4096.
    content.truncate(size - 1);
    return content + '\n';
}
