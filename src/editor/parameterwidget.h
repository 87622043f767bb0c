#ifndef TAVIK_PARAMETERWIDGET_H
#define TAVIK_PARAMETERWIDGET_H

#include "level/parameterdescriptor.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QTableWidget;
class QTableWidgetItem;
class TokenString;

// A three-column table (name, type, value) of the values of one parameter text. The
// descriptors say what each row is; the option string sets the value end character.
// A user edit emits the whole table as a parameter text again: the edited value as
// typed, converted to its row's type, and every other value exactly as it was read.
// Closing the widget only hides it; the next setContent shows it again where it was.
class ParameterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ParameterWidget(QWidget *parent = nullptr);
    ~ParameterWidget() override;

    // Rebuilds the table; edits are ignored until the next setContent.
    void setParameters(const QString &title, const QList<ParameterDescriptor> &descriptors,
                       const QByteArray &optionString);
    // Shows the values of a parameter text without emitting contentChanged.
    void setContent(const QByteArray &text);
    // The same, with the value cells of the blank rows left empty and the note as their
    // tool tip. A blank row's value stays in the emitted text until the user types one.
    void setContent(const QByteArray &text, const QList<int> &blankRows,
                    const QString &blankNote);

    QTableWidget *const table;

Q_SIGNALS:
    void contentChanged(const QByteArray &text);
    // Right after contentChanged: the row the user edited, -1 for none.
    void valueEdited(int row, const QByteArray &text);

public Q_SLOTS:
    void itemHasChanged(QTableWidgetItem *senderItem);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpHeaders();
    void addRow(int row, const ParameterDescriptor &descriptor);
    void showAtSavedGeometry();
    TokenString tokens() const;
    void readRow(TokenString &text, int row);
    void blankRow(int row, const QString &note);
    int editedRow(const QTableWidgetItem *item) const;
    QByteArray typedValue(int row) const;

    bool acceptEdits = false;
    QByteArray optionString;
    QList<ParameterDescriptor> descriptors;
    QList<QByteArray> values;   // one per row, as read or as last edited
    QPoint savedPosition;
    QSize savedSize{-1, -1};
    bool geometrySaved = false;
};

#endif
