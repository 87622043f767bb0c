#ifndef TAVIK_EDITORTEXTS_H
#define TAVIK_EDITORTEXTS_H

#include <QString>

class QAction;
class QKeySequence;

// The editor's texts belong to the game view's translation context.
QString editorText(const char *text);

// The key triggers the action, and its tool tip shows the key after the text.
void setShownShortcut(QAction &action, const QKeySequence &key);

#endif
