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
    while (soundFiles.size() < tableSoundFileCount)
        soundFiles.append(emptyCellText);
    for (int index = 0; index < tableSoundFileCount; ++index)
        tokens >> soundFiles[index];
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
        kind.fromLine(kindLine);
        kinds.append(kind);
    }
}

bool LevelData::validate()
{
    bool changed = clampToRange(scrollingSpeed, 0.05, 10.0);
    changed |= clampToRange(levelLength, -20000.0, -500.0);
    if (!QColor::isValidColorName(QString::fromLatin1(backgroundColor))) {
        backgroundColor = fallbackBackgroundColor;
        changed = true;
    }
    return changed;
}
