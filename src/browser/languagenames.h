#ifndef TAVIK_LANGUAGENAMES_H
#define TAVIK_LANGUAGENAMES_H

#include <QMap>
#include <QString>

// Adds the entries of a language-names file to names: after the lines
// "[Tavik Language File]" and "0", each entry is a language code (one word) and, on the
// same line, its display name (the rest of the line, as it is). An entry without a name
// is skipped; a later entry for a code replaces the earlier one. A file that cannot be
// opened, or has another first line or version, adds nothing.
void readLanguageNames(const QString &filePath, QMap<QString, QString> &names);

#endif
