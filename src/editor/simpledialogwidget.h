#ifndef TAVIK_SIMPLEDIALOGWIDGET_H
#define TAVIK_SIMPLEDIALOGWIDGET_H

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// A one-line prompt run with exec(): accepted by "Create" or Return in the line,
// rejected by "Cancel" or by closing it.
class SimpleDialogWidget : public QDialog
{
    Q_OBJECT

public:
    explicit SimpleDialogWidget(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &labelText);
    void setText(const QString &text);
    QString text() const;

private:
    QWidget *buttonRow();

    QLabel *const label;
    QLineEdit *const lineEdit;
};

#endif
