/*
 * Emits each accepted descriptor as a signal; no QTcpSocket is created here.
 */
#include "server/connectionlistener.h"

void ConnectionListener::incomingConnection(qintptr socketDescriptor)
{
    Q_EMIT accepted(socketDescriptor);
}
