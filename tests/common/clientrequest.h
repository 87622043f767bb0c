#ifndef TAVIK_CLIENTREQUEST_H
#define TAVIK_CLIENTREQUEST_H

#include "net/connection.h"
#include "net/message.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

// Sends one request over a real client Connection, which closes on a frame over the
// limit, and returns the answer; a message of type -1 when none came.
inline Message askAsClient(quint16 port, const Message &request)
{
    Message answer;
    answer.type = -1;
    Connection connection;
    QEventLoop loop;
    QObject::connect(&connection, &Connection::messageReceived, &loop,
                     [&](const Message &message, Connection *) {
                         if (message.type == Message::connectionOpened) {
                             connection.sendData(request);
                             return;
                         }
                         answer = message;
                         loop.quit();
                     });
    QObject::connect(&connection, &Connection::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    connection.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    return answer;
}

#endif
