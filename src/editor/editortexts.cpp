/*
 * Looks up the editor's texts in one shared translation context and gives an action's tool tip the
 * shortcut in the platform's notation.
 */
#include "editor/editortexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

QString editorText(const char *text)
{
    return QCoreApplication::translate("GameWidget", text);
}

void setShownShortcut(QAction &action, const QKeySequence &key)
{
    action.setShortcut(key);
    action.setToolTip(QStringLiteral("%1 (%2)").arg(action.text(), key.toString(QKeySequence::NativeText)));
}
