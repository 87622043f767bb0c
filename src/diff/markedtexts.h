#ifndef TAVIK_MARKEDTEXTS_H
#define TAVIK_MARKEDTEXTS_H

#include <QString>
#include <QStringView>

// The two texts a diff writes, passage by passage: the unchanged passages as they are and
// each changed run between '>' and '<'. Written for HTML, each passage is escaped as it
// is added, so that the marks are the only '<' and '>' left and no run begins or ends
// inside a character reference.
class MarkedTexts
{
public:
    enum class Passages { AsWritten, HtmlEscaped };

    MarkedTexts(QString &older, QString &newer, Passages passages = Passages::AsWritten);

    void addUnchanged(QStringView olderPassage, QStringView newerPassage);
    void addRun(QStringView olderRun, QStringView newerRun);

private:
    void append(QString &text, QStringView passage) const;

    QString &older;
    QString &newer;
    Passages passages;
};

#endif
