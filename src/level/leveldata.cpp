/*
 * Turns a level's global values into two token texts and back: a short one for the parameter table
 * and a full line for the level file, which nests one line per kind. Reading takes the fields in
 * the order in which writing puts them, so a new field needs the same place in both methods of a
 * form. Bringing values into range is a separate step, validate, which neither reading method
 * calls.
 */
#include "level/leveldata.h"

#include "level/recordtext.h"
#include "level/valuerange.h"

#include <QColor>
#include <QString>

namespace {

const int tableSoundFileCount = 3;
const QByteArray emptyCellText(" ");
const QByteArray fallbackBackgroundColor("lightgray");

QByteArray cellText(const QByteArray &value)
{
    return value.isEmpty() ? emptyCellText : value;
}

// The cells shown for sound files the level does not have come back as they were shown
// unless the user filled them: those add no entry, except before a filled one, where an
// empty entry keeps the filled one at its position.
void dropUnfilledSoundCells(QList<QByteArray> &soundFiles, int storedCount)
{
    // With one stored file, the cells "a", " ", " " shrink back to "a", while "a", " ", "b" become
    // "a", "", "b".
    while (soundFiles.size() > storedCount && soundFiles.last() == emptyCellText)
        soundFiles.removeLast();
    for (int index = storedCount; index < soundFiles.size(); ++index) {
        if (soundFiles.at(index) == emptyCellText)
            soundFiles[index].clear();
    }
}

}

QByteArray LevelData::toText() const
{
    TokenString tokens = parameterTextTokens();
    tokens << levelLength << scrollingSpeed << backgroundColor;
    for (int index = 0; index < tableSoundFileCount; ++index)
        tokens << (index < soundFiles.size() ? soundFiles.at(index) : emptyCellText);
    tokens << cellText(nextLevel);
    return tokens.internalString;
}

void LevelData::fromText(const QByteArray &text)
{
    TokenString tokens = parameterTextTokens(text);
    tokens >> levelLength >> scrollingSpeed >> backgroundColor;
    // Taken before the padding below, or the added cells could not be told from the level's own
    // entries. Entries past the third stay untouched, as the table has no cell for them.
    const int storedCount = soundFiles.size();
    while (soundFiles.size() < tableSoundFileCount)
        soundFiles.append(emptyCellText);
    for (int index = 0; index < tableSoundFileCount; ++index)
        tokens >> soundFiles[index];
    dropUnfilledSoundCells(soundFiles, storedCount);
    tokens >> nextLevel;
    if (nextLevel == emptyCellText)
        nextLevel.clear();
}

QByteArray LevelData::toLine() const
{
    QList<QByteArray> kindLines;
    for (const SpriteKind &kind : kinds)
        kindLines.append(kind.toLine());

    TokenString tokens = levelLineTokens();
    tokens << levelLength << scrollingSpeed << backgroundColor << soundFiles << nextLevel
           << kindLines;
    return tokens.internalString;
}

void LevelData::fromLine(const QByteArray &line)
{
    soundFiles.clear();
    kinds.clear();

    QList<QByteArray> kindLines;
    TokenString tokens = levelLineTokens(line);
    tokens >> levelLength >> scrollingSpeed >> backgroundColor >> soundFiles >> nextLevel
           >> kindLines;

    for (const QByteArray &kindLine : kindLines) {
        SpriteKind kind;
        // A fresh kind for each line, so nothing carries over from the one before.
        kind.fromLine(kindLine);
        kinds.append(kind);
    }
}

bool LevelData::validate()
{
    bool changed = clampToRange(scrollingSpeed, 0.05, 10.0);
    // The |= runs each check even after an earlier change, so one call covers all three values.
    changed |= clampToRange(levelLength, -20000.0, -500.0);
    if (!QColor::isValidColorName(QString::fromLatin1(backgroundColor))) {
        backgroundColor = fallbackBackgroundColor;
        changed = true;
    }
    return changed;
}
