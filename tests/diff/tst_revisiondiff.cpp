/*
 * Checks the diff of two page revisions against a slow, literal version of the same steps and
 * against results written out by hand. Fixed tables go through both versions, and seeded random
 * pairs from TextPairs then compare the two with each other over several length caps. Both
 * versions rewrite their arguments in place, so every comparison starts from copies of one pair.
 * The last tests use runs longer than the cap and texts of 100 000 characters, where counted steps
 * stand in for a time limit.
 */
#include "diff/commonsubstring.h"
#include "diff/markedtexts.h"
#include "diff/revisiondiff.h"
#include "diff/runsplitter.h"
#include "literaldiff.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

// The form diffTexts gives a changed run. The tables also use it with an empty text: a result
// starts with a changed run even where the texts begin alike, and after a common end an empty run
// follows.
QString red(const QString &text)
{
    return "<FONT color=#FF0000>" + text + "</FONT>";
}

// Works on a copy because QString::replace changes the string it is called on; the failing texts
// are then shown on one line.
QString readable(const QString &text)
{
    return QString(text).replace("\n", "\\n");
}

// Pairs of texts over a few letters, the newer one made from the older one by random
// edits (or unrelated), so that common substrings and ties between them are frequent.
class TextPairs
{
public:
    // The seed fixes the sequence of numbers, so a failing pair comes up again at the same place
    // on the next run.
    explicit TextPairs(unsigned seed) : random(seed) {}

    // Both ends are included. The distribution is made anew for each number, so the only state
    // carried on is the generator's, and an added or removed call changes the texts that follow.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    // Takes the first letters of the alphabet: with letters 3 the text holds a, b and c. Length 0
    // gives an empty text.
    QString text(int length, int letters)
    {
        QString result;
        for (int i = 0; i < length; ++i)
            result += QChar(u'a' + between(0, letters - 1));
        return result;
    }

    // One pair in ten is unrelated. In the others the newer text gets up to five replacements,
    // each taking out at most six characters and putting in at most six, so an edit can be a pure
    // insertion, a pure removal or nothing.
    std::pair<QString, QString> next(int longest)
    {
        const int letters = between(2, 5);
        const QString older = text(between(0, longest), letters);
        if (between(0, 9) == 0)
            return {older, text(between(0, longest), letters)};
        QString newer = older;
        const int edits = between(0, 5);
        for (int i = 0; i < edits; ++i) {
            // The place may be the very end; then nothing is left to remove, the upper bound for
            // removed is 0, and the edit appends.
            const int at = between(0, int(newer.size()));
            const int removed = between(0, std::min(6, int(newer.size()) - at));
            newer.replace(at, removed, text(between(0, 6), letters));
        }
        return {older, newer};
    }

private:
    std::mt19937 random;
};

// The two texts are filled in by one call, so neither is searched for the other's place marker.
// The cap then takes the marker that is left.
QString pairText(const QString &older, const QString &newer, int cap)
{
    return QString("\"%1\" / \"%2\", cap %3").arg(older, newer).arg(cap);
}

} // namespace

// Qt Test runs the private slots as tests and fills the rows for a slot from the one with the same
// name and _data. Three slots are named like the functions they test and hide them inside the
// class, hence the leading :: in the calls.
class TestRevisionDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
    void longRunsCostNearlyLinear();
};

// In the marked texts a changed run stands between > and <, and what lies between < and the next >
// is common. So ">Xen<d><" is the changed run Xen, the common d and an empty changed run at the
// end.
void TestRevisionDiff::markDifferences_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::addColumn<QString>("markedOlder");
    QTest::addColumn<QString>("markedNewer");

    QTest::newRow("one word changed") << "The cat sat." << "The dog sat." << "><The >cat< sat.><" << "><The >dog< sat.><";
    // The texts share the end "end", yet just the d is expected as common: without a common
    // beginning the first three characters stay in the changed run.
    QTest::newRow("no common beginning keeps three characters")
        << "Xend" << "Yend" << ">Xen<d><" << ">Yen<d><";
    QTest::newRow("three characters only") << "Xab" << "Yab" << ">Xab<" << ">Yab<";
    // The common beginning is ab and the common end could be cd. The c is still expected in the
    // run, so that the older text keeps one changed character between beginning and end.
    QTest::newRow("end limited by the beginning") << "abcd" << "abXcd" << "><ab>c<d><" << "><ab>Xc<d><";
    QTest::newRow("identical") << "abc" << "abc" << "><abc><" << "><abc><";
    QTest::newRow("one is the beginning of the other") << "ab" << "abc" << "><ab><" << "><ab>c<";
    QTest::newRow("both empty") << "" << "" << "><" << "><";
    QTest::newRow("older empty") << "" << "new" << "><" << ">new<";
    // With "hello " and " text" taken off, the older middle is "world, this is", found whole
    // inside the newer one. The newer text is left with a changed run on each side of it, the
    // older with two empty ones.
    QTest::newRow("splits around the longest")
        << "hello world, this is text" << "hello brave world, this is a text"
        << "><hello ><world, this is>< text><" << "><hello >brave <world, this is> a< text><";
    QTest::newRow("two splits") << "xxAAAyyBBBzz" << "qqAAAwwBBBrr" << ">xx<AAA>yy<BBB>zz<" << ">qq<AAA>ww<BBB>rr<";
    // abc and bcd are both three long. In the newer text bcd comes first, so this row fails if the
    // order of the newer run decides instead of the older one's.
    QTest::newRow("tie goes to the first start in the older run")
        << "XabcYbcdZ" << "QbcdRabcS" << ">X<abc>YbcdZ<" << ">QbcdR<abc>S<";
    QTest::newRow("first occurrence in the newer run") << "zabcz" << "abc-abc" << ">z<abc>z<" << "><abc>-abc<";
    // The runs share ab, but a common substring needs three characters before it splits them.
    QTest::newRow("two characters do not split") << "xabyy" << "zabww" << ">xabyy<" << ">zabww<";
}

// The written results are compared with both versions, so the literal one, which the random tests
// rely on, is itself tied to results worked out by hand.
void TestRevisionDiff::markDifferences()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QFETCH(QString, markedOlder);
    QFETCH(QString, markedNewer);
    QString literalOlder = older;
    QString literalNewer = newer;
    LiteralDiff::markDifferences(literalOlder, literalNewer, diffLengthCap);
    ::markDifferences(older, newer);
    QCOMPARE(older, markedOlder);
    QCOMPARE(newer, markedNewer);
    QCOMPARE(literalOlder, markedOlder);
    QCOMPARE(literalNewer, markedNewer);
}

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
    QTest::newRow("tags are shown as text")
        << "a <b>x</b>" << "a <b>y</b>" << red("") + "a &lt;b&gt;" + red("x") + "&lt;/b&gt;" + red("")
        << red("") + "a &lt;b&gt;" + red("y") + "&lt;/b&gt;" + red("");
    // The texts hold the five characters &amp; themselves, so the ampersand is escaped once more
    // and the reader sees what was written.
    QTest::newRow("ampersand shown as written")
        << "a &amp; b" << "a &amp; c" << red("") + "a &amp;amp; " + red("b") << red("") + "a &amp;amp; " + red("c");
    // The diff has to run before the escaping. Run on the escaped texts, &lt; and &gt; would share
    // their & and their t; and the marks would fall inside an escape.
    QTest::newRow("runs split what is written, not its escapes")
        << "x<y" << "x>y" << red("") + "x" + red("&lt;") + "y" + red("") << red("") + "x" + red("&gt;") + "y" + red("");
    QTest::newRow("common end of escapes") << "&&" << "&a&" << red("") + "&amp;" + red("&amp;")
                                           << red("") + "&amp;" + red("a&amp;");
    QTest::newRow("line breaks") << "one\ntwo\n\nthree" << "one\ntwo\n\nthree"
                                 << red("") + "one<br />two<br /><br />three" + red("")
                                 << red("") + "one<br />two<br /><br />three" + red("");
    QTest::newRow("white space around breaks goes") << "a  \n\n  b" << "a  \n\n  c"
                                                    << red("") + "a<br /><br />" + red("b")
                                                    << red("") + "a<br /><br />" + red("c");
    // The line break is common to both texts but one character long, too short to split the run,
    // so it is turned into a tag inside the coloured part.
    QTest::newRow("break inside a run") << "x\n\ny" << "q\nr" << red("x<br /><br />y") << red("q<br />r");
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
    LiteralDiff::diffTexts(literalOlder, literalNewer);
    ::diffTexts(older, newer);
    QCOMPARE(older, htmlOlder);
    QCOMPARE(newer, htmlNewer);
    QCOMPARE(literalOlder, htmlOlder);
    QCOMPARE(literalNewer, htmlNewer);
}

// The number after the last ">old" counts. Text that is no number gives 0, and a name without
// ">old" gives -1, which keeps the current page and the history apart from a revision.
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
    // The caps go round with i % 8 and the shortening below with i % 5. As 8 and 5 have no common
    // factor, each cap meets each kind of shortening, 150 times in the 6000 rounds.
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
        // The start positions are compared only for a match that exists; with length 0 they carry
        // no meaning.
        QVERIFY2(fast.length == literal.length, qPrintable(where));
        if (literal.length > 0) {
            QVERIFY2(fast.olderStart == literal.olderStart, qPrintable(where));
            QVERIFY2(fast.newerStart == literal.newerStart, qPrintable(where));
        }
    }
}

void TestRevisionDiff::markingAgreesWithLiteralMarking()
{
    TextPairs pairs(77u);
    const int caps[] = {3, 4, 6, diffLengthCap, 2, 5, 8, diffLengthCap};
    for (int i = 0; i < 5000; ++i) {
        // Every tenth pair may be three times as long. Its index is even, so it meets the caps 3,
        // 6, 2 and 8 and not diffLengthCap, which stands at the odd places.
        const auto [older, newer] = pairs.next(i % 10 == 0 ? 150 : 50);
        const int cap = caps[i % 8];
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
    // The pieces are those the conversion to HTML treats specially: characters to escape, a whole
    // tag, single and double breaks, and white space next to them, the non-breaking space
    // included.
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
        // Two pairs in three share the whole older text as their beginning; the third kind is
        // unrelated.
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
            // Tokens use a, b and c, the fillers x and y in the older text and z and w in the
            // newer. A common substring therefore cannot reach across a filler.
            const QString token = pairs.text(tokenLength, 3);
            older += token + pairs.text(pairs.between(0, 2), 2).replace('a', 'x').replace('b', 'y');
            newer += token + pairs.text(pairs.between(0, 2), 2).replace('a', 'z').replace('b', 'w');
        }
        // A lead in the newer text alone usually takes away the common beginning, so the chain has
        // to be found by the search.
        if (i % 3 == 0)
            newer = pairs.text(pairs.between(0, 3), 3) + newer;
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
        // The two common blocks stand in opposite order in the newer text, so matching one of them
        // first rules the other out. This makes the choice of the first match visible in the
        // marks.
        QString older = pairs.text(pairs.between(0, 60), 4) + shared + pairs.text(pairs.between(1, 40), 4) + longer
                        + pairs.text(pairs.between(0, 30), 4);
        QString newer = pairs.text(pairs.between(0, 60), 4) + longer + pairs.text(pairs.between(1, 40), 4) + shared
                        + pairs.text(pairs.between(0, 30), 4);
        // A few single changes inside the common blocks, so that they split further.
        for (int change = 0; change < 3; ++change) {
            const int at = pairs.between(0, int(newer.size()) - 1);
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
    // The letters x, y, z, w, v and u occur once each and not in the other text, so no match
    // crosses them. A match that starts at 1, just after the x, ends at the y at the latest: with
    // at least 520 characters it is exactly the shared block, although the later block has 900.
    const QString older = "x" + shared + "y" + longer + "z";
    const QString newer = "w" + longer + "v" + shared + "u";
    const CommonSubstring common = findCommonSubstring(older, newer, diffLengthCap);
    QCOMPARE(common.olderStart, 0 + 1);
    QVERIFY(common.length >= 520);
    QCOMPARE(common.length, LiteralDiff::longestCommonSubstring(older, newer, diffLengthCap).length);
}

namespace {

// Splits the whole of both texts, as markDifferences does their changed middle. The work
// counted grows with their length n, times log n for the depth of the splits of unrelated
// texts (about 16 n for 200 000 characters); a square of the length would be thousands
// of times n.
void checkLinearWork(const QString &older, const QString &newer)
{
    // The splitter is called directly because it counts its steps. The two texts must not both be
    // empty, as the logarithm of 0 below has no finite value.
    RunSplitter splitter(older, newer, diffLengthCap);
    QString olderOut, newerOut;
    MarkedTexts out(olderOut, newerOut);
    splitter.split(0, int(older.size()), 0, int(newer.size()), out);
    const qint64 length = older.size() + newer.size();
    // Two texts of 100 000 characters give 4 * 200 000 * 18, which is 14.4 million steps; the
    // square of the length would be 40 000 million.
    const qint64 bound = 4 * length * qint64(std::ceil(std::log2(double(length))));
    QVERIFY2(splitter.stepsTaken() <= bound,
             qPrintable(QStringLiteral("%1 steps for %2 characters").arg(splitter.stepsTaken()).arg(length)));
}

} // namespace

// Unrelated 100 KB texts, nearly equal ones, and a long series of equally long common
// substrings: none may need the square of the length (which would take hours here).
void TestRevisionDiff::longRunsCostNearlyLinear()
{
    TextPairs pairs(9u);
    QString older = pairs.text(100000, 5);
    QString newer = pairs.text(100000, 5);
    checkLinearWork(older, newer);
    ::markDifferences(older, newer);
    // Each split adds a run to both texts, so the marks must be equally many. The texts hold
    // letters alone, so every > counted is a mark.
    QCOMPARE(older.count('>'), newer.count('>'));

    QString base = pairs.text(100000, 26);
    QString edited = base;
    // The sign # is not among the letters, so each changed place breaks a common stretch. Places
    // may coincide, which makes 200 the upper limit.
    for (int i = 0; i < 200; ++i)
        edited[pairs.between(0, int(edited.size()) - 1)] = QChar(u'#');
    checkLinearWork(base, edited);
    ::markDifferences(base, edited);
    QCOMPARE(base.count('<'), edited.count('<'));

    QString tokensX, tokensY;
    for (int i = 0; i < 25000; ++i) {
        // The first and third characters together identify i, so the 25 000 tokens all differ.
        // Each has three characters, just enough to split, and x or y after it keeps neighbouring
        // matches apart.
        const QString token = QString(QChar(char16_t(0x4E00 + i % 5000))) + QChar(char16_t(0x4E00 + (i * 7) % 5000))
                              + QChar(char16_t(0x4E00 + i / 5000));
        tokensX += token + "x";
        tokensY += token + "y";
    }
    checkLinearWork(tokensX, tokensY);
    ::markDifferences(tokensX, tokensY);
    // The empty run before the common beginning, then one run after each token.
    QCOMPARE(tokensX.count('>'), 25001);
}

QTEST_GUILESS_MAIN(TestRevisionDiff)
#include "tst_revisiondiff.moc"
