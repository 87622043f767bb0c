#ifndef TAVIK_DOCUMENTICONS_H
#define TAVIK_DOCUMENTICONS_H

class QPainter;

// Icons of pages and their tools: add, new, open, save, edit, preview, broken file
// and the tool menu, each drawn in the 32 x 32 design space.
class DocumentIcons
{
public:
    static void add(QPainter &painter);
    static void newPage(QPainter &painter);
    static void open(QPainter &painter);
    static void save(QPainter &painter);
    static void edit(QPainter &painter);
    static void preview(QPainter &painter);
    static void brokenFile(QPainter &painter);
    static void tool(QPainter &painter);
};

#endif
