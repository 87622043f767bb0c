/*
 * Replaces field keys in a text by their labels in one walk from left to right. Input without '#'
 * is copied in blocks; at a '#' the keys are tried, and a label that replaces one is put in front
 * of the remaining input. The walk then reads the label like any other text, so a '#' further on
 * in it is tried as well.
 */
#include "markup/metafields.h"

#include <QCoreApplication>

namespace {

// The text still to be walked: a label just put in, followed by the rest of the input.
class Remainder
{
public:
    explicit Remainder(QStringView input) : input(input) {}

    int size() const { return int(pending.size() + input.size() - next); }
    bool inInput() const { return pending.isEmpty(); }
    int inputPosition() const { return next; }
    QChar at(int offset) const
    {
        return offset < pending.size() ? pending.at(offset) : input.at(next + offset - pending.size());
    }

    // The comparison runs across the border between pending and input, so a key may begin in a
    // label and end in the input.
    bool startsWith(const QString &key) const
    {
        if (key.size() > size())
            return false;
        for (int i = 0; i < key.size(); ++i)
            if (at(i) != key.at(i))
                return false;
        return true;
    }

    // Uses up pending first: with 2 characters pending, skip(5) clears them and moves next by 3.
    // The count must not exceed size().
    void skip(int count)
    {
        if (count <= pending.size()) {
            pending.remove(0, count);
            return;
        }
        next += count - int(pending.size());
        pending.clear();
    }

    void putInFront(const QString &text) { pending.prepend(text); }

private:
    QStringView input;
    QString pending;
    int next = 0;
};

} // namespace

QStringList metaFieldKeys()
{
    return {QStringLiteral("#AUTHOR"), QStringLiteral("#LICENSE"), QStringLiteral("#SOURCELINK")};
}

// The order must match metaFieldKeys(), because replaceMetaFields pairs keys and labels by index.
QStringList metaFieldLabels()
{
    return {QCoreApplication::translate("BrowserWidget", "Author"),
            QCoreApplication::translate("BrowserWidget", "License"),
            QCoreApplication::translate("BrowserWidget", "Source link")};
}

void replaceMetaFields(QString &text, const QStringList &keys, const QStringList &labels)
{
    if (!text.contains(u'#'))
        return;
    const QString input = text;
    const QStringView view(input);
    QString result;
    result.reserve(input.size() + 64);
    Remainder rest(view);
    while (rest.size() > 0) {
        if (rest.inInput()) {
            const int hash = input.indexOf(u'#', rest.inputPosition());
            const int start = rest.inputPosition();
            const int stop = hash < 0 ? int(input.size()) : hash;
            result += view.mid(start, stop - start);
            rest.skip(stop - start);
            if (rest.size() == 0)
                break;
        }
        if (rest.at(0) == u'#') {
            for (int j = 0; j < keys.size(); ++j) {
                // The loop goes on after a match, so later keys are tried on the text that now
                // stands here, label included.
                if (rest.startsWith(keys.at(j))) {
                    rest.skip(int(keys.at(j).size()));
                    // A key without a label at its index is replaced by an empty string, which can
                    // leave nothing to read at(0) from below.
                    rest.putInFront(labels.value(j));
                }
            }
            if (rest.size() == 0)
                break;
        }
        result += rest.at(0);
        rest.skip(1);
    }
    text = result;
}
