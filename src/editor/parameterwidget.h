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
// typed, in its row's type, and every other value exactly as it was read. A typed value
// that its row cannot hold (a number that is none, a name with a character the level file
// cannot carry) is refused: the cell shows its value again, and its tool tip says why.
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
    // A typed value was refused; nothing was emitted.
    void valueRefused(int row, const QString &reason);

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
    // The cell's text in the row's type, without its end character; false, with the
    // reason, when the row cannot hold it.
    bool typedValue(int row, QByteArray *value, QString *reason) const;
    void showValue(int row, const QByteArray &value);
    void refuse(int row, const QString &reason);
    void clearRefusal(int row);

    bool acceptEdits = false;
    QByteArray optionString;
    QList<ParameterDescriptor> descriptors;
    QList<QByteArray> values;   // one per row, as read or as last edited
    QPoint savedPosition;
    QSize savedSize{-1, -1};
    bool geometrySaved = false;
};

#endif
