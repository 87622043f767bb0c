/*
 * Compares several sprites value by value through their parameter texts, and carries a single
 * edited value into a sprite. The constructor does the comparing once and the accessors return
 * what it stored. A row number means the same in the differing rows and in withRow(): the position
 * of a value in the parameter text.
 */
#include "editor/selectionvalues.h"

#include "level/recordtext.h"

namespace {

QList<QByteArray> valueTexts(const QByteArray &text)
{
    TokenString tokens = parameterTextTokens(text);
    QList<QByteArray> values;
    // Reading a token uses up part of the internal string, and the loop relies on that to end.
    while (!tokens.internalString.isEmpty()) {
        QByteArray value;
        tokens >> value;
        values.append(value);
    }
    return values;
}

} // namespace

SelectionValues::SelectionValues(const QList<SpriteParameter> &parameters)
{
    // Without sprites both the text and the list of rows stay empty.
    if (parameters.isEmpty())
        return;
    firstText = parameters.first().toText();
    const QList<QByteArray> first = valueTexts(firstText);
    QList<bool> differs(first.size(), false);
    for (qsizetype index = 1; index < parameters.size(); ++index) {
        const QList<QByteArray> other = valueTexts(parameters.at(index).toText());
        // One disagreeing sprite is enough to mark a row, and so is a text too short to have it.
        // Values 3, 5 and 3, 7 leave row 0 false and make row 1 true.
        for (qsizetype row = 0; row < first.size(); ++row)
            differs[row] = differs.at(row) || row >= other.size() || other.at(row) != first.at(row);
    }
    for (qsizetype row = 0; row < differs.size(); ++row) {
        if (differs.at(row))
            differing.append(int(row));
    }
}

QByteArray SelectionValues::text() const
{
    return firstText;
}

QList<int> SelectionValues::differingRows() const
{
    return differing;
}

// The rows are in the order of SpriteParameter::toText().
SpriteParameter SelectionValues::withRow(const SpriteParameter &parameter, int row,
                                         const SpriteParameter &typed)
{
    SpriteParameter result = parameter;
    switch (row) {
    case 0:
        result.shapeIndex = typed.shapeIndex;
        break;
    case 1:
        result.x = typed.x;
        break;
    case 2:
        result.y = typed.y;
        break;
    case 3:
        result.z = typed.z;
        break;
    case 4:
        result.xSpeed = typed.xSpeed;
        break;
    case 5:
        result.ySpeed = typed.ySpeed;
        break;
    case 6:
        result.limitPolicy = typed.limitPolicy;
        break;
    case 7:
        result.collisionPolicy = typed.collisionPolicy;
        break;
    case 8:
        result.fireIndex = typed.fireIndex;
        break;
    case 9:
        result.fireDelay = typed.fireDelay;
        break;
    case 10:
        result.lifePoints = typed.lifePoints;
        break;
    // A row outside 0 to 10 gives the parameter back unchanged.
    default:
        break;
    }
    return result;
}
