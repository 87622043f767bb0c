/*
 * Keeps the visited addresses as one list with a position in it; a push in the middle cuts the
 * tail, so the history stays a single line.
 */
#include "mainwindow/navigationhistory.h"

void NavigationHistory::push(const QUrl &url)
{
    index += 1;
    // With A, B, C visited and B shown, index goes from 1 to 2, C is dropped and the new entry
    // lands at 2.
    entries.resize(index);
    entries.append(Entry{url, 0});
}

void NavigationHistory::replaceCurrent(const QUrl &url)
{
    if (!isEmpty())
        entries[index].url = url;
}

bool NavigationHistory::goBack()
{
    if (!canGoBack())
        return false;
    index -= 1;
    return true;
}

bool NavigationHistory::goForward()
{
    if (!canGoForward())
        return false;
    index += 1;
    return true;
}

QUrl NavigationHistory::current() const
{
    return isEmpty() ? QUrl() : entries.at(index).url;
}

QList<QUrl> NavigationHistory::urls() const
{
    QList<QUrl> result;
    result.reserve(entries.size());
    for (const Entry &entry : entries)
        result.append(entry.url);
    return result;
}

void NavigationHistory::setScrollPosition(int position)
{
    if (!isEmpty())
        entries[index].scrollPosition = position;
}

int NavigationHistory::scrollPosition() const
{
    return isEmpty() ? -1 : entries.at(index).scrollPosition;
}
