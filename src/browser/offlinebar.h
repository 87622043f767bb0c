#ifndef TAVIK_OFFLINEBAR_H
#define TAVIK_OFFLINEBAR_H

#include <QDateTime>
#include <QLabel>

// The bar above a page or a level read from the cache because its server could not be
// reached: it says since when the copy dates. Hidden until shown with that date.
class OfflineBar : public QLabel
{
    Q_OBJECT

public:
    explicit OfflineBar(QWidget *parent = nullptr);

    void showSince(const QDateTime &copied);
};

#endif
