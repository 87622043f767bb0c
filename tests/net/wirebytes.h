#ifndef TAVIK_WIREBYTES_H
#define TAVIK_WIREBYTES_H

#include "net/connection.h"
#include "net/message.h"

#include <QByteArray>
#include <QDataStream>

// Builds expected wire bytes value by value, as QDataStream at Qt_4_0 writes them.
class WireBytes
{
public:
    WireBytes() : out(&bytes, QIODevice::WriteOnly) { out.setVersion(QDataStream::Qt_4_0); }

    template <typename Value>
    WireBytes &operator<<(const Value &value)
    {
        out << value;
        return *this;
    }
    WireBytes &raw(const QByteArray &data)
    {
        out.writeRawData(data.constData(), int(data.size()));
        return *this;
    }
    QByteArray data() const { return bytes; }

private:
    QByteArray bytes;
    QDataStream out;
};

inline QByteArray serialised(const Message &message)
{
    return (WireBytes() << message).data();
}

// A frame around a body that begins with the frame status.
inline QByteArray frameAround(const QByteArray &body, quint32 magic = Connection::magicNumber)
{
    return (WireBytes() << magic << quint32(body.size())).raw(body).data();
}

inline QByteArray frameOf(const Message &message, qint16 frameStatus = 0)
{
    return frameAround((WireBytes() << frameStatus << message).data());
}

#endif
