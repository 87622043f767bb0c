/*
 * Tells binary pages from text pages by the end of the name alone, never by the content.
 */
#include "browser/pagekinds.h"

#include <QStringList>

namespace {

bool endsWithOneOf(const QString &name, const QStringList &extensions)
{
    for (const QString &extension : extensions) {
        // Capitals do not matter: "Photo.PNG" is a picture, but "Photo.png>talk" is not, as the
        // companion suffix comes last.
        if (name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

bool isImagePage(const QString &name)
{
    return endsWithOneOf(name, {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg")});
}

bool isSoundPage(const QString &name)
{
    return endsWithOneOf(name, {QStringLiteral(".wav"), QStringLiteral(".ogg")});
}

// Translations (".qm") are compiled files too.
bool isBinaryPage(const QString &name)
{
    return isImagePage(name) || isSoundPage(name) || name.endsWith(QLatin1String(".qm"));
}
