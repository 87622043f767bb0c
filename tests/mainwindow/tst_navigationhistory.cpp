/*
 * Plays visits and moves on a NavigationHistory and checks the list, the current index and the
 * scroll position kept with each entry. The table of steps covers moving, stopping at both ends
 * and dropping entries; the empty history and the scroll positions have tests of their own. Each
 * run starts from a new history, so the rows do not depend on one another.
 */
#include "mainwindow/navigationhistory.h"

#include <QtTest>

// The back/forward list on its own, with no window: each row plays a sequence of steps
// ("+x" visits x, "<" goes back, ">" goes forward) and compares the list reached.
class TestNavigationHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyHistoryGoesNowhere();
    void stepsMoveAlongTheList_data();
    void stepsMoveAlongTheList();
    void eachEntryKeepsItsScrollPosition();
};

namespace {

QUrl page(const QString &name)
{
    return QUrl(QStringLiteral("tvk://example.org/en/") + name);
}

} // namespace

void TestNavigationHistory::emptyHistoryGoesNowhere()
{
    NavigationHistory history;
    QVERIFY(history.isEmpty());
    QVERIFY(!history.canGoBack());
    QVERIFY(!history.canGoForward());
    QVERIFY(!history.goBack());
    QVERIFY(!history.goForward());
    // With no entry both the index and the scroll position are -1, which keeps them apart from 0,
    // the first entry and the top of a page.
    QCOMPARE(history.currentIndex(), -1);
    QCOMPARE(history.current(), QUrl());
    QCOMPARE(history.scrollPosition(), -1);
}

void TestNavigationHistory::stepsMoveAlongTheList_data()
{
    // Qt Test runs stepsMoveAlongTheList() once for each row. The column names and types here must
    // match its QFETCH lines.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("canGoBack");
    QTest::addColumn<bool>("canGoForward");

    QTest::newRow("one visit") << QStringList{"+a"} << QStringList{"a"} << 0 << false << false;
    QTest::newRow("visits") << QStringList{"+a", "+b", "+c"} << QStringList{"a", "b", "c"} << 2 << true
                            << false;
    QTest::newRow("back") << QStringList{"+a", "+b", "+c", "<"} << QStringList{"a", "b", "c"} << 1
                          << true << true;
    // The first step back goes from index 1 to 0; the other two find nothing behind and must
    // change nothing.
    QTest::newRow("back to the start") << QStringList{"+a", "+b", "<", "<", "<"} << QStringList{"a", "b"}
                                       << 0 << false << true;
    QTest::newRow("back and forth") << QStringList{"+a", "+b", "+c", "<", "<", ">"}
                                    << QStringList{"a", "b", "c"} << 1 << true << true;
    QTest::newRow("forward past the end") << QStringList{"+a", "+b", "<", ">", ">"} << QStringList{"a", "b"}
                                          << 1 << true << false;
    // Two steps back lead from c at index 2 to a at index 0. Visiting d there drops b and c, which
    // leaves a and d with index 1.
    QTest::newRow("a visit drops the entries ahead")
        << QStringList{"+a", "+b", "+c", "<", "<", "+d"} << QStringList{"a", "d"} << 1 << true << false;
    // A repeated visit is not merged with the entry before it.
    QTest::newRow("the same page twice") << QStringList{"+a", "+a"} << QStringList{"a", "a"} << 1 << true
                                         << false;
}

void TestNavigationHistory::stepsMoveAlongTheList()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, pages);
    QFETCH(int, index);
    QFETCH(bool, canGoBack);
    QFETCH(bool, canGoForward);

    NavigationHistory history;
    for (const QString &step : steps) {
        // The results of goBack() and goForward() are ignored here, because some rows step past an
        // end on purpose.
        if (step.startsWith('+'))
            history.push(page(step.mid(1)));
        else if (step == "<")
            history.goBack();
        else
            history.goForward();
    }
    QList<QUrl> urls;
    for (const QString &name : pages)
        urls << page(name);
    QCOMPARE(history.urls(), urls);
    QCOMPARE(history.currentIndex(), index);
    // Needs at least one page in the row, as an empty list has no element to compare with.
    QCOMPARE(history.current(), urls.at(index));
    QCOMPARE(history.canGoBack(), canGoBack);
    QCOMPARE(history.canGoForward(), canGoForward);
}

void TestNavigationHistory::eachEntryKeepsItsScrollPosition()
{
    NavigationHistory history;
    history.push(page("a"));
    // The position belongs to the current entry: 120 stays with a, while b starts at 0 and then
    // gets 45.
    history.setScrollPosition(120);
    history.push(page("b"));
    QCOMPARE(history.scrollPosition(), 0);
    history.setScrollPosition(45);
    QVERIFY(history.goBack());
    QCOMPARE(history.scrollPosition(), 120);
    QVERIFY(history.goForward());
    QCOMPARE(history.scrollPosition(), 45);

    // A visit from the middle starts its entry at the top, not at the dropped one's place.
    QVERIFY(history.goBack());
    // The visit replaces b, whose 45 must not pass to c, and a behind it still has its 120.
    history.push(page("c"));
    QCOMPARE(history.scrollPosition(), 0);
    QVERIFY(history.goBack());
    QCOMPARE(history.scrollPosition(), 120);
}

QTEST_GUILESS_MAIN(TestNavigationHistory)
#include "tst_navigationhistory.moc"
