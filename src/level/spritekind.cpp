/*
 * Converts a sprite kind to and from its two text forms and keeps its delays, speeds and other
 * limited values in range. The values carry no names in either form, so each reader has to take
 * them in exactly the order its writer puts them. The two orders differ: the table form is one
 * flat list with the defaults at its end, the line form holds the defaults as its second value.
 */
#include "level/spritekind.h"

#include "level/recordtext.h"
#include "level/valuerange.h"

#include <QImageReader>
#include <QSize>

QByteArray SpriteKind::toText() const
{
    TokenString tokens = parameterTextTokens();
    tokens << id << pixmapName << animationName << animationLength << animationDelay;
    // Same options, so the defaults' own text continues this one seamlessly.
    return tokens.internalString + defaults.toText();
}

// Reading a value takes it off the front of internalString, so after five reads the remainder is
// the text of the defaults. The pixmap size keeps its old value.
void SpriteKind::fromText(const QByteArray &text)
{
    TokenString tokens = parameterTextTokens(text);
    tokens >> id >> pixmapName >> animationName >> animationLength >> animationDelay;
    defaults.fromText(tokens.internalString);
}

QByteArray SpriteKind::toLine() const
{
    TokenString tokens = kindLineTokens();
    // The ';' marks inside the defaults do not end this value, because the line's own values are
    // closed by ')'.
    tokens << id << defaults.toText() << pixmapName << pixmapWidth << pixmapHeight
           << animationName << animationLength << animationDelay;
    return tokens.internalString;
}

void SpriteKind::fromLine(const QByteArray &line)
{
    TokenString tokens = kindLineTokens(line);
    QByteArray defaultsText;
    tokens >> id >> defaultsText >> pixmapName >> pixmapWidth >> pixmapHeight
           >> animationName >> animationLength >> animationDelay;
    defaults.fromText(defaultsText);
}

bool SpriteKind::validate()
{
    bool changed = defaults.validate();
    // With |= the clamp runs even if the defaults were already changed. A delay of 250 becomes
    // 100.
    changed |= clampToRange(animationDelay, 0, 100);
    return changed;
}

void SpriteKind::loadPixmapSize(const QString &imagePath)
{
    QImageReader reader(imagePath);
    // Many formats give their size without the whole image being decoded.
    QSize size = reader.size();
    if (!size.isValid())
        size = reader.read().size();   // formats that cannot tell the size up front
    if (!size.isValid())
        size = QSize(0, 0);
    pixmapWidth = size.width();
    pixmapHeight = size.height();
}

bool operator==(const SpriteKind &left, const SpriteKind &right)
{
    return left.id == right.id && left.defaults == right.defaults
           && left.pixmapName == right.pixmapName && left.pixmapWidth == right.pixmapWidth
           && left.pixmapHeight == right.pixmapHeight
           && left.animationName == right.animationName
           && left.animationLength == right.animationLength
           && left.animationDelay == right.animationDelay;
}

bool operator!=(const SpriteKind &left, const SpriteKind &right)
{
    return !(left == right);
}
