#ifndef TAVIK_DEMOSOUNDS_H
#define TAVIK_DEMOSOUNDS_H

#include "demo/demofile.h"

#include <QList>
#include <QString>
#include <QStringList>

// The wave files of the demo levels: one music loop per level, the explosion and the
// hit sound, synthesised when the object is made.
class DemoSounds
{
public:
    static constexpr int levelCount = 3;

    // The sound list of a level (1 to levelCount): music, explosion, hit.
    static QStringList levelSounds(int level);
    static QString musicName(int level);
    static QString explosionName();
    static QString hitName();

    DemoSounds();

    // The wave pages, each followed by its meta page.
    QList<DemoFile> files() const { return waves; }

private:
    void add(const QString &pageName, const QByteArray &wave, const QString &description);

    QList<DemoFile> waves;
};

#endif
