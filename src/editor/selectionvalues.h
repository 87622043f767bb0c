#ifndef TAVIK_SELECTIONVALUES_H
#define TAVIK_SELECTIONVALUES_H

#include "level/spriteparameter.h"

#include <QByteArray>
#include <QList>

// The values of several sprites seen as the rows of one sprite table: a parameter text
// and the rows whose values are not the same in all of them. Values count as the same
// when their texts are, which is what the table shows.
class SelectionValues
{
public:
    explicit SelectionValues(const QList<SpriteParameter> &parameters);

    // The first sprite's text: a differing row holds its value.
    QByteArray text() const;
    QList<int> differingRows() const;

    // The sprite's values with only the row's value taken from typed; the other values
    // are copied, not read back from their texts, so they stay exactly as they were.
    static SpriteParameter withRow(const SpriteParameter &parameter, int row,
                                   const SpriteParameter &typed);

private:
    QByteArray firstText;
    QList<int> differing;
};

#endif
