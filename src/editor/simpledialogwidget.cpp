/*
 * Builds a small prompt from a label, a line edit and a row of two buttons. Return in the line and
 * the Create button both end in accept(), Cancel in reject(), and the text can still be read once
 * the dialog has closed.
 */
#include "editor/simpledialogwidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SimpleDialogWidget::SimpleDialogWidget(QWidget *parent)
    : QDialog(parent), label(new QLabel(tr("Page to create:"), this)), lineEdit(new QLineEdit(this))
{
    auto *grid = new QGridLayout(this);
    grid->setSpacing(5);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(label, 0, 0);
    grid->addWidget(lineEdit, 0, 1);
    grid->addWidget(buttonRow(), 1, 0, 1, 3);

    connect(lineEdit, &QLineEdit::returnPressed, this, &QDialog::accept);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lineEdit->setFocus();
}

QWidget *SimpleDialogWidget::buttonRow()
{
    // The buttons sit in a widget of their own, so the grid treats them as one item and their
    // widths do not affect its columns separately.
    auto *row = new QWidget(this);
    auto *createButton = new QPushButton(tr("Create"), row);
    auto *cancelButton = new QPushButton(tr("Cancel"), row);
    // Return belongs to the line edit, which accepts on its own.
    createButton->setAutoDefault(false);
    // Push buttons inside a dialog are auto-default unless told otherwise, so Return could press
    // this one.
    cancelButton->setAutoDefault(false);
    connect(createButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides keep the buttons centred at any width.
    layout->addStretch();
    layout->addWidget(createButton);
    layout->addWidget(cancelButton);
    layout->addStretch();
    return row;
}

void SimpleDialogWidget::setTexts(const QString &title, const QString &labelText)
{
    setWindowTitle(title);
    label->setText(labelText);
}

void SimpleDialogWidget::setText(const QString &text)
{
    lineEdit->setText(text);
}

QString SimpleDialogWidget::text() const
{
    return lineEdit->text();
}
