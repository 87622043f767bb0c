/*
 * Checks how two revisions of a text are compared and shown side by side. Tables of small cases
 * fix the expected marking, and both the program's functions and the plain LiteralDiff versions
 * have to meet them. Random texts then go through both, which must agree exactly, down to the
 * choice between equally long common substrings. Further tests cover runs beyond the length cap,
 * the time needed for long texts, and whole diff pages made from files in a temporary store.
 */
#include "browser/commonsubstring.h"
#include "browser/diffpage.h"
#include "browser/metafields.h"
#include "browser/pageframe.h"
#include "browser/revisiondiff.h"
#include "literaldiff.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QtTest>

#include <memory>
#include <random>

namespace {

// A differing run as the page shows it. An empty run still gives a pair of tags, so red("")
// appears in the expected texts wherever two common parts meet or a text begins or ends in common.
QString red(const QString &text)
{
    return "<FONT color=#FF0000>" + text + "</FONT>";
}

// WriteOnly empties an existing file first. The file is closed on return, so diffPage() finds the
// full content.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// One table row without its tr tags: the older revision on the left, the newer on the right, each
// half the width.
QString cells(const QString &first, const QString &second)
{
    return "<td width=\"50%\">" + first + "</td><td width=\"50%\">" + second + "</td>";
}

// The expected diff page: a row of titles, a row with the revert link under the older revision
// only, and a row with the two marked texts. framePage() then adds the frame for the same URL, so
// the comparison covers the table and leaves the details of the frame to its own tests.
QString framedDiff(const QString &olderTitle, const QString &newerTitle, const QString &revert,
                   const QString &older, const QString &newer, const QString &url)
{
    QString page = "<table><tr>" + cells("<b>" + olderTitle + "</b><br />", "<b>" + newerTitle + "</b><br />")
                   + "</tr><tr>" + cells(revert + "<br />", " <br />") + "</tr><tr>" + cells(older, newer)
                   + "</tr></table>";
    framePage(page, QString(), false, QUrl(url));
    return page;
}

// Writes line breaks as a visible \n, so a failing pair prints on one line. The copy keeps the
// caller's text unchanged.
QString readable(const QString &text)
{
    return QString(text).replace("\n", "\\n");
}

// Pairs of texts over a few letters, the newer one made from the older one by random
// edits (or unrelated), so that common substrings and ties between them are frequent.
class TextPairs
{
public:
    // The seed is fixed in each test, so a failure comes back on the next run with the same
    // library.
    explicit TextPairs(unsigned seed) : random(seed) {}

    // Both ends are included, and low must not exceed high.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // Draws from the first letters of the alphabet: with letters = 3 the text consists of a, b and
    // c. A length of 0 gives an empty text.
    QString text(int length, int letters)
    {
        QString result;
        for (int i = 0; i < length; ++i)
            result += QChar(u'a' + between(0, letters - 1));
        return result;
    }

    // Two to five letters make chance matches and ties common. One pair in ten is unrelated; the
    // others differ by up to five edits, each of which takes out and puts in up to six characters.
    // No edits at all, and so equal texts, can happen too.
    std::pair<QString, QString> next(int longest)
    {
        const int letters = between(2, 5);
        const QString older = text(between(0, longest), letters);
        if (between(0, 9) == 0)
            return {older, text(between(0, longest), letters)};
        QString newer = older;
        const int edits = between(0, 5);
        for (int i = 0; i < edits; ++i) {
            const int at = between(0, int(newer.size()));
            // Keeps the removal inside the text: at position 8 of 10 characters at most 2 can go.
            // A position at the very end leaves 0, and the edit then just appends.
            const int removed = between(0, std::min(6, int(newer.size()) - at));
            newer.replace(at, removed, text(between(0, 6), letters));
        }
        return {older, newer};
    }

private:
    std::mt19937 random;
};

// Names the two texts and the cap in a failure message, which is enough to repeat the case by
// hand.
QString pairText(const QString &older, const QString &newer, int cap)
{
    return QString("\"%1\" / \"%2\", cap %3").arg(older, newer).arg(cap);
}

} // namespace

// The _data slots feed the tables of small cases; the tests whose names speak of agreement make
// their own random pairs and compare with LiteralDiff. The store is needed only by the diffPage
// tests but is set up for each.
class TestRevisionDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void markDifferences_data();
    void markDifferences();
    void diffTexts_data();
    void diffTexts();
    void revisionOfPage_data();
    void revisionOfPage();

    void finderAgreesWithLiteralSearch();
    void markingAgreesWithLiteralMarking();
    void diffTextsAgreeWithLiteralSteps();
    void tieChainsAgreeWithLiteralMarking();
    void lengthCapAndExtensionOnLongRuns();
    void longRunsHaveLinearCost();

    void diffPageOfText();
    void diffPageAgainstOldRevision();
    void diffPageOfPicture();
    void diffPageOfMissingFiles();

private:
    // Usable only while a test runs, since init() fills the pointer and cleanup() empties it.
    LocalStore &cache() { return **store; }

    // The order matters: members are destroyed from the last to the first, so the store goes
    // before its home.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

// The store is created once its home is in place, and anew for each row, so files of one diff page
// test are not there for diffPageOfMissingFiles().
void TestRevisionDiff::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
}

// Takes down in the opposite order to init(), store first.
void TestRevisionDiff::cleanup()
{
    store.reset();
    home.reset();
}

// In the marked texts ">" opens a differing run and "<" closes it. Common text at the beginning
// has an empty run "><" before it, and common text at the end has one after it, so both texts
// always hold the same number of runs.
void TestRevisionDiff::markDifferences_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::addColumn<QString>("markedOlder");
    QTest::addColumn<QString>("markedNewer");

    QTest::newRow("one word changed") << "The cat sat." << "The dog sat." << "><The >cat< sat.><" << "><The >dog< sat.><";
    // The texts share "end", but with no common beginning the first three characters stay in the
    // run, and only "d" is left as the common ending.
    QTest::newRow("no common beginning keeps three characters")
        << "Xend" << "Yend" << ">Xen<d><" << ">Yen<d><";
    // With just three characters nothing is left for an ending, so the whole text is one run
    // although "ab" is common.
    QTest::newRow("three characters only") << "Xab" << "Yab" << ">Xab<" << ">Yab<";
    // "ab" is the common beginning, and "cd" would fit as the ending, but the ending stops short
    // of the beginning and leaves "c" in the run: ab, c, d.
    QTest::newRow("end limited by the beginning") << "abcd" << "abXcd" << "><ab>c<d><" << "><ab>Xc<d><";
    QTest::newRow("identical") << "abc" << "abc" << "><abc><" << "><abc><";
    QTest::newRow("one is the beginning of the other") << "ab" << "abc" << "><ab><" << "><ab>c<";
    QTest::newRow("both empty") << "" << "" << "><" << "><";
    QTest::newRow("older empty") << "" << "new" << "><" << ">new<";
    // After the beginning "hello " and the ending " text", the rest is split around its longest
    // common substring, "world, this is". That leaves "brave " before it and " a" after it in the
    // newer text, and empty runs in the older one.
    QTest::newRow("splits around the longest")
        << "hello world, this is text" << "hello brave world, this is a text"
        << "><hello ><world, this is>< text><" << "><hello >brave <world, this is> a< text><";
    QTest::newRow("two splits") << "xxAAAyyBBBzz" << "qqAAAwwBBBrr" << ">xx<AAA>yy<BBB>zz<" << ">qq<AAA>ww<BBB>rr<";
    // "abc" and "bcd" are equally long; "abc" starts first in the older text and is taken. In the
    // newer text "bcd" stands before "abc" and in the older one after it, so the two lie on
    // opposite sides of the split and can no longer be matched.
    QTest::newRow("tie goes to the first start in the older run")
        << "XabcYbcdZ" << "QbcdRabcS" << ">X<abc>YbcdZ<" << ">QbcdR<abc>S<";
    // "abc" occurs twice in the newer text, and the match goes to the first, which leaves "-abc"
    // in the run behind it.
    QTest::newRow("first occurrence in the newer run") << "zabcz" << "abc-abc" << ">z<abc>z<" << "><abc>-abc<";
    // "ab" is common but too short: a split needs at least three characters, as in the rows above.
    QTest::newRow("two characters do not split") << "xabyy" << "zabww" << ">xabyy<" << ">zabww<";
}

void TestRevisionDiff::markDifferences()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QFETCH(QString, markedOlder);
    QFETCH(QString, markedNewer);
    // Both versions change their arguments in place, so the literal one works on copies. Holding
    // it to the table as well gives the random tests below a reference that is itself checked.
    QString literalOlder = older;
    QString literalNewer = newer;
    LiteralDiff::markDifferences(literalOlder, literalNewer, diffLengthCap);
    ::markDifferences(older, newer);
    QCOMPARE(older, markedOlder);
    QCOMPARE(newer, markedNewer);
    QCOMPARE(literalOlder, markedOlder);
    QCOMPARE(literalNewer, markedNewer);
}

// The same comparison carried on to HTML: each marked run becomes red text, characters with a
// meaning in HTML are escaped, and line breaks become <br />.
void TestRevisionDiff::diffTexts_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::addColumn<QString>("htmlOlder");
    QTest::addColumn<QString>("htmlNewer");

    QTest::newRow("one word changed") << "The cat sat." << "The dog sat."
                                      << red("") + "The " + red("cat") + " sat." + red("")
                                      << red("") + "The " + red("dog") + " sat." + red("");
    QTest::newRow("no common beginning") << "Xend" << "Yend" << red("Xen") + "d" + red("") << red("Yen") + "d" + red("");
    QTest::newRow("end limited by the beginning") << "abcd" << "abXcd"
                                                  << red("") + "ab" + red("c") + "d" + red("")
                                                  << red("") + "ab" + red("Xc") + "d" + red("");
    QTest::newRow("words inserted")
        << "hello world, this is text" << "hello brave world, this is a text"
        << red("") + "hello " + red("") + "world, this is" + red("") + " text" + red("")
        << red("") + "hello " + red("brave ") + "world, this is" + red(" a") + " text" + red("");
    QTest::newRow("identical") << "same text" << "same text" << red("") + "same text" + red("")
                               << red("") + "same text" + red("");
    // The texts contain the same characters that mark the runs. They have to come out as &lt; and
    // &gt;, and only the marks may turn into FONT tags.
    QTest::newRow("tags are shown as text")
        << "a <b>x</b>" << "a <b>y</b>" << red("") + "a &lt;b&gt;" + red("x") + "&lt;/b&gt;" + red("")
        << red("") + "a &lt;b&gt;" + red("y") + "&lt;/b&gt;" + red("");
    QTest::newRow("line breaks") << "one\ntwo\n\nthree" << "one\ntwo\n\nthree"
                                 << red("") + "one<br />two<br /><br />three" + red("")
                                 << red("") + "one<br />two<br /><br />three" + red("");
    // Spaces next to a line break vanish, but each break is kept: two spaces, two breaks and two
    // more spaces give just <br /><br />.
    QTest::newRow("white space around breaks goes") << "a  \n\n  b" << "a  \n\n  c"
                                                    << red("") + "a<br /><br />" + red("b")
                                                    << red("") + "a<br /><br />" + red("c");
    QTest::newRow("break inside a run") << "x\n\ny" << "q\nr" << red("x<br /><br />y") << red("q<br />r");
    // The older side is a single empty run and the newer one a single full run, so both still have
    // the same count.
    QTest::newRow("older empty") << "" << "new text" << red("") << red("new text");
}

void TestRevisionDiff::diffTexts()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QFETCH(QString, htmlOlder);
    QFETCH(QString, htmlNewer);
    QString literalOlder = older;
    QString literalNewer = newer;
    // The reference takes the same steps on copies, as diffTexts() also replaces the texts it is
    // given.
    LiteralDiff::diffTexts(literalOlder, literalNewer);
    ::diffTexts(older, newer);
    QCOMPARE(older, htmlOlder);
    QCOMPARE(newer, htmlNewer);
    QCOMPARE(literalOlder, htmlOlder);
    QCOMPARE(literalNewer, htmlNewer);
}

// The number comes from the last ">old" in the name. Without one the result is -1, which keeps a
// current page apart from revision 0; an ">old" without a number counts as 0.
void TestRevisionDiff::revisionOfPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("revision");
    QTest::newRow("old revision") << "en/A>old3" << 3;
    QTest::newRow("leading slash") << "/en/A>old12" << 12;
    QTest::newRow("talk revision") << "en/A>talk>old2" << 2;
    QTest::newRow("last one counts") << "en/A>old1>old5" << 5;
    QTest::newRow("not a number") << "en/A>oldx" << 0;
    QTest::newRow("current page") << "en/A" << -1;
    QTest::newRow("history") << "en/A>log" << -1;
}

void TestRevisionDiff::revisionOfPage()
{
    QFETCH(QString, name);
    QFETCH(int, revision);
    QCOMPARE(::revisionOfPage(name), revision);
}

void TestRevisionDiff::finderAgreesWithLiteralSearch()
{
    TextPairs pairs(2024u);
    // Small caps make the cap matter even in texts of at most 40 characters. The list has 8
    // entries and the shortening below goes by 5, so each cap meets each kind of pair.
    const int caps[] = {1, 2, 3, 4, 5, 7, 10, diffLengthCap};
    for (int i = 0; i < 6000; ++i) {
        auto [older, newer] = pairs.next(40);
        // Passages of very different lengths as well.
        if (i % 5 == 1)
            older.truncate(pairs.between(0, 8));
        else if (i % 5 == 2)
            newer.truncate(pairs.between(0, 8));
        const int cap = caps[i % 8];
        const CommonSubstring fast = findCommonSubstring(older, newer, cap);
        const CommonSubstring literal = LiteralDiff::longestCommonSubstring(older, newer, cap);
        const QString where = pairText(older, newer, cap);
        QVERIFY2(fast.length == literal.length, qPrintable(where));
        // Without a common substring there is no position to compare. With one, both starts have
        // to agree, so ties must be decided the same way and not just give the same length.
        if (literal.length > 0) {
            QVERIFY2(fast.olderStart == literal.olderStart, qPrintable(where));
            QVERIFY2(fast.newerStart == literal.newerStart, qPrintable(where));
        }
    }
}

void TestRevisionDiff::markingAgreesWithLiteralMarking()
{
    TextPairs pairs(77u);
    // The caps go round with i % 8. The pairs of up to 150 characters fall on even i and so meet
    // the caps 3, 6, 2 and 8, which their common parts can easily exceed.
    const int caps[] = {3, 4, 6, diffLengthCap, 2, 5, 8, diffLengthCap};
    for (int i = 0; i < 5000; ++i) {
        const auto [older, newer] = pairs.next(i % 10 == 0 ? 150 : 50);
        const int cap = caps[i % 8];
        // Four copies, because both functions write into their arguments and the message below
        // still needs the unmarked texts.
        QString fastOlder = older, fastNewer = newer, literalOlder = older, literalNewer = newer;
        ::markDifferences(fastOlder, fastNewer, cap);
        LiteralDiff::markDifferences(literalOlder, literalNewer, cap);
        QVERIFY2(fastOlder == literalOlder && fastNewer == literalNewer,
                 qPrintable(pairText(older, newer, cap) + " gives " + fastOlder + " / " + fastNewer + " instead of "
                            + literalOlder + " / " + literalNewer));
    }
}

void TestRevisionDiff::diffTextsAgreeWithLiteralSteps()
{
    std::mt19937 random(5u);
    // Pieces for which the order of the steps matters: the characters used as marks, an ampersand,
    // a whole tag, single and double breaks, and white space that may end up beside a break. Qt
    // counts the no-break space as white space too.
    const QStringList pieces = {"a", "b", "ab", " ", "\n", "\n\n", "\t", "<", ">", "&", "<b>", QString(QChar(0x00A0))};
    auto text = [&]() {
        QString result;
        const int count = std::uniform_int_distribution<int>(0, 25)(random);
        for (int i = 0; i < count; ++i)
            result += pieces.at(std::uniform_int_distribution<int>(0, int(pieces.size()) - 1)(random));
        return result;
    };
    for (int i = 0; i < 3000; ++i) {
        const QString older = text();
        // Two pairs in three have a newer text that begins with the whole older one, which gives a
        // long common beginning full of special characters; the others are unrelated.
        const QString newer = i % 3 == 0 ? text() : older + text();
        QString fastOlder = older, fastNewer = newer, literalOlder = older, literalNewer = newer;
        ::diffTexts(fastOlder, fastNewer);
        LiteralDiff::diffTexts(literalOlder, literalNewer);
        QVERIFY2(fastOlder == literalOlder && fastNewer == literalNewer,
                 qPrintable(readable(older) + " / " + readable(newer)));
    }
}

// Many common substrings of the same length one after the other: each split leaves the
// next one at the very start of the runs.
void TestRevisionDiff::tieChainsAgreeWithLiteralMarking()
{
    TextPairs pairs(404u);
    for (int i = 0; i < 1500; ++i) {
        const int tokenLength = pairs.between(2, 5);
        QString older, newer;
        const int tokens = pairs.between(1, 30);
        for (int k = 0; k < tokens; ++k) {
            const QString token = pairs.text(tokenLength, 3);
            // The letters between the tokens are changed to x and y here and to z and w in the
            // newer text, so nothing between tokens can match. For the token "abc" the older text
            // may get "abcxy" and the newer one "abcwz". The filler may be empty, and tokens then
            // join into longer common parts.
            older += token + pairs.text(pairs.between(0, 2), 2).replace('a', 'x').replace('b', 'y');
            newer += token + pairs.text(pairs.between(0, 2), 2).replace('a', 'z').replace('b', 'w');
        }
        // Up to three letters in front of every third newer text shift its tokens, so the common
        // beginning is often lost.
        if (i % 3 == 0)
            newer = pairs.text(pairs.between(0, 3), 3) + newer;
        // One pair in four gets a cap near the token length, so that cutting at the cap and
        // breaking ties occur together.
        const int cap = i % 4 == 0 ? pairs.between(2, 6) : diffLengthCap;
        QString fastOlder = older, fastNewer = newer, literalOlder = older, literalNewer = newer;
        ::markDifferences(fastOlder, fastNewer, cap);
        LiteralDiff::markDifferences(literalOlder, literalNewer, cap);
        QVERIFY2(fastOlder == literalOlder && fastNewer == literalNewer, qPrintable(pairText(older, newer, cap)));
    }
}

// Runs longer than the cap: the 500-character match at the smallest start is extended,
// even where a longer common substring starts later.
void TestRevisionDiff::lengthCapAndExtensionOnLongRuns()
{
    TextPairs pairs(31u);
    for (int i = 0; i < 8; ++i) {
        const QString shared = pairs.text(pairs.between(500, 800), 3);
        const QString longer = pairs.text(pairs.between(650, 900), 3);
        // The two common blocks stand in opposite order in the two texts, so a split around one of
        // them leaves the other on different sides. The letters around them vary in number, so the
        // blocks start at different places.
        QString older = pairs.text(pairs.between(0, 60), 4) + shared + pairs.text(pairs.between(1, 40), 4) + longer
                        + pairs.text(pairs.between(0, 30), 4);
        QString newer = pairs.text(pairs.between(0, 60), 4) + longer + pairs.text(pairs.between(1, 40), 4) + shared
                        + pairs.text(pairs.between(0, 30), 4);
        // A few single changes inside the common blocks, so that they split further.
        for (int change = 0; change < 3; ++change) {
            const int at = pairs.between(0, int(newer.size()) - 1);
            // The blocks consist of a, b and c, so a "d" inside one is sure to break the match
            // there.
            newer[at] = QChar(u'd');
        }
        QString fastOlder = older, fastNewer = newer, literalOlder = older, literalNewer = newer;
        ::markDifferences(fastOlder, fastNewer);
        LiteralDiff::markDifferences(literalOlder, literalNewer, diffLengthCap);
        QCOMPARE(fastOlder, literalOlder);
        QCOMPARE(fastNewer, literalNewer);
    }

    const QString shared = pairs.text(520, 2);
    const QString longer = pairs.text(900, 2);
    // x, y, z and w, v, u each occur in one text only, so no match can run across them. The shared
    // block fills positions 1 to 520 of the older text and the longer one starts at 522.
    const QString older = "x" + shared + "y" + longer + "z";
    const QString newer = "w" + longer + "v" + shared + "u";
    const CommonSubstring common = findCommonSubstring(older, newer, diffLengthCap);
    // The match at the smallest start wins, directly after the "x", although 900 common characters
    // follow further on. It is then extended past the cap to the full block of 520.
    QCOMPARE(common.olderStart, 0 + 1);
    QVERIFY(common.length >= 520);
    QCOMPARE(common.length, LiteralDiff::longestCommonSubstring(older, newer, diffLengthCap).length);
}

// Unrelated 100 KB texts, nearly equal ones, and a long series of equally long common
// substrings: none may need the square of the length (which would take hours here).
void TestRevisionDiff::longRunsHaveLinearCost()
{
    TextPairs pairs(9u);
    QElapsedTimer timer;
    timer.start();
    // With five letters and no relation between the texts, short matches are everywhere and the
    // runs split again and again.
    QString older = pairs.text(100000, 5);
    QString newer = pairs.text(100000, 5);
    ::markDifferences(older, newer);
    // Neither text contains a ">" of its own, so this counts the runs, which have to come in
    // pairs.
    QCOMPARE(older.count('>'), newer.count('>'));

    QString base = pairs.text(100000, 26);
    QString edited = base;
    // "#" is not among the 26 letters, so each change breaks the common text at its place. The
    // result is up to 200 long common pieces with single characters between them.
    for (int i = 0; i < 200; ++i)
        edited[pairs.between(0, int(edited.size()) - 1)] = QChar(u'#');
    ::markDifferences(base, edited);
    QCOMPARE(base.count('<'), edited.count('<'));

    QString tokensX, tokensY;
    for (int i = 0; i < 25000; ++i) {
        // Each token occurs once: the first character gives i modulo 5000 and the third gives i /
        // 5000, from 0 to 4. Three characters are just enough for a split, and the x and y after
        // them keep matches from growing, so all 25000 are equally long. With two tokens the
        // marking would be "><T0>x<T1>x<", three runs.
        const QString token = QString(QChar(char16_t(0x4E00 + i % 5000))) + QChar(char16_t(0x4E00 + (i * 7) % 5000))
                              + QChar(char16_t(0x4E00 + i / 5000));
        tokensX += token + "x";
        tokensY += token + "y";
    }
    ::markDifferences(tokensX, tokensY);
    // The empty run before the common beginning, then one run after each token.
    QCOMPARE(tokensX.count('>'), 25001);
    // One timer runs over all three parts, so the limit of 30 seconds applies to their sum.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
}

// The older file is the revision named by diffWith, the newer one the page itself. The titles and
// the revert link are expected to match the page name and number in the URL.
void TestRevisionDiff::diffPageOfText()
{
    writeFile(cache().localPath("en/A>old1", CreatePath), "The cat sat.");
    writeFile(cache().localPath("en/A", CreatePath), "The dog sat.");
    const QString url = "tvk://server/en/A?diffWith=1";
    const QString page = diffPage(cache().localPath("en/A>old1"), cache().localPath("en/A"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    QCOMPARE(page, framedDiff("<a href=\"/en/A>old1\">Revision 1</a> of en/A",
                              "<a href=\"/en/A\">Latest Revision</a> of en/A",
                              "<a href=\"/en/A?revert=1\">Revert to this revision</a>",
                              red("") + "The " + red("cat") + " sat." + red(""),
                              red("") + "The " + red("dog") + " sat." + red(""), url));
    QVERIFY(page.contains("Text is available under CC BY-SA Licence."));
}

// Here the newer side is an old revision too, so its title says "Revision 3" instead of "Latest
// Revision". The revert link still goes to en/A, the page that would be changed, and takes its
// number from diffWith.
void TestRevisionDiff::diffPageAgainstOldRevision()
{
    writeFile(cache().localPath("en/A>old2", CreatePath), "same\n");
    writeFile(cache().localPath("en/A>old3", CreatePath), "same\n");
    const QString url = "tvk://server/en/A>old3?diffWith=2";
    const QString page = diffPage(cache().localPath("en/A>old2"), cache().localPath("en/A>old3"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    // Equal texts give one common part between two empty runs, with the final line break shown as
    // <br />.
    QCOMPARE(page, framedDiff("<a href=\"/en/A>old2\">Revision 2</a> of en/A",
                              "<a href=\"/en/A>old3\">Revision 3</a> of en/A",
                              "<a href=\"/en/A?revert=2\">Revert to this revision</a>",
                              red("") + "same<br />" + red(""), red("") + "same<br />" + red(""), url));
}

// For a picture the table shows the two images, each linked to its revision, instead of a marked
// text. No files are written here: the page is made from the names and paths alone.
void TestRevisionDiff::diffPageOfPicture()
{
    const QString url = "tvk://server/en/pic.png?diffWith=2";
    const QString page = diffPage(cache().localPath("en/pic.png>old2"), cache().localPath("en/pic.png"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    const QString older = QString("<a href=\"/en/pic.png>old2\"><img src=\"%1\"></a>\n")
                              .arg(cache().localPath("/en/pic.png>old2"));
    const QString newer =
        QString("<a href=\"/en/pic.png\"><img src=\"%1\"></a>\n").arg(cache().localPath("/en/pic.png"));
    // Makes sure that the image paths expected above lie in this test's own store.
    QVERIFY(cache().localPath("/en/pic.png").startsWith(store->path()));
    QCOMPARE(page, framedDiff("<a href=\"/en/pic.png>old2\">Revision 2</a> of en/pic.png",
                              "<a href=\"/en/pic.png\">Latest Revision</a> of en/pic.png",
                              "<a href=\"/en/pic.png?revert=2\">Revert to this revision</a>", older, newer, url));
}

// Files that are not there count as empty texts: each side is one empty run, and the page is still
// built. Revision 0 is a valid number and has to appear in the revert link.
void TestRevisionDiff::diffPageOfMissingFiles()
{
    const QString url = "tvk://server/en/Gone?diffWith=0";
    const QString page = diffPage(cache().localPath("en/Gone>old0"), cache().localPath("en/Gone"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    QVERIFY(page.contains(cells(red(""), red(""))));
    QVERIFY(page.contains("<a href=\"/en/Gone?revert=0\">Revert to this revision</a>"));
}

// A QCoreApplication is enough, since even the picture page is just text with paths in it.
QTEST_GUILESS_MAIN(TestRevisionDiff)
#include "tst_revisiondiff.moc"
