#ifndef TAVIK_BENCH_WIREPROTOCOL_H
#define TAVIK_BENCH_WIREPROTOCOL_H

#include <QByteArray>

// How the load generator tells that the answer of one conversation is whole and right.
// The generator itself only connects, writes the request, reads and closes, so that the
// page protocol and HTTP go through the very same socket code.
class WireProtocol
{
public:
    enum class AnswerState { Incomplete, Complete, Wrong };

    virtual ~WireProtocol() = default;
    // What arrived so far, and whether the peer has closed its side.
    virtual AnswerState inspect(const QByteArray &received, bool peerClosed) const = 0;
};

#endif
