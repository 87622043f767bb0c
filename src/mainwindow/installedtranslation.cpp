/*
 * Looks for an installed translation file in two folders worked out from the executable's place.
 */
#include "mainwindow/installedtranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef TAVIK_TRANSLATIONS_FROM_BINDIR
// Relative to the executable's folder; a build may define another path.
#define TAVIK_TRANSLATIONS_FROM_BINDIR "../share/tavik/translations"
#endif

QStringList InstalledTranslation::folders()
{
    const QDir executableFolder(QCoreApplication::applicationDirPath());
    return {executableFolder.path(),
            QDir::cleanPath(executableFolder.filePath(QStringLiteral(TAVIK_TRANSLATIONS_FROM_BINDIR)))};
}

QString InstalledTranslation::filePath(const QString &fileName)
{
    // The folder of the executable comes first, so its copy wins.
    for (const QString &folder : folders()) {
        const QFileInfo file(QDir(folder).filePath(fileName));
        if (file.isFile())
            return file.filePath();
    }
    return QString();
}
