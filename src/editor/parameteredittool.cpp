/*
 * Links the parameter table to the sprite, level or kind values behind it. Text typed into the
 * table arrives in apply(), which picks an edit method by the current mode; that method parses and
 * validates the text and emits a signal with the values before and after, storing nothing itself.
 * The set...Values() methods do the storing and refresh the table if it shows what changed. The
 * mode decides how a text is read, so the show methods set it before they fill the table.
 */
#include "editor/parameteredittool.h"

#include "editor/editortexts.h"

#include "editor/editrect.h"
#include "editor/parameterwidget.h"
#include "editor/selectionvalues.h"
#include "game/sprite.h"
#include "level/level.h"
#include "level/parameterdescriptor.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

const QByteArray tableOptions("E;");

}

ParameterEditTool::ParameterEditTool(Level *editedLevel, const EditRect &editBounds,
                                     QObject *parent)
    : QObject(parent), level(editedLevel), bounds(editBounds), parameterTable(new ParameterWidget)
{
    parameterTable->setObjectName(QStringLiteral("parameterTable"));
    // The mode still is noParameters here, so setMode() does not return early and builds the
    // sprite rows.
    setMode(spriteParameters);
    connect(parameterTable, &ParameterWidget::valueEdited, this, &ParameterEditTool::apply);
    // An explicit hide keeps the table hidden when its parent window is shown; the first
    // setContent() brings it up.
    parameterTable->hide();
}

ParameterEditTool::~ParameterEditTool()
{
    // The QPointer is null if a parent widget has already deleted the table, and deleting null
    // does nothing.
    delete parameterTable.data();
}

ParameterWidget *ParameterEditTool::table() const
{
    return parameterTable;
}

int ParameterEditTool::mode() const
{
    return parameterMode;
}

void ParameterEditTool::setMode(int newMode)
{
    // Rebuilding the rows would discard the displayed values, so an unchanged mode leaves the
    // table alone, its title included.
    if (newMode == parameterMode)
        return;
    parameterMode = newMode;
    if (!parameterTable)
        return;
    switch (newMode) {
    case spriteParameters:
        parameterTable->setParameters(editorText("Sprite Parameters"),
                                      spriteParameterDescriptors(true), tableOptions);
        break;
    case levelParameters:
        parameterTable->setParameters(editorText("Level global Parameters"),
                                      levelParameterDescriptors(), tableOptions);
        break;
    case kindParameters:
        parameterTable->setParameters(editorText("Sprite Kind Default Parameters"),
                                      spriteKindDescriptors(), tableOptions);
        break;
    default:
        break;
    }
}

void ParameterEditTool::showSprite(Sprite *shown, const SpriteParameter &parameter)
{
    sprite = shown;
    // With the group empty, showsGroup() is false and typed text goes to this sprite alone.
    group.clear();
    setMode(spriteParameters);
    // If the mode was already spriteParameters, setMode() left the title as it was, which may be a
    // group title such as "3 sprites".
    if (parameterTable)
        parameterTable->setWindowTitle(editorText("Sprite Parameters"));
    show(parameter.toText());
}

Sprite *ParameterEditTool::shownSprite() const
{
    return sprite;
}

void ParameterEditTool::showSprites(const QList<Sprite *> &shown)
{
    // An empty list leaves the table and the current sprite as they are, and first() below needs
    // an element.
    if (shown.isEmpty())
        return;
    group.clear();
    for (Sprite *member : shown)
        group.append(member);
    if (!shown.contains(sprite.data()))
        sprite = shown.first();
    setMode(spriteParameters);
    showGroup();
}

void ParameterEditTool::forgetSprite()
{
    // The table keeps its text; a sprite value typed after this finds no sprite and only logs a
    // warning.
    sprite = nullptr;
    group.clear();
}

void ParameterEditTool::showLevelData()
{
    setMode(levelParameters);
    show(level->data.toText());
}

void ParameterEditTool::showKind(int index, const SpriteKind &kind)
{
    setMode(kindParameters);
    shownKind = index;
    show(kind.toText());
}

void ParameterEditTool::setSpriteValues(Sprite *edited, const SpriteParameter &parameter)
{
    // Stored whatever the table shows, since undo can reach a sprite while level or kind values
    // are displayed. The sprite must not be null.
    edited->setParameter(parameter);
    if (parameterMode != spriteParameters)
        return;
    if (showsGroup()) {
        // One member's new value can make a row shared or differing, so the whole group is
        // compared again.
        if (group.contains(edited))
            showGroup();
    } else if (edited == sprite) {
        show(parameter.toText());
    }
}

// Shown once for all of them.
void ParameterEditTool::setSpriteValues(const QList<std::pair<Sprite *, SpriteParameter>> &values)
{
    // Refreshing only after the loop means the group is compared with all its new values in place,
    // not half changed.
    bool shownChanged = false;
    for (const auto &[edited, parameter] : values) {
        edited->setParameter(parameter);
        shownChanged = shownChanged || edited == sprite || group.contains(edited);
    }
    if (!shownChanged || parameterMode != spriteParameters)
        return;
    if (showsGroup())
        showGroup();
    else if (sprite)
        show(sprite->getParameter().toText());
}

void ParameterEditTool::setLevelValues(const LevelData &values)
{
    LevelData &data = level->data;
    LevelData stored = values;
    // The given values may be an older copy, whose kinds and counter would otherwise overwrite
    // what the level has gained since.
    stored.kinds = data.kinds;
    stored.nextInstanceId = data.nextInstanceId;
    data = stored;
    emit backgroundColorChanged(QString::fromLatin1(data.backgroundColor));
    if (parameterMode == levelParameters)
        show(data.toText());
    // Compared with the edge in use, not with the former length, so the signal is emitted on each
    // call until bounds.top matches.
    if (data.levelLength != bounds.top)
        emit levelLengthChanged();
}

void ParameterEditTool::setKindValues(int index, const SpriteKind &kind)
{
    // Read before the new values are stored, or the comparison below would find no difference.
    const QString oldName = level->getSpriteKindPixmapName(index);
    level->setSpriteKindParameter(index, kind);
    if (index == shownKind && parameterMode == kindParameters)
        show(kind.toText());
    if (QString::fromLatin1(kind.pixmapName) != oldName)
        emit kindImageChanged(index, kind);
}

void ParameterEditTool::apply(int row, const QByteArray &text)
{
    switch (parameterMode) {
    case spriteParameters:
        if (showsGroup() && row >= 0)
            editGroup(row, text);
        else
            editSprite(text);
        break;
    case levelParameters:
        editLevelData(text);
        break;
    case kindParameters:
        editKind(text);
        break;
    default:
        break;
    }
}

void ParameterEditTool::show(const QByteArray &text)
{
    if (parameterTable)
        parameterTable->setContent(text);
}

void ParameterEditTool::showGroup()
{
    const QList<Sprite *> members = groupInScene();
    QList<SpriteParameter> parameters;
    for (const Sprite *member : members)
        parameters.append(member->getParameter());
    const SelectionValues values(parameters);
    if (!parameterTable)
        return;
    parameterTable->setWindowTitle(editorText("%1 sprites").arg(members.size()));
    parameterTable->setContent(values.text(), values.differingRows(),
                               editorText("Differs between the selected sprites"));
}

bool ParameterEditTool::showsGroup() const
{
    return !group.isEmpty();
}

// A removed sprite lives on in its undo command, out of the scene.
QList<Sprite *> ParameterEditTool::groupInScene() const
{
    QList<Sprite *> members;
    for (const QPointer<Sprite> &member : group) {
        // The pointer is null for a deleted sprite, and scene() is null for one that exists but
        // has been taken out of the scene.
        if (member && member->scene())
            members.append(member);
    }
    return members;
}

void ParameterEditTool::editSprite(const QByteArray &text)
{
    SpriteParameter parameter;
    parameter.fromText(text);
    parameter = keptInBounds(parameter);
    if (sprite)
        emit spriteEditAsked(sprite, sprite->getParameter(), parameter);
    else
        qWarning("Error : GameWidget::parameterChanged called without any selected sprite");
    // Shows the corrected values, so typed text that validation or clamping changed does not stay
    // in the cell.
    show(parameter.toText());
}

// Each sprite is validated and kept inside the edges as if edited alone.
void ParameterEditTool::editGroup(int row, const QByteArray &text)
{
    SpriteParameter typed;
    typed.fromText(text);
    QList<SpriteChange> changes;
    const QList<Sprite *> members = groupInScene();
    for (Sprite *member : members) {
        const SpriteParameter before = member->getParameter();
        const SpriteParameter after = keptInBounds(SelectionValues::withRow(before, row, typed));
        // Sprites that end up unchanged are left out: if one of three already has the typed value,
        // the signal carries two changes, and if all have it, no signal is sent.
        if (after != before)
            changes.append({member, before, after});
    }
    if (!changes.isEmpty())
        emit spritesEditAsked(changes);
    // Needed even without changes, to replace the typed text with what the sprites really hold.
    showGroup();
}

SpriteParameter ParameterEditTool::keptInBounds(SpriteParameter parameter) const
{
    // Validation comes first because the resulting shapeIndex picks the kind whose width and
    // height the clamp uses.
    parameter.validate();
    bounds.clamp(parameter, level->getSpriteKindWidth(parameter.shapeIndex),
                 level->getSpriteKindHeight(parameter.shapeIndex));
    return parameter;
}

void ParameterEditTool::editLevelData(const QByteArray &text)
{
    LevelData data = level->data;
    data.fromText(text);
    data.validate();
    // The first argument refers to the level's live data, so a directly connected slot has to copy
    // it before storing the new values.
    emit levelEditAsked(level->data, data);
    // Reads the level again: the table shows the new values if a slot has stored them by now, and
    // returns to the old ones otherwise.
    show(level->data.toText());
}

// Stored at the kind the table shows, which is the selected kind unless an add-kind
// dialog was cancelled since.
void ParameterEditTool::editKind(const QByteArray &text)
{
    SpriteKind kind;
    kind.fromText(text);
    // The path uses the image name just parsed, so this has to follow fromText().
    kind.loadPixmapSize(level->pagePath(QString::fromLatin1(kind.pixmapName)));
    kind.validate();
    emit kindEditAsked(shownKind, level->getSpriteKindParameter(shownKind), kind);
    show(kind.toText());
}
