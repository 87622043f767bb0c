#ifndef TAVIK_METAPAGE_H
#define TAVIK_METAPAGE_H

#include <QByteArray>
#include <QString>

// The meta page of an uploaded work, as the upload dialog writes it: a description,
// a blank line, then the author and licence fields.
class MetaPage
{
public:
    static QString author();
    static QString license();
    static QByteArray text(const QString &description);
};

#endif
