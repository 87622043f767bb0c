/*
 * Turns sprites into clipboard text and back, matching kinds between levels by image name. Reading
 * takes two passes: the first parses the lines after the marker, collecting images by kind index
 * as well as sprites, and gives up at a bad line; the second translates the kind indexes into the
 * level's own. As translation waits for the whole text, a kind line may also follow the sprites
 * that use it.
 */
#include "editor/spritecliptext.h"

#include "level/level.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

const QString kindWord = QStringLiteral("kind");
const int valuesPerSprite = 11;

// The sprites' own kinds and the shots' kinds of those that fire.
QSet<int> namedKinds(const QList<SpriteParameter> &sprites)
{
    QSet<int> kinds;
    for (const SpriteParameter &sprite : sprites) {
        kinds << sprite.shapeIndex;
        // The shot kind of a sprite that does not fire gets no line on its account, so read() may
        // have only the bare index to go by.
        if (sprite.fireDelay > 0)
            kinds << sprite.fireIndex;
    }
    return kinds;
}

QString kindLines(const QList<SpriteParameter> &sprites, const Level &level)
{
    QList<int> kinds = namedKinds(sprites).values();
    // A set has no dependable order; sorting makes the kind lines come out by rising index.
    std::sort(kinds.begin(), kinds.end());
    QString text;
    for (int index : std::as_const(kinds)) {
        // An index the level does not have has no image to write, so it is passed over.
        if (index >= 0 && index < level.data.kinds.size())
            text += QStringLiteral("%1 %2 %3\n").arg(kindWord).arg(index).arg(
                QString::fromLatin1(level.data.kinds.at(index).pixmapName));
    }
    return text;
}

// "kind <index> <image>": the image is the rest of the line, spaces and all.
bool readKindLine(const QString &line, QMap<int, QString> &images)
{
    const QStringList words = line.split(QLatin1Char(' '));
    if (words.size() < 3 || words.first() != kindWord)
        return false;
    bool isNumber = false;
    const int index = words.at(1).toInt(&isNumber);
    if (!isNumber)
        return false;
    // For "kind 3 big rock.png" the words from the third on are joined again to "big rock.png". A
    // later line for the same index replaces the earlier image.
    images.insert(index, words.mid(2).join(QLatin1Char(' ')));
    return true;
}

// Eleven numbers, each closed by ';'.
std::optional<SpriteParameter> readSpriteLine(const QString &line)
{
    const QStringList values = line.split(QLatin1Char(';'));
    // Eleven closing semicolons split the line into twelve parts, the last one empty or blank,
    // which also lets a carriage return pass.
    if (values.size() != valuesPerSprite + 1 || !values.last().trimmed().isEmpty())
        return std::nullopt;
    for (int index = 0; index < valuesPerSprite; ++index) {
        bool isNumber = false;
        // Only the flag counts here; fromText() reads the values once all eleven are known to be
        // numbers.
        values.at(index).toDouble(&isNumber);
        if (!isNumber)
            return std::nullopt;
    }
    SpriteParameter sprite;
    sprite.fromText(line.trimmed().toLatin1());
    sprite.validate();
    return sprite;
}

int kindOfImage(const Level &level, const QString &image, int first)
{
    for (int index = first; index < level.data.kinds.size(); ++index) {
        if (QString::fromLatin1(level.data.kinds.at(index).pixmapName) == image)
            return index;
    }
    return -1;
}

// -1 when the level has no such kind at or after first.
int levelKind(const Level &level, const QMap<int, QString> &images, int index, int first)
{
    const auto named = images.constFind(index);
    // The image goes before the index: if the text names index 2 as a.png and the level has a.png
    // at 5, the result is 5. The index itself serves when no line names it or the image is not
    // found.
    if (named != images.constEnd()) {
        const int found = kindOfImage(level, *named, first);
        if (found >= 0)
            return found;
    }
    return index >= first && index < level.data.kinds.size() ? index : -1;
}

}

const QString SpriteClipText::marker = QStringLiteral("[Tavik Sprites]");

QString SpriteClipText::write(const QList<SpriteParameter> &sprites, const Level &level)
{
    QString text = marker + QLatin1Char('\n');
    text += kindLines(sprites, level);
    for (const SpriteParameter &sprite : sprites)
        text += QString::fromLatin1(sprite.toText()) + QLatin1Char('\n');
    return text;
}

QList<SpriteParameter> SpriteClipText::read(const QString &text, const Level &level)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.takeFirst().trimmed() != marker)
        return {};
    QMap<int, QString> images;
    QList<SpriteParameter> read;
    for (const QString &line : std::as_const(lines)) {
        if (line.trimmed().isEmpty() || readKindLine(line.trimmed(), images))
            continue;
        const std::optional<SpriteParameter> sprite = readSpriteLine(line);
        if (!sprite)
            return {};
        read.append(*sprite);
    }
    QList<SpriteParameter> sprites;
    for (SpriteParameter sprite : std::as_const(read)) {
        // Searching from 1 keeps kind 0 from being pasted, while a shot below may use it.
        sprite.shapeIndex = levelKind(level, images, sprite.shapeIndex, 1);
        if (sprite.shapeIndex < 0)
            continue;
        sprite.fireIndex = levelKind(level, images, sprite.fireIndex, 0);
        // The default comes from the level's kind, so shapeIndex has to be translated and checked
        // first.
        if (sprite.fireIndex < 0)
            sprite.fireIndex = level.data.kinds.at(sprite.shapeIndex).defaults.fireIndex;
        sprites.append(sprite);
    }
    return sprites;
}
