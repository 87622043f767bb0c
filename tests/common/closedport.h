#ifndef TAVIK_CLOSEDPORT_H
#define TAVIK_CLOSEDPORT_H

#include <QHostAddress>
#include <QTcpSocket>

// Holds a loopback port that refuses connections for as long as it lives. A port that
// is merely closed can be taken by a server another test starts meanwhile, and then a
// client meant to find nobody there talks to that server instead. A socket bound but
// not listening keeps the number taken, and a connection to it is refused.
class ClosedPort
{
public:
    // On a given port, such as a stopped server's, or on a free one.
    explicit ClosedPort(quint16 wanted = 0)
    {
        if (socket.bind(QHostAddress::LocalHost, wanted, QAbstractSocket::ReuseAddressHint))
            heldPort = socket.localPort();
    }
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    bool isHeld() const { return heldPort != 0; }
    quint16 port() const { return heldPort; }
    void release()
    {
        socket.abort();
        heldPort = 0;
    }

private:
    QTcpSocket socket;
    quint16 heldPort = 0;
};

#endif
