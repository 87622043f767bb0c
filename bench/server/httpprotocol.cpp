/*
 * Writes the GET request and judges the answer once the server has closed, by comparing the body's
 * size with the content-length field.
 */
#include "httpprotocol.h"

namespace {

const QByteArray headerEnd = QByteArrayLiteral("\r\n\r\n");
const QByteArray lengthField = QByteArrayLiteral("\r\ncontent-length:");

qint64 contentLength(const QByteArray &header)
{
    // Lowercasing keeps the length, so the position found also holds in header.
    const qsizetype field = header.toLower().indexOf(lengthField);
    if (field < 0)
        return -1;
    const qsizetype start = field + lengthField.size();
    const qsizetype end = header.indexOf("\r\n", start);
    bool isNumber = false;
    const qint64 length = header.mid(start, end - start).trimmed().toLongLong(&isNumber);
    return isNumber ? length : -1;
}

} // namespace

QByteArray HttpProtocol::request(const QString &path)
{
    return "GET " + path.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
}

WireProtocol::AnswerState HttpProtocol::inspect(const QByteArray &received, bool peerClosed) const
{
    if (!peerClosed)
        return AnswerState::Incomplete;
    const qsizetype end = received.indexOf(headerEnd);
    if (end < 0 || !received.startsWith("HTTP/1.") || received.mid(9, 3) != "200")
        return AnswerState::Wrong;
    // Keeps the last field's line break, which contentLength() searches for. With the header end
    // at 100 and 4200 bytes received, the body is 4200 - 100 - 4 = 4096.
    const QByteArray header = received.left(end + 2);
    const qint64 bodySize = received.size() - end - headerEnd.size();
    return contentLength(header) == bodySize ? AnswerState::Complete : AnswerState::Wrong;
}
