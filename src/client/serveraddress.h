#ifndef TAVIK_SERVERADDRESS_H
#define TAVIK_SERVERADDRESS_H

#include <QString>

// A server named "host" is reached on the default port; "host:port" names another one.
struct ServerAddress
{
    QString host;
    quint16 port = 0;
    static ServerAddress fromName(const QString &serverName);
};

#endif
