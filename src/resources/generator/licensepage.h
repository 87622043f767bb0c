#ifndef TAVIK_LICENSEPAGE_H
#define TAVIK_LICENSEPAGE_H

#include <QByteArray>
#include <QString>

// The licence text as a small HTML page: escaped and kept preformatted.
class LicensePage
{
public:
    static QByteArray fromPlainText(const QString &text);
    // The page of the text file at path; empty when it cannot be read.
    static QByteArray fromFile(const QString &path);
};

#endif
