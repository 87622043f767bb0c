#ifndef TAVIK_DEMOCONTENT_H
#define TAVIK_DEMOCONTENT_H

#include "demo/demofile.h"

#include <QList>
#include <QString>

// All the demo pages, made in memory: pictures and sounds with their meta pages, the
// levels and level templates, the wiki pages, the language names and, when the
// folder holds it, the French translation of the client.
class DemoContent
{
public:
    static QString translationFileName();   // "tavik0.3_fr.qm"
    static QString translationPageName();   // "lang/tavik0.3_fr.qm"

    // Needs a QGuiApplication: the pictures are painted.
    explicit DemoContent(const QString &translationsFolder);

    QList<DemoFile> files() const { return pages; }
    bool hasTranslation() const { return translationFound; }

private:
    void addTranslation(const QString &translationsFolder);

    QList<DemoFile> pages;
    bool translationFound = false;
};

#endif
