#include "editor/parameteredittool.h"

#include "editor/editrect.h"
#include "editor/parameterwidget.h"
#include "game/sprite.h"
#include "level/level.h"
#include "level/parameterdescriptor.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {

const QByteArray tableOptions("E;");

// The editor's texts belong to the game view's translation context.
QString translated(const char *text)
{
    return QCoreApplication::translate("GameWidget", text);
}

}

ParameterEditTool::ParameterEditTool(Level *editedLevel, const EditRect &editBounds,
                                     QObject *parent)
    : QObject(parent), level(editedLevel), bounds(editBounds), parameterTable(new ParameterWidget)
{
    parameterTable->setObjectName(QStringLiteral("parameterTable"));
    setMode(spriteParameters);
    connect(parameterTable, &ParameterWidget::contentChanged, this, &ParameterEditTool::apply);
    parameterTable->hide();
}

ParameterEditTool::~ParameterEditTool()
{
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
    if (newMode == parameterMode)
        return;
    parameterMode = newMode;
    if (!parameterTable)
        return;
    switch (newMode) {
    case spriteParameters:
        parameterTable->setParameters(translated("Sprite Parameters"),
                                      spriteParameterDescriptors(true), tableOptions);
        break;
    case levelParameters:
        parameterTable->setParameters(translated("Level global Parameters"),
                                      levelParameterDescriptors(), tableOptions);
        break;
    case kindParameters:
        parameterTable->setParameters(translated("Sprite Kind Default Parameters"),
                                      spriteKindDescriptors(), tableOptions);
        break;
    default:
        break;
    }
}

void ParameterEditTool::showSprite(Sprite *shown, const SpriteParameter &parameter)
{
    sprite = shown;
    setMode(spriteParameters);
    show(parameter.toText());
}

Sprite *ParameterEditTool::shownSprite() const
{
    return sprite;
}

void ParameterEditTool::forgetSprite()
{
    sprite = nullptr;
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
    edited->setParameter(parameter);
    if (edited == sprite && parameterMode == spriteParameters)
        show(parameter.toText());
}

void ParameterEditTool::setLevelValues(const LevelData &values)
{
    LevelData &data = level->data;
    LevelData stored = values;
    stored.kinds = data.kinds;
    stored.nextInstanceId = data.nextInstanceId;
    data = stored;
    emit backgroundColorChanged(QString::fromLatin1(data.backgroundColor));
    if (parameterMode == levelParameters)
        show(data.toText());
    if (data.levelLength != bounds.top)
        emit levelLengthChanged();
}

void ParameterEditTool::setKindValues(int index, const SpriteKind &kind)
{
    const QString oldName = level->getSpriteKindPixmapName(index);
    level->setSpriteKindParameter(index, kind);
    if (index == shownKind && parameterMode == kindParameters)
        show(kind.toText());
    if (QString::fromLatin1(kind.pixmapName) != oldName)
        emit kindImageChanged(index, kind);
}

void ParameterEditTool::apply(const QByteArray &text)
{
    switch (parameterMode) {
    case spriteParameters:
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

void ParameterEditTool::editSprite(const QByteArray &text)
{
    SpriteParameter parameter;
    parameter.fromText(text);
    parameter.validate();
    bounds.clamp(parameter, level->getSpriteKindWidth(parameter.shapeIndex),
                 level->getSpriteKindHeight(parameter.shapeIndex));
    if (sprite)
        emit spriteEditAsked(sprite, sprite->getParameter(), parameter);
    else
        qWarning("Error : GameWidget::parameterChanged called without any selected sprite");
    show(parameter.toText());
}

void ParameterEditTool::editLevelData(const QByteArray &text)
{
    LevelData data = level->data;
    data.fromText(text);
    data.validate();
    emit levelEditAsked(level->data, data);
    show(level->data.toText());
}

// Stored at the kind the table shows, which is the selected kind unless an add-kind
// dialog was cancelled since.
void ParameterEditTool::editKind(const QByteArray &text)
{
    SpriteKind kind;
    kind.fromText(text);
    kind.loadPixmapSize(level->pagePath(QString::fromLatin1(kind.pixmapName)));
    kind.validate();
    emit kindEditAsked(shownKind, level->getSpriteKindParameter(shownKind), kind);
    show(kind.toText());
}
