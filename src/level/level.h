#ifndef TAVIK_LEVEL_H
#define TAVIK_LEVEL_H

#include "level/instancekey.h"
#include "level/leveldata.h"
#include "level/spritekind.h"
#include "level/spriteparameter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

class LocalStore;

// One level in memory: its global data and kinds, and its sprite instances in the
// order in which scrolling reveals them. LevelReader and LevelWriter read and write its
// file; GamePlay plays it.
class Level
{
public:
    using InstanceMap = std::multimap<InstanceKey, SpriteParameter>;

    // Top of the game view when play starts, in scene pixels.
    static constexpr double gameViewTop = -300.0;

    // Kinds. An index outside the kinds gives a warning and a default value.
    SpriteKind getSpriteKindParameter(int index) const;
    void setSpriteKindParameter(int index, const SpriteKind &kind);
    SpriteParameter getSpriteDefaultParameters(int index) const;
    QString getSpriteKindPixmapName(int index) const;
    int getSpriteKindWidth(int index) const;
    int getSpriteKindHeight(int index) const;
    // The animationName of the kind with frame inserted before its first '.'; null
    // for an index outside the kinds.
    QString getAnimationFileName(int kindIndex, int frame) const;
    // Appends a copy of the kind at index (the last kind if index is outside) that
    // takes its new position as id and shapeIndex; returns that position.
    int addSpriteKindCopy(int index);

    // Instances.
    // Stores a copy numbered with the next instance id, ahead of instances with an
    // equal key.
    SpriteParameter *addSprite(const SpriteParameter &parameter);
    void setInstancesFromItems(const QList<SpriteParameter> &items);
    // Instances of a test game started with the edit view's top at viewTop: what is
    // above the view moves down to the game's start view; colliding sprites already
    // in or below the view are left out. Returns where the test game ends: the level's
    // length, moved down as far as the instances.
    double setInstancesForTest(const QList<SpriteParameter> &items, double viewTop);

    // The store the level's images and sounds are read from; none at first.
    void setPageFiles(const LocalStore *files) { pageFiles = files; }
    // The local file of a page the level names; empty without a store or a name.
    QString pagePath(const QString &pageName) const;
    QStringList soundFilePaths() const;
    // Page names the level needs: images, animation frames and sounds, each followed
    // by its meta page when withMeta is set.
    QStringList neededFiles(bool withMeta) const;
    QString nextLevelName() const;
    bool hasNextLevel() const;

    InstanceMap instances;
    LevelData data;
    QString filePath;

private:
    const LocalStore *pageFiles = nullptr;

    int kindCount() const;
    bool isKindIndex(int index) const;
    InstanceKey keyFor(const SpriteParameter &parameter) const;
    void clearInstances();
};

#endif
