/*
 * Splits a server name at its last colon, and falls back to the whole name on the default port
 * unless a number from 1 to 65535 follows.
 */
#include "client/serveraddress.h"

#include "net/connection.h"

ServerAddress ServerAddress::fromName(const QString &serverName)
{
    const ServerAddress onDefaultPort{serverName, Connection::defaultPort};
    const int colon = serverName.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return onDefaultPort;
    const QString host = serverName.left(colon);
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (host.contains(QLatin1Char(':')) && !bracketed)
        return onDefaultPort;  // a bare IPv6 address
    bool isNumber = false;
    const uint port = serverName.mid(colon + 1).toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535)
        return onDefaultPort;
    // "[::1]:8080" becomes host "::1" and port 8080.
    return {bracketed ? host.mid(1, host.size() - 2) : host, quint16(port)};
}
