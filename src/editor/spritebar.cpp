/*
 * Keeps an exclusive group of checkable actions. Each stores its id twice: as the action's data,
 * by which the methods here look it up, and as a mapping, by which the signal mapper reports a
 * trigger. The bar hides itself when built and stays out of sight until shown.
 */
#include "editor/spritebar.h"

#include "editor/editortexts.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>
#include <QSignalMapper>

SpriteBar::SpriteBar(QWidget *parent)
    : QToolBar(QStringLiteral("Sprites"), parent),
      group(new QActionGroup(this)),
      signalMapper(new QSignalMapper(this))
{
    group->setExclusive(true);
    hide();
}

void SpriteBar::addSpriteBarAction(const QPixmap &icon, const QString &text, int id,
                                   bool checked)
{
    auto *action = new QAction(QIcon(icon), text, this);
    action->setData(id);
    action->setCheckable(true);
    group->addAction(action);
    addAction(action);
    // Done after joining the group, so that the group unchecks the button checked before.
    action->setChecked(checked);
    // The mapping and the connection have to be in place before the trigger below, or the mapper
    // would report nothing.
    signalMapper->setMapping(action, id);
    connect(action, &QAction::triggered, signalMapper, qOverload<>(&QSignalMapper::map));
    // The checked button of an exclusive group stays checked when triggered.
    if (checked)
        action->trigger();
}

void SpriteBar::updateSpriteBarIcon(const QPixmap &icon, int id)
{
    const QList<QAction *> actions = group->actions();
    for (QAction *action : actions) {
        // Does not stop at the first match as actionOf() does, so buttons sharing an id all get
        // the icon.
        if (action->data() == QVariant(id))
            action->setIcon(QIcon(icon));
    }
}

void SpriteBar::removeSpriteBarAction(int id)
{
    QAction *action = actionOf(id);
    if (!action)
        return;
    signalMapper->removeMappings(action);
    // Deleting the action also takes it out of the bar and the group.
    delete action;
}

void SpriteBar::setShortcut(int id, const QKeySequence &key)
{
    QAction *action = actionOf(id);
    if (!action)
        return;
    setShownShortcut(*action, key);
}

QActionGroup *SpriteBar::actionGroup() const
{
    return group;
}

QSignalMapper *SpriteBar::mapper() const
{
    return signalMapper;
}

QAction *SpriteBar::actionOf(int id) const
{
    const QList<QAction *> actions = group->actions();
    for (QAction *action : actions) {
        if (action->data() == QVariant(id))
            return action;
    }
    return nullptr;
}
