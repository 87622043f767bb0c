#ifndef TAVIK_GAMEFIXTURE_H
#define TAVIK_GAMEFIXTURE_H

#include "level/level.h"
#include "level/spritekind.h"
#include "level/spriteparameter.h"
#include "store/localstore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

// Small images, sounds and kinds in a client's temporary store, so that sprites get
// real pixel masks.
namespace GameFixture {

inline QImage opaqueImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

// An opaque frame `border` pixels wide around a transparent middle.
inline QImage ringImage(int size, int border)
{
    QImage image = opaqueImage(size, size);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(border, border, size - 2 * border, size - 2 * border, Qt::transparent);
    return image;
}

inline bool saveImage(const LocalStore &files, const QString &name, const QImage &image)
{
    return image.save(files.localPath(name, CreatePath), "PNG");
}

// A mono 8-bit wave of a few hundred silent samples.
inline bool saveWave(const LocalStore &files, const QString &name)
{
    const QByteArray samples(400, char(128));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(22050) << quint32(22050)
        << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), samples.size());
    QFile file(files.localPath(name, CreatePath));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline SpriteKind kind(int id, const QString &pixmapName, QSize size,
                       const SpriteParameter &defaults = SpriteParameter())
{
    SpriteKind result;
    result.id = id;
    result.pixmapName = pixmapName.toLatin1();
    result.pixmapWidth = size.width();
    result.pixmapHeight = size.height();
    result.defaults = defaults;
    result.defaults.shapeIndex = id;
    return result;
}

inline SpriteParameter parameter(int shapeIndex, double x, double y, int collisionPolicy = 0,
                                 int lifePoints = 1)
{
    SpriteParameter result;
    result.shapeIndex = shapeIndex;
    result.x = x;
    result.y = y;
    result.collisionPolicy = collisionPolicy;
    result.lifePoints = lifePoints;
    return result;
}

// An instance of the kind at (x, y), with the kind's other defaults.
inline SpriteParameter instance(const Level &level, int kind, double x, double y)
{
    SpriteParameter result = level.getSpriteDefaultParameters(kind);
    result.x = x;
    result.y = y;
    return result;
}

// Sprites and scenes that went with deleteLater are gone after this.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace GameFixture

#endif
