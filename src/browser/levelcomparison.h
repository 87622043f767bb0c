#ifndef TAVIK_LEVELCOMPARISON_H
#define TAVIK_LEVELCOMPARISON_H

#include "level/spriteparameter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Level;

// What changed from an older to a newer revision of a level. A level file does not
// number its sprites, so sprites are matched by what they are: equal sprites are
// unchanged; a sprite of the same kind at the same place has changed parameters; a
// sprite equal but for its place has moved, the like sprites paired so that they move
// the shortest way in all; the others of the newer level were added, those of the older
// level removed. So a sprite removed
// and an equal one added elsewhere read as one move. Every changed value of
// the global data, of a kind or of a sprite kept in place is one parameter change.
class LevelComparison
{
public:
    struct Move
    {
        SpriteParameter older;
        SpriteParameter newer;
    };

    struct ParameterChange
    {
        QString record;      // "Level", "Kind n" or "Sprite at x, y"
        QString parameter;   // the parameter table's label
        QByteArray olderValue;
        QByteArray newerValue;
    };

    LevelComparison(const Level &older, const Level &newer);

    const QList<SpriteParameter> &added() const { return addedSprites; }
    const QList<SpriteParameter> &removed() const { return removedSprites; }
    const QList<Move> &moved() const { return movedSprites; }
    const QList<ParameterChange> &changes() const { return parameterChanges; }

private:
    QList<SpriteParameter> addedSprites;
    QList<SpriteParameter> removedSprites;
    QList<Move> movedSprites;
    QList<ParameterChange> parameterChanges;

    void compareData(const Level &older, const Level &newer);
    void compareKinds(const Level &older, const Level &newer);
    void compareSprites(const Level &older, const Level &newer);
    // One change for each differing value of two parameter texts read with labels.
    void compareTexts(const QString &record, const QStringList &labels, const QByteArray &olderText,
                      const QByteArray &newerText);
};

#endif
