#ifndef TAVIK_PARAMETEREDITTOOL_H
#define TAVIK_PARAMETEREDITTOOL_H

#include "level/leveldata.h"
#include "level/spritekind.h"
#include "level/spriteparameter.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class Level;
class ParameterWidget;
class Sprite;
struct EditRect;

// The editor's parameter table and what it edits: the values of the sprite it shows, the
// level's global values, or the defaults of a kind. A change typed into the table is
// validated and asked for with the values before and after it; whoever stores it (the
// editor's undo commands) calls the matching set...Values(), which shows it back.
class ParameterEditTool : public QObject
{
    Q_OBJECT

public:
    enum Mode { noParameters = -1, spriteParameters = 0, levelParameters = 1,
                kindParameters = 2 };

    // The table is created without a parent: the main window puts it in its layout. The
    // level and the edges sprites are kept in are not owned.
    ParameterEditTool(Level *level, const EditRect &bounds, QObject *parent);
    ~ParameterEditTool() override;

    ParameterWidget *table() const;
    int mode() const;
    void setMode(int newMode);
    // The sprite's values; typed changes go to that sprite.
    void showSprite(Sprite *sprite, const SpriteParameter &parameter);
    Sprite *shownSprite() const;
    void forgetSprite();
    void showLevelData();
    // Typed changes go to the kind at index, until another one is shown.
    void showKind(int index, const SpriteKind &kind);

    // Store values and show them when the table shows their owner.
    void setSpriteValues(Sprite *edited, const SpriteParameter &parameter);
    // The kinds and the instance counter stay as the level has them.
    void setLevelValues(const LevelData &values);
    void setKindValues(int index, const SpriteKind &kind);

Q_SIGNALS:
    void spriteEditAsked(Sprite *sprite, const SpriteParameter &before,
                         const SpriteParameter &after);
    void levelEditAsked(const LevelData &before, const LevelData &after);
    void kindEditAsked(int index, const SpriteKind &before, const SpriteKind &after);
    void backgroundColorChanged(const QString &colorName);
    void levelLengthChanged();
    // The kind's image is another one: the sprites of the kind take it.
    void kindImageChanged(int index, const SpriteKind &kind);

private Q_SLOTS:
    void apply(const QByteArray &text);

private:
    void show(const QByteArray &text);
    void editSprite(const QByteArray &text);
    void editLevelData(const QByteArray &text);
    void editKind(const QByteArray &text);

    Level *const level;
    const EditRect &bounds;
    QPointer<ParameterWidget> parameterTable;
    QPointer<Sprite> sprite;
    int parameterMode = noParameters;
    // It stays so after a cancelled add-kind dialog.
    int shownKind = -1;
};

#endif
