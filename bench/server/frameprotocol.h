#ifndef TAVIK_BENCH_FRAMEPROTOCOL_H
#define TAVIK_BENCH_FRAMEPROTOCOL_H

#include "wireprotocol.h"

#include "net/message.h"

// The page protocol: one frame answers, and it must be a message of the expected type.
// The conversation ends when that frame is whole; the client then closes.
class FrameProtocol : public WireProtocol
{
public:
    explicit FrameProtocol(qint16 expectedType) : expectedType(expectedType) {}

    static QByteArray frame(const Message &message);
    // The requests the benchmarks send: a commit of content, and a fetch of a page.
    static Message commitMessage(const QString &name, const QByteArray &content);
    static Message fetchMessage(const QString &name);
    // Wiki text of exactly size bytes, made from seed, with headings, a link and bold words.
    static QByteArray pageContent(const QByteArray &seed, int size = 4096);
    // The message of a whole frame at the start of bytes; false while it is not whole.
    static bool readFrame(const QByteArray &bytes, Message *message, qint64 *frameSize = nullptr);

    AnswerState inspect(const QByteArray &received, bool peerClosed) const override;

private:
    qint16 expectedType;
};

#endif
