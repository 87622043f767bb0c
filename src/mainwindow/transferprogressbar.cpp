#include "mainwindow/transferprogressbar.h"

#include <QLocale>

namespace {

constexpr double kilobyte = 1024.0;
constexpr double megabyte = 1024.0 * 1024.0;

} // namespace

TransferProgressBar::TransferProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setObjectName(QStringLiteral("transferProgress"));
    setTextVisible(true);
    setMaximumWidth(220);
    hide();
}

QString TransferProgressBar::sizeText(qint64 bytes)
{
    const QLocale locale;
    // Megabytes from a thousand kilobytes on: the text stays short and ungrouped.
    if (bytes < 1000 * kilobyte)
        return tr("%1 kB").arg(locale.toString(bytes / kilobyte, 'f', 1));
    return tr("%1 MB").arg(locale.toString(bytes / megabyte, 'f', 1));
}

void TransferProgressBar::showProgress(qint64 done, qint64 total)
{
    // A small frame leaves the gauge as it is: it may be a request beside a long transfer.
    if (total <= shownAbove)
        return;
    // Shown and labelled before the value changes, so that whoever follows the value
    // sees the gauge as it shows that value.
    setVisible(done < total);
    // The largest frame is a few megabytes: its size fits the bar's int range.
    setMaximum(int(total));
    // Computed here rather than from QProgressBar's placeholders, which count in units.
    setFormat(tr("%1 of %2").arg(sizeText(done), sizeText(total)));
    setValue(int(qMin(done, total)));
}

void TransferProgressBar::transferEnded()
{
    hide();
}
