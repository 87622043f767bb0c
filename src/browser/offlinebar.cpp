/*
 * A label styled like the editor's notice, which starts hidden and appears once it is given the
 * date of the copy.
 */
#include "browser/offlinebar.h"

#include "browser/noticetextedit.h"

#include <QColor>
#include <QLocale>
#include <QPalette>

OfflineBar::OfflineBar(QWidget *parent) : QLabel(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setWordWrap(true);
    setMargin(4);
    // Without this the label would not paint the Window colour set below.
    setAutoFillBackground(true);
    QPalette barPalette = palette();
    barPalette.setColor(QPalette::Window, QColor(NoticeTextEdit::noticeBackground()));
    setPalette(barPalette);
    hide();
}

void OfflineBar::showSince(const QDateTime &copied)
{
    setText(tr("Offline copy from %1; the server cannot be reached.")
                .arg(QLocale().toString(copied, QLocale::ShortFormat)));
    show();
}
