#ifndef TAVIK_INSTALLEDTRANSLATION_H
#define TAVIK_INSTALLEDTRANSLATION_H

#include <QString>
#include <QStringList>

// The translations installed with the program: beside the executable, or in the
// installation's data folder, found from the executable's folder whatever the
// working folder is.
class InstalledTranslation
{
public:
    static QStringList folders();
    // The first installed copy of the file, or an empty string.
    static QString filePath(const QString &fileName);
};

#endif
