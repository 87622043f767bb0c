/*
 * Checks how a raw page name is cleaned and taken apart, with one table row for each shape of
 * name. The data function declares the columns and fills the rows; the test function then runs
 * once per row, parses the raw text a single time and compares each accessor with its column. A
 * further test compares whole names built by the constructor. Nothing is read from disk and no
 * state passes between rows, so their order does not matter.
 */
#include "store/pagename.h"

#include <QtTest>

// Each name is taken apart as the store lays out its directories: the article's
// directory, the file in it, and the parts rights and creation templates ask about.
class TestPageName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void cleanedNamesCompareEqual();
};

void TestPageName::parse_data()
{
    // Row values are matched to columns by position and type, so every row must stream them in the
    // order declared here.
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("nameSpace");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("oldRevision");
    QTest::addColumn<bool>("isOld");
    QTest::addColumn<bool>("isLog");
    QTest::addColumn<bool>("validSuffix");
    QTest::addColumn<bool>("leaves");

    QTest::newRow("article") << "en/A" << "en/A" << "en/A" << "" << "main" << "" << "en/"
                             << -1 << false << false << true << false;
    QTest::newRow("leading slash") << "/en/A" << "en/A" << "en/A" << "" << "main" << "" << "en/"
                                   << -1 << false << false << true << false;
    QTest::newRow("dot component") << "en/./A" << "en/A" << "en/A" << "" << "main" << "" << "en/"
                                   << -1 << false << false << true << false;
    QTest::newRow("talk") << "en/A>talk" << "en/A>talk" << "en/A" << "talk" << "talk" << ""
                          << "en/" << -1 << false << false << true << false;
    QTest::newRow("meta") << "en/A>meta" << "en/A>meta" << "en/A" << "meta" << "meta" << ""
                          << "en/" << -1 << false << false << true << false;
    // A log is not a kind: kind stays empty, and the file name and isLog tell it from the article.
    QTest::newRow("log") << "en/A>log" << "en/A>log" << "en/A" << "" << "log" << "" << "en/"
                         << -1 << false << true << true << false;
    // With two suffixes the file name joins them by a dot, so talk>log becomes talk.log, while
    // kind names the companion alone.
    QTest::newRow("talk log") << "en/A>talk>log" << "en/A>talk>log" << "en/A" << "talk"
                              << "talk.log" << "" << "en/" << -1 << false << true << true << false;
    QTest::newRow("old") << "en/A>old3" << "en/A>old3" << "en/A" << "" << "old3" << "" << "en/"
                         << 3 << true << false << true << false;
    QTest::newRow("talk old") << "en/A>talk>old2" << "en/A>talk>old2" << "en/A" << "talk"
                              << "talk.old2" << "" << "en/" << 2 << true << false << true << false;
    // The prefix old is enough to count as an old revision and to be split off the page; without
    // digits the number stays -1 and the suffix is invalid.
    QTest::newRow("old without number") << "en/A>oldx" << "en/A>oldx" << "en/A" << "" << "oldx"
                                        << "" << "en/" << -1 << true << false << false << false;
    QTest::newRow("contributions") << "user/Anna>contrib>log" << "user/Anna>contrib>log"
                                   << "user/Anna" << "contrib" << "contrib.log" << "user/"
                                   << "user/" << -1 << false << true << true << false;
    // Unlike the row above, contrib without a log behind it is not split off: the whole text stays
    // the page and the file falls back to main.
    QTest::newRow("contrib is no page") << "user/Anna>contrib" << "user/Anna>contrib"
                                        << "user/Anna>contrib" << "" << "main" << "user/"
                                        << "user/" << -1 << false << false << false << false;
    QTest::newRow("unknown suffix") << "en/A>foo" << "en/A>foo" << "en/A>foo" << "" << "main"
                                    << "" << "en/" << -1 << false << false << false << false;
    // The language prefix is the first component with its slash, whatever it is, so here it equals
    // the name space and the en/ behind it is not looked at.
    QTest::newRow("trash") << "trash/en/A" << "trash/en/A" << "trash/en/A" << "" << "main"
                           << "trash/" << "trash/" << -1 << false << false << true << false;
    QTest::newRow("trash talk") << "/trash/en/A>talk" << "trash/en/A>talk" << "trash/en/A"
                                << "talk" << "talk" << "trash/" << "trash/" << -1 << false
                                << false << true << false;
    QTest::newRow("value") << "value/level/Anna" << "value/level/Anna" << "value/level/Anna"
                           << "" << "main" << "value/" << "value/" << -1 << false << false
                           << true << false;
    QTest::newRow("parent left") << "../x" << "../x" << "../x" << "" << "main" << "" << "../"
                                 << -1 << false << false << true << true;
    // The first parent step cancels en, the second has nothing left to cancel and stays, so the
    // name leaves the store.
    QTest::newRow("parent inside") << "/en/../../x" << "../x" << "../x" << "" << "main" << ""
                                   << "../" << -1 << false << false << true << true;
    // A parent step that is used up inside the name does not count as leaving.
    QTest::newRow("parent resolved") << "lang/../en/A" << "en/A" << "en/A" << "" << "main" << ""
                                     << "en/" << -1 << false << false << true << false;
    QTest::newRow("no language") << "Homepage" << "Homepage" << "Homepage" << "" << "main" << ""
                                 << "" << -1 << false << false << true << false;
    QTest::newRow("empty") << "" << "" << "" << "" << "main" << "" << "" << -1 << false << false
                           << true << false;
}

void TestPageName::parse()
{
    QFETCH(QString, raw);
    const PageName parsed = PageName::parse(raw);
    // QTEST takes the expected value from the named column and returns at the first mismatch, so
    // later fields of that row are then not reported.
    QTEST(parsed.name(), "name");
    QTEST(parsed.page(), "page");
    QTEST(parsed.kind(), "kind");
    QTEST(parsed.fileName(), "file");
    QTEST(parsed.nameSpace(), "nameSpace");
    QTEST(parsed.languagePrefix(), "language");
    QTEST(parsed.oldRevision(), "oldRevision");
    QTEST(parsed.isOldRevision(), "isOld");
    QTEST(parsed.isLog(), "isLog");
    QTEST(parsed.hasValidSuffix(), "validSuffix");
    QTEST(parsed.leavesStore(), "leaves");
}

void TestPageName::cleanedNamesCompareEqual()
{
    QCOMPARE(PageName("/en/./A>talk"), PageName("en/A>talk"));
    QVERIFY(PageName("en/A") != PageName("en/A>talk"));
    // Both sides reduce to en/A, one by cleaning and one by dropping its suffix.
    QCOMPARE(PageName("en/./A").page(), PageName("en/A>old0").page());
}

QTEST_APPLESS_MAIN(TestPageName)
#include "tst_pagename.moc"
