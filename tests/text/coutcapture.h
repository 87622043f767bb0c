/*
 * Swaps the stream buffer of std::cout for one in memory and puts the former one back on
 * destruction, so nested captures must end in reverse order.
 */
#ifndef TAVIK_COUTCAPTURE_H
#define TAVIK_COUTCAPTURE_H

#include <QString>
#include <QStringList>

#include <iostream>
#include <sstream>

// Collects what is written to std::cout for as long as it lives.
class CoutCapture
{
public:
    CoutCapture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture &) = delete;
    CoutCapture &operator=(const CoutCapture &) = delete;

    QString text() const { return QString::fromStdString(buffer.str()); }
    QStringList lines() const { return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

private:
    // Must stay declared before previous, whose initializer already uses it.
    std::ostringstream buffer;
    std::streambuf *previous;
};

#endif
