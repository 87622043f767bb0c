#include "browser/noticetextedit.h"

#include <QEvent>
#include <QLabel>

NoticeTextEdit::NoticeTextEdit(QWidget *parent) : QTextEdit(parent), label(new QLabel(this))
{
    label->setObjectName(QStringLiteral("notice"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background-color: %1; padding: 6px;").arg(noticeBackground()));
    label->hide();
}

void NoticeTextEdit::setNotice(const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    placeNotice();
}

void NoticeTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    placeNotice();
}

// The viewport narrows or widens when a scroll bar comes or goes; the notice follows its
// width, so that it never covers the scroll bar.
bool NoticeTextEdit::viewportEvent(QEvent *event)
{
    const bool handled = QTextEdit::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        placeNotice();
    return handled;
}

void NoticeTextEdit::placeNotice()
{
    if (label->isHidden()) {
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    const QRect area = contentsRect();
    const int width = viewport()->width();
    const int height = label->heightForWidth(width);
    label->setGeometry(area.left(), area.top(), width, height);
    setViewportMargins(0, height, 0, 0);
}
