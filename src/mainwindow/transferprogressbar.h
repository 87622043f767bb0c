#ifndef TAVIK_TRANSFERPROGRESSBAR_H
#define TAVIK_TRANSFERPROGRESSBAR_H

#include <QProgressBar>
#include <QString>

// The status bar's gauge of a long download or upload: the bytes of the frame done out
// of its size ("1.2 MB of 2.0 MB"). Frames too small to make anyone wait never show it;
// it hides once the frame is whole or its conversation ends.
class TransferProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    // Frames up to this size go by without a gauge.
    static constexpr qint64 shownAbove = 256 * 1024;

    explicit TransferProgressBar(QWidget *parent = nullptr);

public Q_SLOTS:
    void showProgress(qint64 done, qint64 total);
    void transferEnded();
};

#endif
