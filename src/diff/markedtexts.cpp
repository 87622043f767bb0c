/*
 * Writes the older and newer text of a diff side by side, each call adding to both, with changed
 * runs marked and passages escaped if asked.
 */
#include "diff/markedtexts.h"

namespace {

// What a character that HTML reads as markup is written as; empty for the others.
QLatin1String characterReference(QChar c)
{
    switch (c.unicode()) {
    case u'&':
        return QLatin1String("&amp;");
    case u'<':
        return QLatin1String("&lt;");
    case u'>':
        return QLatin1String("&gt;");
    default:
        return QLatin1String();
    }
}

} // namespace

MarkedTexts::MarkedTexts(QString &olderText, QString &newerText, Passages passageForm)
    : older(olderText), newer(newerText), passages(passageForm)
{
}

void MarkedTexts::addUnchanged(QStringView olderPassage, QStringView newerPassage)
{
    append(older, olderPassage);
    append(newer, newerPassage);
}

// Both texts get both marks even when a run is empty on one side or on both, which keeps the runs
// paired by number.
void MarkedTexts::addRun(QStringView olderRun, QStringView newerRun)
{
    older += QLatin1Char('>');
    append(older, olderRun);
    older += QLatin1Char('<');
    newer += QLatin1Char('>');
    append(newer, newerRun);
    newer += QLatin1Char('<');
}

void MarkedTexts::append(QString &text, QStringView passage) const
{
    if (passages == Passages::AsWritten) {
        text += passage;
        return;
    }
    // Characters before copied are already written. Plain stretches are added whole, when a
    // reference interrupts them or at the end, so a passage without markup is added in one piece.
    int copied = 0;
    for (int i = 0; i < passage.size(); ++i) {
        const QLatin1String reference = characterReference(passage[i]);
        if (reference.isEmpty())
            continue;
        text += passage.mid(copied, i - copied);
        text += reference;
        copied = i + 1;
    }
    text += passage.mid(copied);
}
