/*
 * Shows a list of described parameters as a three-column table and turns text typed into the value
 * column back into a token string. setParameters() builds the rows, and setContent() then fills
 * them from one token string; edits are ignored between the two. A typed value is checked against
 * its row's type: an accepted one replaces its entry in values and the whole string is emitted, a
 * refused one is put back and its reason shown. QTableWidget reports changes made by code as well
 * as by the user, so acceptEdits is off while cells are rewritten here.
 */
#include "editor/parameterwidget.h"

#include "text/tokenstring.h"

#include <QBrush>
#include <QCloseEvent>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int nameColumn = 0;
constexpr int typeColumn = 1;
constexpr int valueColumn = 2;

// Without Qt::ItemIsEditable a cell can be selected but not opened for typing; code can still set
// its text.
const Qt::ItemFlags readOnlyFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

QString typeWord(ParameterType type)
{
    switch (type) {
    case ParameterType::boolean:
        return ParameterWidget::tr("boolean");
    case ParameterType::integer:
        return ParameterWidget::tr("integer");
    case ParameterType::real:
        return ParameterWidget::tr("real");
    case ParameterType::string:
        break;
    }
    return ParameterWidget::tr("string");
}

// Fills the cell until setContent() brings the real value.
QString initialValue(ParameterType type)
{
    switch (type) {
    case ParameterType::boolean:
        return QStringLiteral("true");
    case ParameterType::integer:
    case ParameterType::real:
        return QStringLiteral("0");
    case ParameterType::string:
        break;
    }
    return QString();
}

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(readOnlyFlags);
    return item;
}

QTableWidgetItem *valueItem(const ParameterDescriptor &descriptor)
{
    auto *item = new QTableWidgetItem(initialValue(descriptor.type));
    item->setToolTip(descriptor.description);
    if (!descriptor.editable) {
        item->setFlags(readOnlyFlags);
        item->setBackground(QBrush(Qt::lightGray));
    }
    return item;
}

// What a page name may hold and the level file can carry: no token delimiter (';', ')',
// '}', ']') and no white space.
bool isKeptInString(QChar character)
{
    // Comparing codes keeps to ASCII, where QChar::isLetter() would also let an accented letter
    // through.
    const char16_t code = character.unicode();
    return (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z')
           || (code >= u'0' && code <= u'9') || code == u'.' || code == u'_' || code == u'#'
           || code == u'/' || code == u'-';
}

// The first character of text that a string value cannot carry, or a null character.
QChar firstUnkeptCharacter(const QString &text)
{
    for (const QChar character : text) {
        if (!isKeptInString(character))
            return character;
    }
    return QChar();
}

// White space at the ends of a typed text is trimmed before the check, so this names one inside
// it, as in "my page". A tab is called a space too.
QString characterName(QChar character)
{
    return character.isSpace() ? ParameterWidget::tr("a space") : QStringLiteral("\"%1\"").arg(character);
}

const QBrush refusedBackground(QColor(255, 220, 220));

} // namespace

ParameterWidget::ParameterWidget(QWidget *parent) : QWidget(parent), table(new QTableWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    table->setMinimumSize(400, 300);
    connect(table, &QTableWidget::itemChanged, this, &ParameterWidget::itemHasChanged);
}

// The table is deleted after this widget's members, by the base destructor; a cell
// editor still open then commits its text, which must not reach itemHasChanged.
ParameterWidget::~ParameterWidget()
{
    disconnect(table, nullptr, this, nullptr);
}

// Must come before setContent(), which reads one value per descriptor. Edits stay off and values
// stays empty until then, so the placeholder texts set here are not taken for typed ones.
void ParameterWidget::setParameters(const QString &title,
                                    const QList<ParameterDescriptor> &newDescriptors,
                                    const QByteArray &newOptionString)
{
    setWindowTitle(title);
    acceptEdits = false;
    optionString = newOptionString;
    descriptors = newDescriptors;
    values.clear();

    // Clearing the table drops its header labels along with the items, so setUpHeaders() has to
    // follow.
    table->clear();
    table->setRowCount(descriptors.size());
    table->setColumnCount(3);
    setUpHeaders();
    for (int row = 0; row < descriptors.size(); ++row)
        addRow(row, descriptors.at(row));
}

void ParameterWidget::setUpHeaders()
{
    table->setHorizontalHeaderLabels({tr("Parameter"), tr("Type"), tr("Value")});
    table->setColumnWidth(nameColumn, 160);
    table->setColumnWidth(typeColumn, 70);
}

void ParameterWidget::addRow(int row, const ParameterDescriptor &descriptor)
{
    table->setItem(row, nameColumn, readOnlyItem(descriptor.name));
    table->setItem(row, typeColumn, readOnlyItem(typeWord(descriptor.type)));
    table->setItem(row, valueColumn, valueItem(descriptor));
}

void ParameterWidget::setContent(const QByteArray &text)
{
    setContent(text, {}, QString());
}

// The text must hold its values in descriptor order, as they are read one after another. A blanked
// row keeps its value in values, so the string emitted after an edit elsewhere still carries it.
void ParameterWidget::setContent(const QByteArray &text, const QList<int> &blankRows,
                                 const QString &blankNote)
{
    if (!isVisible())
        showAtSavedGeometry();
    acceptEdits = false;
    TokenString tokensRead = tokens();
    tokensRead.internalString = text;
    values.clear();
    for (int row = 0; row < descriptors.size(); ++row)
        readRow(tokensRead, row);
    // Blanking comes after the reading, because readRow() writes the cell's text and resets its
    // tool tip.
    for (const int row : blankRows)
        blankRow(row, blankNote);
    acceptEdits = true;
}

// The geometry is known only once closeEvent() has stored it; before that the window system or the
// layout places the widget.
void ParameterWidget::showAtSavedGeometry()
{
    show();
    if (!geometrySaved)
        return;
    resize(savedSize);
    move(savedPosition);
}

// Reading and writing both start from these options, so that a string emitted here can be read
// back by setContent().
TokenString ParameterWidget::tokens() const
{
    TokenString text;
    text << TokenOption("UT") << TokenOption(optionString);
    return text;
}

void ParameterWidget::readRow(TokenString &text, int row)
{
    QByteArray value;
    text >> value;
    values.append(value);
    clearRefusal(row);
    showValue(row, value);
}

// The caller must have edits switched off, since setting the text signals a change. An empty
// boolean value shows as false.
void ParameterWidget::showValue(int row, const QByteArray &value)
{
    QTableWidgetItem *item = table->item(row, valueColumn);
    if (descriptors.at(row).type == ParameterType::boolean) {
        const bool isTrue = !value.isEmpty() && value.at(0) == tokens().trueChar;
        item->setText(isTrue ? QStringLiteral("true") : QStringLiteral("false"));
    } else {
        item->setText(QString::fromLatin1(value));
    }
}

// Puts the last accepted value back: if 12 was stored and "abc" typed, the cell shows 12 again.
// The reason stays as tool tip until clearRefusal() runs for the row.
void ParameterWidget::refuse(int row, const QString &reason)
{
    QTableWidgetItem *item = table->item(row, valueColumn);
    acceptEdits = false;
    showValue(row, values.at(row));
    item->setToolTip(reason);
    item->setBackground(refusedBackground);
    acceptEdits = true;
    // Said at once beside the cell, not only when the pointer rests on it.
    const QRect cellRect = table->visualItemRect(item);
    QToolTip::showText(table->viewport()->mapToGlobal(cellRect.bottomLeft()), reason, table->viewport(),
                       cellRect);
    emit valueRefused(row, reason);
}

// An empty background role gives the cell its normal colour again. Read-only cells are passed
// over, as they would lose their grey.
void ParameterWidget::clearRefusal(int row)
{
    QTableWidgetItem *item = table->item(row, valueColumn);
    item->setToolTip(descriptors.at(row).description);
    if (descriptors.at(row).editable)
        item->setData(Qt::BackgroundRole, QVariant());
}

void ParameterWidget::blankRow(int row, const QString &note)
{
    if (row < 0 || row >= descriptors.size())
        return;
    QTableWidgetItem *item = table->item(row, valueColumn);
    item->setText(QString());
    item->setToolTip(note);
}

// Only the edited value is taken from its cell: reading every cell again would put
// values the user never touched through the conversions of typed text.
void ParameterWidget::itemHasChanged(QTableWidgetItem *senderItem)
{
    if (!acceptEdits)
        return;
    const int row = editedRow(senderItem);
    if (row >= 0) {
        QByteArray value;
        QString reason;
        if (!typedValue(row, &value, &reason)) {
            refuse(row, reason);
            return;
        }
        // Resetting the tool tip and background signals a change too, which would otherwise lead
        // back into this slot.
        acceptEdits = false;
        clearRefusal(row);
        acceptEdits = true;
        values[row] = value;
    }
    // The string is complete even though one cell changed: with 1, 2, 3 stored and 5 typed into
    // the middle row, it carries 1, 5, 3. Being a local copy, it is the same for both signals,
    // even if a receiver of the first calls setContent().
    TokenString text = tokens();
    for (const QByteArray &value : std::as_const(values))
        text << value;
    emit contentChanged(text.internalString);
    emit valueEdited(row, text.internalString);
}

// Gives -1 for an item outside the value column, and for a row whose value has not been read yet,
// so the result is a valid index into values whenever it is not negative.
int ParameterWidget::editedRow(const QTableWidgetItem *item) const
{
    if (!item || item->tableWidget() != table || item->column() != valueColumn)
        return -1;
    const int row = item->row();
    return row < values.size() ? row : -1;
}

// Spaces around the text are not part of the value.
bool ParameterWidget::typedValue(int row, QByteArray *value, QString *reason) const
{
    const QString cell = table->item(row, valueColumn)->text().trimmed();
    TokenString text = tokens();
    text << TokenOption("UF");
    bool held = true;
    switch (descriptors.at(row).type) {
    case ParameterType::boolean: {
        const bool isTrue = cell.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        held = isTrue || cell.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
        if (held)
            text << isTrue;
        else
            *reason = tr("Type true or false.");
        break;
    }
    case ParameterType::integer: {
        // toInt() fails on a fraction such as 3.5 and also on a number out of range, such as
        // 3000000000.
        const int number = cell.toInt(&held);
        if (held)
            text << number;
        else
            *reason = tr("\"%1\" is not a whole number from %2 to %3.")
                          .arg(cell)
                          .arg(std::numeric_limits<int>::min())
                          .arg(std::numeric_limits<int>::max());
        break;
    }
    case ParameterType::real: {
        const double number = cell.toDouble(&held);
        held = held && std::isfinite(number);
        if (held)
            text << number;
        else
            *reason = tr("\"%1\" is not a number.").arg(cell);
        break;
    }
    case ParameterType::string: {
        const QChar unkept = firstUnkeptCharacter(cell);
        held = unkept.isNull();
        if (held)
            text << cell.toLatin1();
        else
            *reason = tr("A name cannot hold %1: it may hold letters a to z, digits and . _ # / -")
                          .arg(characterName(unkept));
        break;
    }
    }
    if (held)
        *value = text.internalString;
    return held;
}

// Closing only hides the widget, so its rows and values live on and setContent() can show it
// again. Position and size are taken while it is still on screen.
void ParameterWidget::closeEvent(QCloseEvent *event)
{
    savedPosition = pos();
    savedSize = size();
    geometrySaved = true;
    hide();
    event->ignore();
}
