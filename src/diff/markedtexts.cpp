#include "diff/markedtexts.h"

MarkedTexts::MarkedTexts(QString &olderText, QString &newerText, Passages passageForm)
    : older(olderText), newer(newerText), passages(passageForm)
{
}

void MarkedTexts::addUnchanged(QStringView olderPassage, QStringView newerPassage)
{
    append(older, olderPassage);
    append(newer, newerPassage);
}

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
    for (const QChar c : passage) {
        if (c == u'&')
            text += QLatin1String("&amp;");
        else if (c == u'<')
            text += QLatin1String("&lt;");
        else if (c == u'>')
            text += QLatin1String("&gt;");
        else
            text += c;
    }
}
