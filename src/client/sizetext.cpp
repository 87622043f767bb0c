#include "client/sizetext.h"

#include <QLocale>

namespace {

constexpr double kilobyte = 1024.0;
constexpr double megabyte = 1024.0 * 1024.0;

} // namespace

QString SizeText::of(qint64 bytes)
{
    const QLocale locale;
    // Megabytes from a thousand kilobytes on: the text stays short and ungrouped.
    if (bytes < 1000 * kilobyte)
        return tr("%1 kB").arg(locale.toString(bytes / kilobyte, 'f', 1));
    return tr("%1 MB").arg(locale.toString(bytes / megabyte, 'f', 1));
}
