#ifndef TAVIK_MARKUPLINKS_H
#define TAVIK_MARKUPLINKS_H

#include <QString>
#include <QStringView>

class LocalStore;

// The link rules of the wiki markup. Each pass gives what the rule's regular expression
// gives, found leftmost and greedy.

// The first index at or after a position of one of two characters, remembering its last
// answer so that scanning forward stays linear.
class CharacterSearch
{
public:
    CharacterSearch(QStringView text, QChar first, QChar second) : text(text), first(first), second(second) {}
    int from(int position);

private:
    QStringView text;
    QChar first;
    QChar second;
    int askedFrom = -1;
    int found = -1;
};

// A match of "\[\[([^]:]*):(?!//)([^]]*)\]\]": a double-bracket link with a prefix
// before its first colon, that colon not followed by "//".
struct NamespacedLink
{
    int start = -1;
    int colon = -1;
    int close = -1;

    bool isValid() const { return start >= 0; }
    int end() const { return close + 2; }
    QStringView prefix(QStringView text) const { return text.mid(start + 2, colon - start - 2); }
    QStringView rest(QStringView text) const { return text.mid(colon + 1, close - colon - 1); }
};

class NamespacedLinkScanner
{
public:
    explicit NamespacedLinkScanner(QStringView text);
    // The leftmost link starting at or after from, or an invalid one.
    NamespacedLink next(int from);

private:
    QStringView text;
    CharacterSearch colonOrBracket;
    CharacterSearch bracket;
};

// How a link is written out: as an HTML link, or as its label alone.
enum class LinkForm { Html, Label };

// [[Image:target|...]] -> the image element, its source the local file of the target in
// images; other namespaced links stay. The text is HTML: the target's character
// references are read before it is looked up.
void replaceImages(QString &text, const LocalStore &images);
// Cuts out every [[Image:...]] link, found as replaceImages finds them.
void removeImages(QString &text);
// "\[\[([^]|]*)\]\]" -> "<a href=\"\1\">\1</a>", or "\1" as a label.
void replacePlainLinks(QString &text, LinkForm form = LinkForm::Html);
// "\[\[([^]|]*)\|([^]|]*)\]\]" -> "<a href=\"\1\">\2</a>", or "\2" as a label.
void replaceLabelledLinks(QString &text, LinkForm form = LinkForm::Html);

#endif
