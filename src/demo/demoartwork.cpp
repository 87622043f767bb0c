/*
 * Paints the demo pictures once, in the constructor, and keeps them in one list that serves both
 * size lookups and export. Single pictures enter through add and animations through addExplosion,
 * which stores one picture per frame. files then encodes the list as PNG pages with their meta
 * pages, in the order of insertion.
 */
#include "demo/demoartwork.h"

#include "demo/effectart.h"
#include "demo/metapage.h"
#include "demo/shipart.h"

#include <QBuffer>
#include <QIODevice>

namespace {

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix from which it could be deduced.
    image.save(&buffer, "PNG");
    return bytes;
}

// Puts the number before the first dot, so frame 3 of "en/demo/explosion.png" is
// "en/demo/explosion3.png". The name needs a dot, and none may come before the suffix.
QString frameName(const QString &genericName, int frame)
{
    QString name = genericName;
    name.insert(name.indexOf(QLatin1Char('.')), QString::number(frame));
    return name;
}

} // namespace

QString DemoArtwork::pageName(const QString &fileName)
{
    return QStringLiteral("en/demo/") + fileName;
}

QString DemoArtwork::explosionName()
{
    return pageName(QStringLiteral("explosion.png"));
}

QString DemoArtwork::bigExplosionName()
{
    return pageName(QStringLiteral("bigexplosion.png"));
}

DemoArtwork::DemoArtwork()
{
    add(QStringLiteral("ship.png"), ShipArt::player(), QStringLiteral("The player's ship of the demo levels."));
    add(QStringLiteral("scout.png"), ShipArt::scout(), QStringLiteral("A light scout that flies down in formation."));
    add(QStringLiteral("fighter.png"), ShipArt::fighter(), QStringLiteral("A fighter that fires straight down."));
    add(QStringLiteral("bomber.png"), ShipArt::bomber(), QStringLiteral("A slow, armoured bomber that fires plasma balls."));
    add(QStringLiteral("mothership.png"), ShipArt::mothership(), QStringLiteral("The mothership at the end of the third demo level."));
    add(QStringLiteral("pod.png"), ShipArt::pod(), QStringLiteral("A gun pod that flies beside the mothership."));
    add(QStringLiteral("laser.png"), EffectArt::laser(), QStringLiteral("The laser shot of the player's ship."));
    add(QStringLiteral("bullet.png"), EffectArt::bullet(), QStringLiteral("The bullet fired by the enemies."));
    add(QStringLiteral("plasma.png"), EffectArt::plasma(), QStringLiteral("The heavy plasma ball fired by bombers and the mothership."));
    add(QStringLiteral("asteroid.png"), EffectArt::asteroid(), QStringLiteral("A drifting asteroid."));
    add(QStringLiteral("star.png"), EffectArt::star(), QStringLiteral("A distant star of the scrolling background."));
    add(QStringLiteral("planet.png"), EffectArt::planet(), QStringLiteral("A ringed planet of the scrolling background."));
    // The explosion names are already full page names, unlike the bare file names given to add,
    // which puts the folder in front itself.
    addExplosion(explosionName(), 40, QStringLiteral("Frame %1 of %2 of the explosion of a ship."));
    addExplosion(bigExplosionName(), 100, QStringLiteral("Frame %1 of %2 of the explosion of a large ship."));
}

void DemoArtwork::add(const QString &fileName, const QImage &image, const QString &description)
{
    pictures.append({pageName(fileName), image, description});
}

void DemoArtwork::addExplosion(const QString &genericName, int side, const QString &description)
{
    // Frames count from 1 up to and including explosionFrames, so names and descriptions agree:
    // the third is "Frame 3 of 7". The pictures are appended directly because add would prefix the
    // folder a second time.
    for (int frame = 1; frame <= explosionFrames; ++frame)
        pictures.append({frameName(genericName, frame), EffectArt::explosion(side, frame, explosionFrames),
                         description.arg(frame).arg(explosionFrames)});
}

// The name must match a stored page exactly. The generic explosion names are not stored
// themselves, so their size has to be asked through a frame, such as "en/demo/explosion1.png".
QSize DemoArtwork::size(const QString &pageName) const
{
    for (const Picture &picture : pictures) {
        if (picture.pageName == pageName)
            return picture.image.size();
    }
    return QSize();
}

// The PNG encoding is done anew on each call. The 12 single pictures and two explosions of 7
// frames make 26 pictures, hence 52 files.
QList<DemoFile> DemoArtwork::files() const
{
    QList<DemoFile> result;
    for (const Picture &picture : pictures) {
        result.append({picture.pageName, pngBytes(picture.image), QStringLiteral("Demo picture")});
        result.append({picture.pageName + QStringLiteral(">meta"), MetaPage::text(picture.description),
                       QStringLiteral("Demo picture: author and licence")});
    }
    return result;
}
