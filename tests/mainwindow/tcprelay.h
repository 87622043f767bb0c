#ifndef TAVIK_TCPRELAY_H
#define TAVIK_TCPRELAY_H

#include "closedport.h"

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Listens on a loopback port of its own and passes every connection through, byte for
// byte, to a server on another port. The server behind it can be replaced while the
// port the client knows stays the same: closing the relay makes that port refuse
// connections, as a stopped server's does, and listening again opens it on the same
// number. The port stays the relay's all along, so no other server can take it.
class TcpRelay : public QObject
{
    Q_OBJECT

public:
    explicit TcpRelay(QObject *parent = nullptr);

    bool listen();
    // Stops listening and ends every connection passed through.
    void close();
    void setTarget(quint16 port) { targetPort = port; }
    quint16 port() const { return held.port(); }

private Q_SLOTS:
    void passThrough();

private:
    static void pipe(QTcpSocket *from, QTcpSocket *to);

    ClosedPort held;
    QTcpServer listener;
    quint16 targetPort = 0;
};

#endif
