#ifndef TAVIK_DEMOARTWORK_H
#define TAVIK_DEMOARTWORK_H

#include "demo/demofile.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Every picture of the demo levels, painted when the object is made, with the page
// names they are stored under.
class DemoArtwork
{
public:
    static constexpr int explosionFrames = 7;

    // The page of a demo file: "en/demo/" + file name.
    static QString pageName(const QString &fileName);
    // Generic animation names: frame n of "en/demo/explosion.png" is "en/demo/explosion<n>.png".
    static QString explosionName();
    static QString bigExplosionName();

    DemoArtwork();

    // Size of the picture stored under the page name; empty for an unknown name.
    QSize size(const QString &pageName) const;
    // The PNG pages, each followed by its meta page.
    QList<DemoFile> files() const;

private:
    struct Picture
    {
        QString pageName;
        QImage image;
        QString description;
    };

    void add(const QString &fileName, const QImage &image, const QString &description);
    void addExplosion(const QString &genericName, int side, const QString &description);

    QList<Picture> pictures;
};

#endif
