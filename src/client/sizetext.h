#ifndef TAVIK_SIZETEXT_H
#define TAVIK_SIZETEXT_H

#include <QCoreApplication>
#include <QString>

// A number of bytes as the client shows it to the user: "512.0 kB", "2.0 MB".
class SizeText
{
    Q_DECLARE_TR_FUNCTIONS(SizeText)

public:
    static QString of(qint64 bytes);
};

#endif
