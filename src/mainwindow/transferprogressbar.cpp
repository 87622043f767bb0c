#include "mainwindow/transferprogressbar.h"

#include "client/sizetext.h"

TransferProgressBar::TransferProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setObjectName(QStringLiteral("transferProgress"));
    setTextVisible(true);
    setMaximumWidth(220);
    hide();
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
    setFormat(tr("%1 of %2").arg(SizeText::of(done), SizeText::of(total)));
    setValue(int(qMin(done, total)));
}

void TransferProgressBar::transferEnded()
{
    hide();
}
