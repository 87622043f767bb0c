#ifndef TAVIK_NAVIGATIONHISTORY_H
#define TAVIK_NAVIGATIONHISTORY_H

#include <QList>
#include <QUrl>

// The addresses visited, with the one shown among them: going back and forth moves
// along the list, and a new address drops the entries ahead of the shown one. Each
// entry keeps where its page was scrolled to, for showing it there again.
class NavigationHistory
{
public:
    void push(const QUrl &url);
    // The shown entry names another address for its page; nothing else moves.
    void replaceCurrent(const QUrl &url);
    bool canGoBack() const { return index > 0; }
    bool canGoForward() const { return index + 1 < entries.size(); }
    // False, and nothing moves, at the end of the list.
    bool goBack();
    bool goForward();

    bool isEmpty() const { return entries.isEmpty(); }
    QUrl current() const;
    int currentIndex() const { return index; }
    QList<QUrl> urls() const;

    // Of the shown entry; a new entry is at the top (0).
    void setScrollPosition(int position);
    int scrollPosition() const;

private:
    struct Entry
    {
        QUrl url;
        int scrollPosition = 0;
    };

    QList<Entry> entries;
    int index = -1;
};

#endif
