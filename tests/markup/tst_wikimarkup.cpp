/*
 * Tests the library's markup conversion in two ways: against tables of markup with the expected
 * result, and against the regular-expression rules in LiteralMarkup on random texts. The random
 * texts come from MarkupTexts, and rulePairs sets each library rule beside its literal
 * counterpart, so that a difference can be traced to one rule before the whole conversion is
 * compared. Image rules need a client store to find local paths in; init() makes a new one for
 * every run of a test function and cleanup() removes it.
 */
#include "markup/markupblocks.h"
#include "markup/markuplinks.h"
#include "markup/metafields.h"
#include "markup/wikimarkup.h"
#include "literalwikimarkup.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>
#include <random>

namespace {

const QStringList keys = metaFieldKeys();
// Paired with keys by index, so the order must be that of metaFieldKeys(). Written out here, the
// expected texts do not depend on metaFieldLabels(), which has a check of its own.
const QStringList labels = {"Author", "License", "Source link"};

// Takes the text by value, because wikiToHtml rewrites its argument in place and the callers still
// need their input.
QString converted(QString text, const LocalStore &images)
{
    wikiToHtml(text, keys, labels, images);
    return text;
}

// Short pieces that the rules react to, so that random texts hit every rule and its
// edge cases often.
const QStringList markupPieces = {
    "\n",    "\n",     "\n\n",  " ",     "  ",      "\t",       "\r",          QString(QChar(0x00A0)),
    QString(QChar(0x0085)),     QString(QChar(0x2028)),         "*",           "* ",
    "=",     "==",     "===",   "<",     ">",       "<li>",     "<b>",         "</b>",
    "[[",    "]]",     "[",     "]",     ":",       "//",       "/",           "|",
    "Image", "Image:", "none",  "|none", "fr",      "en/A",     "#",           "#AUTHOR",
    "#LICENSE",        "#SOURCELINK",    "a",       "b",        "xyz",         ".png",
    ":/images/edit.png",        "http:", QString::fromUtf8("\xF0\x9F\x9A\x80")};

// Builds random texts from markupPieces. A seed gives the same texts on every run with the same
// standard library, so a failure can be repeated; another library may map the random numbers to
// pieces differently.
class MarkupTexts
{
public:
    explicit MarkupTexts(unsigned seed) : random(seed) {}

    QString next()
    {
        QString text;
        // Every tenth text may have up to 150 pieces, the others up to 40: mostly short texts that
        // are easy to read in a failure, with some long ones where matches can interact. Zero
        // pieces is possible, so the empty text occurs too.
        const int longest = ++count % 10 == 0 ? 150 : 40;
        const int pieces = std::uniform_int_distribution<int>(0, longest)(random);
        // Both ends of the distribution are included, hence the size less one.
        std::uniform_int_distribution<int> piece(0, int(markupPieces.size()) - 1);
        for (int i = 0; i < pieces; ++i)
            text += markupPieces.at(piece(random));
        return text;
    }

private:
    std::mt19937 random;
    int count = 0;
};

using Rule = std::function<void(QString &)>;

// One rule in both forms. Each form rewrites the text it is given, so a comparison must hand each
// its own copy.
struct RulePair
{
    const char *name;
    Rule library;
    Rule literal;
};

// The images rule reads images only when it is applied: a list made for its names alone
// may be given no store.
QList<RulePair> rulePairs(const LocalStore *images)
{
    // The inner lambda copies the rule number, as it is called long after the outer one has
    // returned.
    auto literal = [](int rule) { return [rule](QString &text) { LiteralMarkup::applyRule(rule, text); }; };
    // The order is that of the conversion, so the entry at index i is rule i + 1: images are at
    // index 6 and rule 7. The test rows pass this index, so the list must come out the same on
    // each call.
    return {
        {"lists, first half", joinListItems, literal(1)},
        {"lists, second half", wrapLists, literal(2)},
        {"third-level headings", [](QString &text) { replaceHeadings(text, 3); }, literal(3)},
        {"second-level headings", [](QString &text) { replaceHeadings(text, 2); }, literal(4)},
        {"paragraph breaks", replaceParagraphBreaks, literal(5)},
        {"line breaks", replaceLineBreaks, literal(6)},
        {"images", [images](QString &text) { replaceImages(text, *images); },
         [images](QString &text) { LiteralMarkup::replaceImages(text, *images); }},
        {"plain links", [](QString &text) { replacePlainLinks(text); }, literal(8)},
        {"labelled links", [](QString &text) { replaceLabelledLinks(text); }, literal(9)},
        {"meta fields", [](QString &text) { replaceMetaFields(text, keys, labels); },
         [](QString &text) { LiteralMarkup::replaceMetaFields(text, keys, labels); }},
    };
}

} // namespace

class TestWikiMarkup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void regularExpressionsTakeBracketFirstInClassLiterally();
    void conversion_data();
    void conversion();
    void keptHtml_data();
    void keptHtml();
    void plainText_data();
    void plainText();
    void images_data();
    void images();
    void metaFieldLabelsAreTranslatableTexts();
    void metaFieldsWithLabelsHoldingKeys();
    void imageSearchGoesOnInsideTheNewElement();
    void languageLinks_data();
    void languageLinks();

    void rulesAgreeWithRegularExpressions_data();
    void rulesAgreeWithRegularExpressions();
    void conversionAgreesWithRegularExpressions();
    void languageLinksAgreeWithRegularExpression();

private:
    // The first star reaches the TemporaryStore, the second the LocalStore it holds. Valid only
    // between init() and cleanup().
    LocalStore &cache() { return **store; }

    // Declared before the store, so that the store is also destroyed first if cleanup() has not
    // run.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

// Qt Test runs this before each data row as well, so no row sees files of another. A check that
// fails here keeps the test function from running, and so from using a missing store.
void TestWikiMarkup::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
}

// Undoes init() in reverse: the store goes while the home folder still exists.
void TestWikiMarkup::cleanup()
{
    store.reset();
    home.reset();
}

// The literal rules rely on "[^]...]" keeping the ']' in the class, as it was written for.
void TestWikiMarkup::regularExpressionsTakeBracketFirstInClassLiterally()
{
    // The anchors make the class cover the whole text, so a single excluded character is enough to
    // prevent a match.
    const QRegularExpression notBracketOrBar("^[^]|]+$");
    QVERIFY(notBracketOrBar.isValid());
    QVERIFY(notBracketOrBar.match("ab[c").hasMatch());
    QVERIFY(!notBracketOrBar.match("a]b").hasMatch());
    QVERIFY(!notBracketOrBar.match("a|b").hasMatch());

    // In "[[a]b]]" the first ']' is followed by 'b' and ends the attempt, and "[[x|y]]" holds a
    // bar, so rule 8 may rewrite the last link alone.
    QString text = "[[a]b]] [[x|y]] [[c]]";
    LiteralMarkup::applyRule(8, text);
    QCOMPARE(text, QString("[[a]b]] [[x|y]] <a href=\"c\">c</a>"));
}

void TestWikiMarkup::conversion_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("html");

    // Rule 1 turns each line end with a star into "<li>", which puts both items on one line, and
    // rule 2 wraps that line once. The line end before "after" stays, because a '>' now stands in
    // front of it.
    QTest::newRow("one list") << "Intro\n* one\n* two\nafter" << "Intro<ul><li> one<li> two</ul>\nafter";
    // The blank line leaves one line end between the items, so rule 2 finds two lines and makes
    // two lists.
    QTest::newRow("two lists") << "\n* a\n\n* b" << "<ul><li> a</ul>\n<ul><li> b</ul>";
    QTest::newRow("second-level heading") << "x\n==Title==\ny" << "x<h2>Title</h2>y";
    QTest::newRow("third-level heading") << "a\n===Sub===\nb" << "a<h3>Sub</h3>b";
    QTest::newRow("heading swallows white space") << "a \n\n ==T== \n\n b" << "a<h2>T</h2>b";
    QTest::newRow("unclosed heading") << "a ==b= c" << "a ==b= c";
    // A match from the first sign fails, since only one more sign follows the opening three. It
    // succeeds from the second, and the first sign is left as text.
    QTest::newRow("four signs open a third-level heading") << "====a===" << "=<h3>a</h3>";
    QTest::newRow("line break") << "word\nnext" << "word<br />next";
    QTest::newRow("line break with spaces") << "word  \n\t next" << "word<br />next";
    QTest::newRow("paragraph breaks") << "ab\n\ncd\n\nef" << "ab<br /><br />cd<br /><br />ef";
    // The first match uses up the 'b' as its closing character, so the second blank line has
    // nothing before it to match. Rule 6 then finds it and gives a single break. In the row above,
    // "cd" has a character for each side.
    QTest::newRow("matches never overlap") << "a\n\nb\n\nc" << "a<br /><br />b<br />c";
    // Escaping turns the closing '>' into "&gt;", so the line end follows a ';' and does become a
    // break.
    QTest::newRow("written tag is text") << "<b>x</b>\ny" << "&lt;b&gt;x&lt;/b&gt;<br />y";
    QTest::newRow("lone signs") << "& ampersand < less than" << "&amp; ampersand &lt; less than";
    QTest::newRow("character reference is text") << "&amp; &#91;" << "&amp;amp; &amp;#91;";
    QTest::newRow("quote in a link") << "[[a\"b|c<d]]" << "<a href=\"a&quot;b\">c&lt;d</a>";
    QTest::newRow("no-break space is white space")
        << QString("a") + QChar(0x00A0) + "\n" + QChar(0x00A0) + "b" << "a<br />b";
    // The same effect as with "a\n\nb\n\nc": the rocket is used up whole. A scanner working on
    // 16-bit units could take its second half as the start of another match and give two breaks at
    // the end.
    QTest::newRow("a character beyond 16 bits is one character")
        << QString::fromUtf8("a\n\n\xF0\x9F\x9A\x80\n\nb")
        << QString::fromUtf8("a<br /><br />\xF0\x9F\x9A\x80<br />b");
    // U+0085 is a control character outside tab to carriage return and not a Unicode separator, so
    // it stays in the text and counts as the character before the line end.
    QTest::newRow("next line is not white space")
        << QString("a") + QChar(0x0085) + "\nb" << QString("a") + QChar(0x0085) + "<br />b";
    QTest::newRow("plain link") << "[[en/Homepage]]" << "<a href=\"en/Homepage\">en/Homepage</a>";
    QTest::newRow("labelled link") << "[[en/Homepage|Home page]]" << "<a href=\"en/Homepage\">Home page</a>";
    QTest::newRow("web address")
        << "[[http://example.org/a]]" << "<a href=\"http://example.org/a\">http://example.org/a</a>";
    // wikiToHtml does not take language links out; that is the work of extractLanguageLinks. One
    // that is still there becomes an ordinary link.
    QTest::newRow("namespaced link left as plain link") << "[[fr:Accueil]]" << "<a href=\"fr:Accueil\">fr:Accueil</a>";
    QTest::newRow("three parts are no link") << "[[a|b|c]]" << "[[a|b|c]]";
    // An opening bracket is allowed inside a target, so the match begins at the first two brackets
    // and the third becomes part of the target.
    QTest::newRow("link starts at the inner brackets") << "[[[a]]" << "<a href=\"[a\">[a</a>";
    // A target that starts with ':' is used as the source unchanged and gets no link around it.
    QTest::newRow("resource image") << "[[Image::/images/edit.png]]" << "<img src=\":/images/edit.png\">";
    // Without a leading '/' no local path is looked up: the source stays empty but the link is
    // still made.
    QTest::newRow("image without folder")
        << "[[Image:pic.png]]" << "<a href=\"pic.png\"><img src=\"\"></a>";
    QTest::newRow("image set apart without folder")
        << "[[Image:pic.png|none]]" << "<p><a href=\"pic.png\"><img src=\"\"></a></p>";
    // Only the part right after the target decides; here that is "thumb", and the later "none" has
    // no effect.
    QTest::newRow("image with a second part other than none")
        << "[[Image:pic.png|thumb|none]]" << "<a href=\"pic.png\"><img src=\"\"></a>";
    QTest::newRow("lower-case image is a plain link") << "[[image:p.png]]" << "<a href=\"image:p.png\">image:p.png</a>";
    QTest::newRow("author") << "#AUTHOR: Ann" << "Author: Ann";
    // Keys are matched without looking for the end of the word.
    QTest::newRow("longer word") << "#AUTHORS" << "AuthorS";
    QTest::newRow("other field") << "#other" << "#other";
    // The last line end stays, because a break needs a character after it.
    QTest::newRow("all fields")
        << "#AUTHOR: A\n#LICENSE: B\n#SOURCELINK: [[http://x.org]]\n"
        << "Author: A<br />License: B<br />Source link: <a href=\"http://x.org\">http://x.org</a>\n";
}

void TestWikiMarkup::keptHtml_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("html");
    QTest::newRow("html passes") << "<table><tr><td>x</td></tr></table>" << "<table><tr><td>x</td></tr></table>";
    QTest::newRow("break after a tag stays") << "<b>x</b>\ny" << "<b>x</b>\ny";
    QTest::newRow("break before a tag stays") << "x\n<b>y</b>" << "x\n<b>y</b>";
    // The white space after the line end must leave one character that is not '<' for the match,
    // so the first space is swallowed and the second is kept.
    QTest::newRow("indented tag keeps a space") << "a\n  <b>" << "a<br /> <b>";
    QTest::newRow("references pass") << "a &amp; &#91;" << "a &amp; &#91;";
}

// A page the server generates is HTML already: its tags and references stay.
void TestWikiMarkup::keptHtml()
{
    QFETCH(QString, markup);
    QFETCH(QString, html);
    wikiToHtml(markup, keys, labels, cache(), WrittenHtml::Kept);
    QCOMPARE(markup, html);
}

void TestWikiMarkup::conversion()
{
    QFETCH(QString, markup);
    QFETCH(QString, html);
    QCOMPARE(converted(markup, cache()), html);
}

// Expects the readable text alone: markup signs, images and language links go, while line ends,
// HTML and character references stay as typed.
void TestWikiMarkup::plainText_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("text");
    QTest::newRow("list") << "Keys:\n* Arrow keys move\n* Space fires" << "Keys:\n Arrow keys move\n Space fires";
    // A heading ends its line even at the end of the text, hence the final line end after "Keys".
    QTest::newRow("headings") << "Intro\n==Controls==\nText\n===Keys===" << "Intro\nControls\nText\nKeys\n";
    QTest::newRow("image") << "[[Image:/en/ship.png|none]]\nThe ship [[Image::/images/edit.png]]" << "\nThe ship ";
    QTest::newRow("links") << "See [[en/Controls|the controls]] and [[en/Help]]" << "See the controls and en/Help";
    QTest::newRow("language link") << "Hello[[fr:Bonjour]]" << "Hello";
    QTest::newRow("meta fields") << "#AUTHOR: Ann\n#LICENSE: CC0" << "Author: Ann\nLicense: CC0";
    QTest::newRow("text as written") << "a < b & <i>c</i> &amp;" << "a < b & <i>c</i> &amp;";
    QTest::newRow("no markup") << "" << "";
}

void TestWikiMarkup::plainText()
{
    QFETCH(QString, markup);
    QFETCH(QString, text);
    QCOMPARE(wikiToPlainText(markup), text);
}

// The image column holds the name as the store is asked for it, unescaped; in the html column the
// same name is escaped.
void TestWikiMarkup::images_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("html");
    // %1 is the image's local path in the test's own store.
    QTest::newRow("server file")
        << "[[Image:/en/pic.png]]" << "/en/pic.png" << "<a href=\"/en/pic.png\"><img src=\"%1\"></a>";
    QTest::newRow("set apart")
        << "[[Image:/en/pic.png|none]]" << "/en/pic.png" << "<p><a href=\"/en/pic.png\"><img src=\"%1\"></a></p>";
    QTest::newRow("old revision")
        << "[[Image:/en/pic.png>old2]]\n" << "/en/pic.png>old2"
        << "<a href=\"/en/pic.png&gt;old2\"><img src=\"%1\"></a>\n";
    QTest::newRow("ampersand in the name")
        << "[[Image:/en/a&b.png]]" << "/en/a&b.png" << "<a href=\"/en/a&amp;b.png\"><img src=\"%1\"></a>";
    QTest::newRow("between words")
        << "see\n[[Image:/en/pic.png]]\nhere" << "/en/pic.png"
        << "see<br /><a href=\"/en/pic.png\"><img src=\"%1\"></a><br />here";
    QTest::newRow("after an interlanguage link")
        << "[[fr:A]][[Image:/en/pic.png]]" << "/en/pic.png"
        << "<a href=\"fr:A\">fr:A</a><a href=\"/en/pic.png\"><img src=\"%1\"></a>";
}

void TestWikiMarkup::images()
{
    QFETCH(QString, markup);
    QFETCH(QString, image);
    QFETCH(QString, html);
    const QString localImage = cache().localPath(image, PathOnly);
    // The expected HTML is built from this same path, so this check is what proves that the path
    // lies in the test's store.
    QVERIFY(localImage.startsWith(store->path()));
    QCOMPARE(converted(markup, cache()), html.arg(localImage.toHtmlEscaped()));
}

// The library pairs keys and labels by index, so both the texts and their order matter.
void TestWikiMarkup::metaFieldLabelsAreTranslatableTexts()
{
    QCOMPARE(metaFieldKeys(), QStringList({"#AUTHOR", "#LICENSE", "#SOURCELINK"}));
    QCOMPARE(metaFieldLabels(), QStringList({"Author", "License", "Source link"}));
}

// The walk reads the text as it is after each replacement: a label may itself start the
// next key, and the position after a label lies inside it.
void TestWikiMarkup::metaFieldsWithLabelsHoldingKeys()
{
    const QStringList fieldKeys = {"#A", "#B"};
    const QStringList chained = {"#B", "x"};
    // At position 0 "#A" becomes "#B", and the second key then turns that into "x" in the same
    // step. The other "#A" goes the same way.
    QString text = "#A#A";
    replaceMetaFields(text, fieldKeys, chained);
    QCOMPARE(text, QString("xx"));

    const QStringList trailing = {"y#", "z"};
    // "#AA#B" becomes "y#A#B"; the '#' of the label and the next 'A' form a key at position 1,
    // giving "yy##B". The first '#' there starts no key, the second does, and the result is
    // "yy#z".
    text = "#AA#B";
    replaceMetaFields(text, fieldKeys, trailing);
    QCOMPARE(text, QString("yy#z"));

    // An empty label leaves the text shorter than the position, and the walk has to end there.
    text = "#A";
    replaceMetaFields(text, fieldKeys, {"", ""});
    QCOMPARE(text, QString(""));
}

void TestWikiMarkup::imageSearchGoesOnInsideTheNewElement()
{
    // The target holds "[[": the search one character after the replaced link's start
    // finds a link that begins inside the new element.
    QString text = "[[Image:[[Image:x]]y]]";
    QString literal = text;
    replaceImages(text, cache());
    LiteralMarkup::replaceImages(literal, cache());
    QCOMPARE(text, literal);
    // The first match has the target "[[Image:x" and leaves "y]]" behind. The second begins at the
    // brackets inside the new href and runs to that "]]", so its element ends up inside the first
    // one.
    QCOMPARE(text, QString("<a href=\"<a href=\"x\"><img src=\"\"></a>y\"><img src=\"\"></a>"));
}

// The block is the HTML made from the links that were taken out, the rest is the page without
// them.
void TestWikiMarkup::languageLinks_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("rest");

    QTest::newRow("one link") << "[[fr:Accueil]]" << QString::fromUtf8("<a href=\"/fr/Accueil\">Français</a><br/>")
                              << "";
    QTest::newRow("code without a name")
        << "Text[[de:Start]]" << "<a href=\"/de/Start\">de</a><br/>" << "Text";
    QTest::newRow("two links together")
        << "A[[fr:Accueil]][[de:Start]]B"
        << QString::fromUtf8("<a href=\"/fr/Accueil\">Français</a><br/><a href=\"/de/Start\">de</a><br/>") << "AB";
    // Just the links go; their line ends stay, which leaves three in a row.
    QTest::newRow("links on separate lines")
        << "x\n[[de:Start]]\n[[fr:Accueil]]\n"
        << QString::fromUtf8("<a href=\"/de/Start\">de</a><br/><a href=\"/fr/Accueil\">Français</a><br/>")
        << "x\n\n\n";
    QTest::newRow("images stay")
        << "[[Image:/en/a.png]][[fr:A]][[Image::/images/edit.png]]"
        << QString::fromUtf8("<a href=\"/fr/A\">Français</a><br/>")
        << "[[Image:/en/a.png]][[Image::/images/edit.png]]";
    QTest::newRow("web address stays") << "[[http://example.org]]" << "" << "[[http://example.org]]";
    QTest::newRow("plain links stay") << "[[en/A]] [[en/B|b]]" << "" << "[[en/A]] [[en/B|b]]";
    // The page has not been escaped at this stage, so the function must escape what it puts in the
    // block.
    QTest::newRow("link shown as written")
        << "[[fr:a<b&c]]" << QString::fromUtf8("<a href=\"/fr/a&lt;b&amp;c\">Français</a><br/>") << "";
    QTest::newRow("rest after the first colon") << "[[es:a:b]]" << "<a href=\"/es/a:b\">es</a><br/>" << "";
    QTest::newRow("no page") << "" << "" << "";
}

void TestWikiMarkup::languageLinks()
{
    QFETCH(QString, page);
    QFETCH(QString, block);
    QFETCH(QString, rest);
    const QMap<QString, QString> names = {{"fr", QString::fromUtf8("Français")}, {"en", "English"}};
    QCOMPARE(extractLanguageLinks(page, names), block);
    QCOMPARE(page, rest);
}

void TestWikiMarkup::rulesAgreeWithRegularExpressions_data()
{
    QTest::addColumn<int>("rule");
    // Data functions run before init(), so there is no store yet.
    const QList<RulePair> pairs = rulePairs(nullptr);
    // The index is all that goes into the row, because the pairs made here have no store; the test
    // builds the list again with one.
    for (int i = 0; i < pairs.size(); ++i)
        QTest::newRow(pairs.at(i).name) << i;
}

void TestWikiMarkup::rulesAgreeWithRegularExpressions()
{
    QFETCH(int, rule);
    const RulePair pair = rulePairs(&cache()).at(rule);
    // Each rule has its own seed, 1000 to 1009, so the rows see different texts and one row can be
    // run alone with the same result.
    MarkupTexts texts(1000u + unsigned(rule));
    for (int i = 0; i < 4000; ++i) {
        const QString input = texts.next();
        QString fast = input;
        QString literal = input;
        pair.library(fast);
        pair.literal(literal);
        // Percent encoding makes white space, control characters and line ends readable in the
        // failure message.
        if (fast != literal)
            QFAIL(qPrintable(QString("input %1: %2 instead of %3")
                                 .arg(QString(input.toUtf8().toPercentEncoding()),
                                      QString(fast.toUtf8().toPercentEncoding()),
                                      QString(literal.toUtf8().toPercentEncoding()))));
    }
}

// Here a rule meets the output of the rules before it on escaped text, which the test of single
// rules does not cover.
void TestWikiMarkup::conversionAgreesWithRegularExpressions()
{
    MarkupTexts texts(7u);
    for (int i = 0; i < 4000; ++i) {
        const QString input = texts.next();
        QString literal = input;
        LiteralMarkup::wikiToHtml(literal, keys, labels, cache());
        QCOMPARE(converted(input, cache()), literal);
    }
}

void TestWikiMarkup::languageLinksAgreeWithRegularExpression()
{
    const QMap<QString, QString> names = {{"fr", "Francais"}};
    MarkupTexts texts(11u);
    for (int i = 0; i < 4000; ++i) {
        QString fast = texts.next();
        QString literal = fast;
        // The function has two results, the returned block and the shortened text, and both must
        // agree.
        const QString block = extractLanguageLinks(fast, names);
        QCOMPARE(block, LiteralMarkup::extractLanguageLinks(literal, names));
        QCOMPARE(fast, literal);
    }
}

// No window is opened, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestWikiMarkup)
#include "tst_wikimarkup.moc"
