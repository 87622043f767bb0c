#ifndef TAVIK_PARAMETEREDITTOOL_H
#define TAVIK_PARAMETEREDITTOOL_H

#include "editor/spritechange.h"
#include "level/leveldata.h"
#include "level/spritekind.h"
#include "level/spriteparameter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

class Level;
class ParameterWidget;
class Sprite;
struct EditRect;

// The editor's parameter table and what it edits: the values of the sprite it shows (or
// those several sprites share), the level's global values, or the defaults of a kind. A change typed into the table is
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
    // The values the sprites share, the others blank; a value typed into a row goes to
    // all of them, which keep their other values. The current sprite stays the shown one
    // when it is among them.
    void showSprites(const QList<Sprite *> &group);
    void forgetSprite();
    void showLevelData();
    // Typed changes go to the kind at index, until another one is shown.
    void showKind(int index, const SpriteKind &kind);

    // Store values and show them when the table shows their owner.
    void setSpriteValues(Sprite *edited, const SpriteParameter &parameter);
    void setSpriteValues(const QList<std::pair<Sprite *, SpriteParameter>> &values);
    // The kinds and the instance counter stay as the level has them.
    void setLevelValues(const LevelData &values);
    void setKindValues(int index, const SpriteKind &kind);

Q_SIGNALS:
    void spriteEditAsked(Sprite *sprite, const SpriteParameter &before,
                         const SpriteParameter &after);
    void spritesEditAsked(const QList<SpriteChange> &changes);
    void levelEditAsked(const LevelData &before, const LevelData &after);
    void kindEditAsked(int index, const SpriteKind &before, const SpriteKind &after);
    void backgroundColorChanged(const QString &colorName);
    void levelLengthChanged();
    // The kind's image is another one: the sprites of the kind take it.
    void kindImageChanged(int index, const SpriteKind &kind);

private Q_SLOTS:
    void apply(int row, const QByteArray &text);

private:
    void show(const QByteArray &text);
    void showGroup();
    bool showsGroup() const;
    QList<Sprite *> groupInScene() const;
    void editSprite(const QByteArray &text);
    void editGroup(int row, const QByteArray &text);
    SpriteParameter keptInBounds(SpriteParameter parameter) const;
    void editLevelData(const QByteArray &text);
    void editKind(const QByteArray &text);

    Level *const level;
    const EditRect &bounds;
    QPointer<ParameterWidget> parameterTable;
    QPointer<Sprite> sprite;
    // Empty unless several sprites are shown.
    QList<QPointer<Sprite>> group;
    int parameterMode = noParameters;
    // It stays so after a cancelled add-kind dialog.
    int shownKind = -1;
};

#endif
