#ifndef TAVIK_BENCH_HTTPPROTOCOL_H
#define TAVIK_BENCH_HTTPPROTOCOL_H

#include "wireprotocol.h"

#include <QString>

// HTTP/1.0 without keep-alive: the server closes after its answer, which must be a 200
// whose body has the length its header gives.
class HttpProtocol : public WireProtocol
{
public:
    static QByteArray request(const QString &path);

    AnswerState inspect(const QByteArray &received, bool peerClosed) const override;
};

#endif
