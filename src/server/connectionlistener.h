#ifndef TAVIK_CONNECTIONLISTENER_H
#define TAVIK_CONNECTIONLISTENER_H

#include <QTcpServer>

// Listens for clients and hands on each accepted socket as its bare descriptor, so that
// any thread can take it into a socket of its own.
class ConnectionListener : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

Q_SIGNALS:
    void accepted(qintptr socketDescriptor);

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};

#endif
