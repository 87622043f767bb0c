/*
 * Gathers the demo pages into one list while the object is constructed; afterwards the list is
 * only read. One DemoArtwork is built first and lent to the levels, which take the picture sizes
 * from it.
 */
#include "demo/democontent.h"

#include "demo/demoartwork.h"
#include "demo/demolevels.h"
#include "demo/demopages.h"
#include "demo/demosounds.h"

#include <QDir>
#include <QFile>

QString DemoContent::translationFileName()
{
    return QStringLiteral("tavik0.3_fr.qm");
}

QString DemoContent::translationPageName()
{
    return QStringLiteral("lang/") + translationFileName();
}

DemoContent::DemoContent(const QString &translationsFolder)
{
    const DemoArtwork artwork;
    pages += artwork.files();
    pages += DemoSounds().files();
    pages += DemoLevels(artwork).files();
    addTranslation(translationsFolder);
    pages += DemoPages::files();
}

void DemoContent::addTranslation(const QString &translationsFolder)
{
    if (translationsFolder.isEmpty())
        return;
    // A file that cannot be opened leaves the page out and translationFound false, without an
    // error.
    QFile file(QDir(translationsFolder).filePath(translationFileName()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    pages.append({translationPageName(), file.readAll(), QStringLiteral("French translation of the client")});
    translationFound = true;
}
