/*
 * Drives SimpleDialogWidget through its child widgets, found by type or by button text, with
 * simulated keys and clicks. Each test function, and each row of answers, gets a new dialog from
 * init, which cleanup destroys. give() turns one Answer into one user action; answers_data pairs
 * it with the code that exec() must return, and answers plays it inside the dialog's own event
 * loop.
 */
#include "editor/simpledialogwidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

enum class Answer { returnKey, createButton, cancelButton, escapeKey, closeWindow };

// The result when the answer given did not end the dialog.
constexpr int stillOpen = 42;

// The whole text must match, so a mnemonic such as "&Create" would count as another text. Null
// when no button carries it.
QPushButton *button(const QDialog &dialog, const QString &text)
{
    for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

void give(SimpleDialogWidget &dialog, Answer answer)
{
    auto *line = dialog.findChild<QLineEdit *>();
    switch (answer) {
    case Answer::returnKey:
        QTest::keyClick(line, Qt::Key_Return);
        break;
    case Answer::createButton:
        QTest::mouseClick(button(dialog, "Create"), Qt::LeftButton);
        break;
    case Answer::cancelButton:
        QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
        break;
    case Answer::escapeKey:
        QTest::keyClick(line, Qt::Key_Escape);
        break;
    case Answer::closeWindow:
        dialog.close();
        break;
    }
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Answer)

class TestSimpleDialogWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout();
    void prompt();
    void lineHasFocus();
    void answers_data();
    void answers();

private:
    QLineEdit *line() const;
    QLabel *label() const;

    std::unique_ptr<SimpleDialogWidget> dialog;
};

void TestSimpleDialogWidget::init()
{
    dialog = std::make_unique<SimpleDialogWidget>();
}

void TestSimpleDialogWidget::cleanup()
{
    dialog.reset();
}

QLineEdit *TestSimpleDialogWidget::line() const
{
    return dialog->findChild<QLineEdit *>();
}

QLabel *TestSimpleDialogWidget::label() const
{
    return dialog->findChild<QLabel *>();
}

void TestSimpleDialogWidget::layout()
{
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 5);
    QCOMPARE(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), label());
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), line());

    QWidget *row = grid->itemAtPosition(1, 0)->widget();
    // An item that holds a bare layout has no widget, so this also requires the buttons to sit in
    // a widget of their own.
    QVERIFY(row);
    int gridRow, gridColumn, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(row), &gridRow, &gridColumn, &rowSpan, &columnSpan);
    QCOMPARE(rowSpan, 1);
    QCOMPARE(columnSpan, 3);

    auto *buttons = qobject_cast<QHBoxLayout *>(row->layout());
    QVERIFY(buttons);
    QCOMPARE(buttons->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(buttons->count(), 4);
    QVERIFY(buttons->itemAt(0)->spacerItem());
    QCOMPARE(buttons->itemAt(1)->widget(), button(*dialog, "Create"));
    QCOMPARE(buttons->itemAt(2)->widget(), button(*dialog, "Cancel"));
    QVERIFY(buttons->itemAt(3)->spacerItem());
    // QDialog answers Return by clicking its default button. Neither button may take that part,
    // yet the Return row of answers must still end in Accepted.
    for (const char *text : {"Create", "Cancel"}) {
        QVERIFY(!button(*dialog, text)->autoDefault());
        QVERIFY(!button(*dialog, text)->isDefault());
    }
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
}

void TestSimpleDialogWidget::prompt()
{
    QCOMPARE(label()->text(), QString("Page to create:"));
    QVERIFY(dialog->text().isEmpty());

    dialog->setTexts("Add a new kind of sprite", "Id of an already existing sprite kind :");
    QCOMPARE(dialog->windowTitle(), QString("Add a new kind of sprite"));
    QCOMPARE(label()->text(), QString("Id of an already existing sprite kind :"));

    dialog->setText("3");
    QCOMPARE(line()->text(), QString("3"));
    QCOMPARE(dialog->text(), QString("3"));
    // The key goes in at the cursor, which setText leaves at the end: "3" becomes "37", not "73".
    QTest::keyClicks(line(), "7");
    QCOMPARE(dialog->text(), QString("37"));
}

void TestSimpleDialogWidget::lineHasFocus()
{
    dialog->show();
    // There is no focus widget until a window of the application is active, hence the wait before
    // the comparison.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(line()));
}

void TestSimpleDialogWidget::answers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Return") << Answer::returnKey << int(QDialog::Accepted);
    QTest::newRow("Create") << Answer::createButton << int(QDialog::Accepted);
    QTest::newRow("Cancel") << Answer::cancelButton << int(QDialog::Rejected);
    QTest::newRow("Escape") << Answer::escapeKey << int(QDialog::Rejected);
    QTest::newRow("close") << Answer::closeWindow << int(QDialog::Rejected);
}

void TestSimpleDialogWidget::answers()
{
    QFETCH(Answer, answer);
    QFETCH(int, result);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->setText("en/");

    // exec() blocks until the dialog ends, so the answer is queued beforehand and runs once the
    // dialog's event loop turns.
    QTimer::singleShot(0, dialog.get(), [this, answer] {
        // End drops any selection; typing over a selected "en/" would replace it instead of giving
        // "en/newPage".
        QTest::keyClick(line(), Qt::Key_End);
        QTest::keyClicks(line(), "newPage");
        give(*dialog, answer);
        // An answer that leaves the dialog open would keep exec() from returning. Ending it with
        // 42, which is neither Accepted (1) nor Rejected (0), turns that into a failed comparison.
        if (dialog->isVisible())
            dialog->done(stillOpen);
    });
    QCOMPARE(dialog->exec(), result);

    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialog->isVisible());
    // The text must outlive the dialog's end in every row, the rejected ones included.
    QCOMPARE(dialog->text(), QString("en/newPage"));
}

QTEST_MAIN(TestSimpleDialogWidget)
#include "tst_simpledialogwidget.moc"
