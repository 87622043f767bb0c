#ifndef TAVIK_CLIPBOARDICONS_H
#define TAVIK_CLIPBOARDICONS_H

class QPainter;

// Icons of the editor's clipboard: copy, cut, paste and duplicate, each drawn in the
// 32 x 32 design space.
class ClipboardIcons
{
public:
    static void copy(QPainter &painter);
    static void cut(QPainter &painter);
    static void paste(QPainter &painter);
    static void duplicate(QPainter &painter);
};

#endif
