#ifndef TAVIK_NOTICETEXTEDIT_H
#define TAVIK_NOTICETEXTEDIT_H

#include <QTextEdit>

class QLabel;

// A text editor that can show a notice above the edited text, inside its frame; the
// notice is no part of the text.
class NoticeTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit NoticeTextEdit(QWidget *parent = nullptr);

    // Shows the text above the edited text; an empty text takes the notice away.
    void setNotice(const QString &text);
    QLabel *noticeLabel() const { return label; }
    // The colour behind a notice, for notices shown elsewhere to look the same.
    static QString noticeBackground() { return QStringLiteral("#FFF3CD"); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void placeNotice();

    QLabel *const label;
};

#endif
