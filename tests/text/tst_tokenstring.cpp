/*
 * Checks the text that TokenString builds in internalString with << and the values it takes from
 * the front of that text with >>. Both directions depend on options such as the end char and the
 * separator, which tokensWith sets from short codes; a reader must have the options its writer
 * had. The tests go from the options to single numbers, booleans, strings and characters and then
 * to containers, where elements are split by the separator and the end char closes the list. Reads
 * that find no usable value are covered as well, since some targets then keep their old value.
 */
#include "messagecapture.h"
#include "text/tokenstring.h"

#include <QtTest>

#include <climits>
#include <vector>

namespace {

// Compared as a whole line, so it must match the printed message character for character.
const QString emptyTextMessage = QStringLiteral("empty internalString in getFirstToken");

// Applies the options in list order, so a later one overrides an earlier one for the same setting.
// The text is assigned directly, without an end char being added.
TokenString tokensWith(const QStringList &options, const QByteArray &text = QByteArray())
{
    TokenString tokens;
    for (const QString &option : options)
        tokens << TokenOption(option.toLatin1());
    tokens.internalString = text;
    return tokens;
}

// UT switches the end char on and E; makes it a semicolon, so 5 and 0.2 become "5;0.2;".
TokenString parameterTokens(const QByteArray &text = QByteArray())
{
    return tokensWith({"UT", "E;"}, text);
}

// Elements are followed by } and the list is closed by ], so 1, -2, 3 becomes "1}-2}3}]". A single
// value outside a list also ends with ].
TokenString levelLineTokens(const QByteArray &text = QByteArray())
{
    return tokensWith({"UT", "E]", "S}"}, text);
}

} // namespace

// A slot whose name ends in _data fills the table for the slot named without it, which Qt Test
// then runs once per row.
class TestTokenString : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();

    void writeReals_data();
    void writeReals();
    void writeIntegers_data();
    void writeIntegers();
    void writeAndReadBackMixedValues();
    void valuesWithoutEndCharRunTogether();
    void realsRoundTripToSixDigits();

    void readIntegers_data();
    void readIntegers();
    void readReals_data();
    void readReals();
    void readBooleans_data();
    void readBooleans();
    void emptyTokenKeepsIntegerThenNextReadsValue();
    void readingEmptyTextPrintsMessageAndKeepsNumbers();
    void stringTokenKeepsSpaces();

    void characters_data();
    void characters();
    void characterNumberIsTruncated();

    void writeContainers_data();
    void writeContainers();
    void readContainers_data();
    void readContainers();
    void numberContainersRoundTrip();
    void nestedTextReadsBackAsOneString();
};

// The first letter of an option picks the setting and the rest is its value: S the separator, E
// the end char, B the letters for true and false. U, L and C are switches that T turns on.
void TestTokenString::options_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<char>("separatorChar");
    QTest::addColumn<bool>("separatorAfterLast");
    QTest::addColumn<char>("trueChar");
    QTest::addColumn<char>("falseChar");
    QTest::addColumn<bool>("charsAsNumbers");
    QTest::addColumn<char>("endChar");
    QTest::addColumn<bool>("useEndChar");

    QTest::newRow("defaults") << QStringList() << ' ' << true << 'T' << 'F' << true << '-' << false;
    QTest::newRow("separator") << QStringList{"S}"} << '}' << true << 'T' << 'F' << true << '-'
                               << false;
    QTest::newRow("end char") << QStringList{"E;"} << ' ' << true << 'T' << 'F' << true << ';'
                              << false;
    QTest::newRow("use end char") << QStringList{"UT"} << ' ' << true << 'T' << 'F' << true << '-'
                                  << true;
    QTest::newRow("separator only between")
        << QStringList{"LF"} << ' ' << false << 'T' << 'F' << true << '-' << false;
    QTest::newRow("raw characters")
        << QStringList{"CF"} << ' ' << true << 'T' << 'F' << false << '-' << false;
    QTest::newRow("boolean letters")
        << QStringList{"BYN"} << ' ' << true << 'Y' << 'N' << true << '-' << false;
    // The pairs show that a switch is set anew each time: UT turns the end char on and Ut turns it
    // off again, LF then LT ends on, CF then Cy ends off.
    QTest::newRow("only capital T is true")
        << QStringList{"UT", "Ut", "LF", "LT", "CF", "Cy"} << ' ' << true << 'T' << 'F' << false
        << '-' << false;
    QTest::newRow("level line, any order")
        << QStringList{"S}", "E]", "UT"} << '}' << true << 'T' << 'F' << true << ']' << true;
    // An option needs a known letter and the exact length. S and E lack their character, S;; and
    // BTFX have one too many, BT lacks the letter for false, and so the defaults remain.
    QTest::newRow("unknown options ignored")
        << QStringList{"X;", "S", "S;;", "BT", "", "BTFX", "E"} << ' ' << true << 'T' << 'F'
        << true << '-' << false;
}

void TestTokenString::options()
{
    QFETCH(QStringList, options);
    const TokenString tokens = tokensWith(options);
    QTEST(tokens.separatorChar, "separatorChar");
    QTEST(tokens.separatorAfterLast, "separatorAfterLast");
    QTEST(tokens.trueChar, "trueChar");
    QTEST(tokens.falseChar, "falseChar");
    QTEST(tokens.charsAsNumbers, "charsAsNumbers");
    QTEST(tokens.endChar, "endChar");
    QTEST(tokens.useEndChar, "useEndChar");
    // Options go in through the same << as values, but must add no text and leave the container
    // state alone.
    QVERIFY(tokens.internalString.isEmpty());
    QVERIFY(!tokens.inContainer);
    QVERIFY(!tokens.containerEnded);
}

// Reals are written with six significant digits and no trailing zeros, in the manner of %g.
void TestTokenString::writeReals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("whole negative") << -1000.0 << QByteArray("-1000");
    QTest::newRow("fraction") << 0.2 << QByteArray("0.2");
    QTest::newRow("rounded to six digits") << 1234.5678 << QByteArray("1234.57");
    QTest::newRow("repeating fraction") << 16.0 / 3.0 << QByteArray("5.33333");
    QTest::newRow("six digits whole") << 123456.0 << QByteArray("123456");
    // Seven digits before the point do not fit in six, so the exponent form is used and the last
    // digit is rounded away. The row above, with six digits, is still written in full.
    QTest::newRow("seven digits") << 1234567.0 << QByteArray("1.23457e+06");
    QTest::newRow("one million") << 1e6 << QByteArray("1e+06");
    QTest::newRow("small") << 0.0001 << QByteArray("0.0001");
    // The exponent form also starts below 0.0001, which the row above still writes plainly.
    QTest::newRow("smaller") << 0.00001 << QByteArray("1e-05");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0");
}

void TestTokenString::writeReals()
{
    QFETCH(double, value);
    // The end char is off by default, so the text is the number alone.
    TokenString tokens;
    tokens << value;
    QTEST(tokens.internalString, "text");
}

void TestTokenString::writeIntegers_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("zero") << 0 << QByteArray("0");
    QTest::newRow("negative") << -42 << QByteArray("-42");
    // The same number written as a real gives 1.23457e+06; integers keep all their digits.
    QTest::newRow("no grouping") << 1234567 << QByteArray("1234567");
    QTest::newRow("largest") << INT_MAX << QByteArray("2147483647");
    QTest::newRow("smallest") << INT_MIN << QByteArray("-2147483648");
}

void TestTokenString::writeIntegers()
{
    QFETCH(int, value);
    TokenString tokens;
    tokens << value;
    QTEST(tokens.internalString, "text");
}

void TestTokenString::writeAndReadBackMixedValues()
{
    TokenString writer = parameterTokens();
    writer << 5 << 0.2 << QByteArray("ab") << true << false << QByteArray();
    // The empty string writes nothing but its end char, which makes the second of the two
    // semicolons at the end.
    QCOMPARE(writer.internalString, QByteArray("5;0.2;ab;T;F;;"));

    TokenString reader = parameterTokens(writer.internalString);
    // The targets start with values other than the expected ones, so a read that assigns nothing
    // is noticed.
    int integer = 0;
    double real = 0.0;
    QByteArray string;
    bool yes = false;
    bool no = true;
    QByteArray empty("x");
    reader >> integer >> real >> string >> yes >> no >> empty;
    QCOMPARE(integer, 5);
    QCOMPARE(real, 0.2);
    QCOMPARE(string, QByteArray("ab"));
    QVERIFY(yes);
    QVERIFY(!no);
    QVERIFY(empty.isEmpty());
    QVERIFY(reader.internalString.isEmpty());
}

void TestTokenString::valuesWithoutEndCharRunTogether()
{
    TokenString tokens;
    // The separator is a space by default but is used only inside containers, so nothing at all
    // stands between these values.
    tokens << QByteArray("ab") << "cd" << 1 << false;
    QCOMPARE(tokens.internalString, QByteArray("abcd1F"));
}

// The digits beyond the sixth are lost on writing: 1234.5678 comes back as 1234.57, not as the
// value that was written.
void TestTokenString::realsRoundTripToSixDigits()
{
    TokenString writer = parameterTokens();
    writer << 1234.5678;
    QCOMPARE(writer.internalString, QByteArray("1234.57;"));

    TokenString reader = parameterTokens(writer.internalString);
    double value = 0.0;
    reader >> value;
    QCOMPARE(value, 1234.57);
}

// A number is read from the start of the token as far as it goes, after leading whitespace. With
// no number there, or one outside the int range, the target keeps its value.
void TestTokenString::readIntegers_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<int>("expected");

    // The target starts at 99.
    QTest::newRow("plain") << QByteArray("7") << 7;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("plus sign") << QByteArray("+4") << 4;
    QTest::newRow("leading whitespace") << QByteArray("  12") << 12;
    QTest::newRow("digits then letters") << QByteArray("12ab") << 12;
    // Reading stops at the point, so the fraction is cut off and not rounded to 2.
    QTest::newRow("real") << QByteArray("1.9") << 1;
    QTest::newRow("largest") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("smallest") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("empty") << QByteArray() << 99;
    QTest::newRow("letters") << QByteArray("ab12") << 99;
    // One above INT_MAX: the target is left alone rather than set to the nearest limit.
    QTest::newRow("too large") << QByteArray("2147483648") << 99;
    QTest::newRow("too small") << QByteArray("-2147483649") << 99;
}

void TestTokenString::readIntegers()
{
    QFETCH(QByteArray, token);
    // The second token shows that the whole first one is removed even if only part of it was used:
    // "12ab;5;" gives 12 and leaves "5;", not "ab;5;".
    TokenString tokens = parameterTokens(token + ";5;");
    int value = 99;
    tokens >> value;
    QTEST(value, "expected");
    QCOMPARE(tokens.internalString, QByteArray("5;"));
}

// As with integers, the longest number at the start counts, and a token without one leaves the
// target as it was.
void TestTokenString::readReals_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<double>("expected");

    // The target starts at 9.5.
    QTest::newRow("fraction") << QByteArray("0.2") << 0.2;
    QTest::newRow("whole negative") << QByteArray("-1000") << -1000.0;
    QTest::newRow("exponent") << QByteArray("1e+06") << 1e6;
    QTest::newRow("capital exponent") << QByteArray("2.5E-3") << 0.0025;
    QTest::newRow("leading whitespace") << QByteArray(" 7.25") << 7.25;
    QTest::newRow("number then letters") << QByteArray("3abc") << 3.0;
    QTest::newRow("empty") << QByteArray() << 9.5;
    QTest::newRow("letters") << QByteArray("abc") << 9.5;
}

void TestTokenString::readReals()
{
    QFETCH(QByteArray, token);
    TokenString tokens = parameterTokens(token + ";");
    double value = 9.5;
    tokens >> value;
    QTEST(value, "expected");
    QVERIFY(tokens.internalString.isEmpty());
}

// Only the first character of the token is compared with the letter for true; anything else, an
// empty token included, reads as false. Thus "Tx" is true, but "true" is false because of its
// small t.
void TestTokenString::readBooleans_data()
{
    QTest::addColumn<QByteArray>("booleanOption");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("expected");

    QTest::newRow("true") << QByteArray("BTF") << QByteArray("T") << true;
    QTest::newRow("starts with T") << QByteArray("BTF") << QByteArray("Tx") << true;
    QTest::newRow("false") << QByteArray("BTF") << QByteArray("F") << false;
    QTest::newRow("lower-case t") << QByteArray("BTF") << QByteArray("t") << false;
    QTest::newRow("word true") << QByteArray("BTF") << QByteArray("true") << false;
    QTest::newRow("empty") << QByteArray("BTF") << QByteArray() << false;
    QTest::newRow("own letters") << QByteArray("BYN") << QByteArray("Y") << true;
    QTest::newRow("T is not own true") << QByteArray("BYN") << QByteArray("T") << false;
}

void TestTokenString::readBooleans()
{
    QFETCH(QByteArray, booleanOption);
    QFETCH(QByteArray, token);
    TokenString tokens = parameterTokens(token + ";");
    // Set after the text is in place: the letters matter only at the moment of reading.
    tokens << TokenOption(booleanOption);
    QFETCH(bool, expected);
    // Starts as the opposite of the expected value, since a boolean is assigned in every row, even
    // for an empty token.
    bool value = !expected;
    tokens >> value;
    QCOMPARE(value, expected);
}

// An empty token is still used up. The first read removes ";" and keeps 3, so the second one finds
// "7;".
void TestTokenString::emptyTokenKeepsIntegerThenNextReadsValue()
{
    TokenString tokens = parameterTokens(";7;");
    int value = 3;
    tokens >> value;
    QCOMPARE(value, 3);
    tokens >> value;
    QCOMPARE(value, 7);
    QVERIFY(tokens.internalString.isEmpty());
}

// With no text left, strings become empty and booleans false, while numbers and characters keep
// their values. A caller cannot tell this from a real empty or false value except by the message.
void TestTokenString::readingEmptyTextPrintsMessageAndKeepsNumbers()
{
    TokenString tokens = parameterTokens();
    QByteArray string("kept?");
    bool boolean = true;
    int integer = 12;
    double real = 2.5;
    unsigned char character = 'q';

    MessageCapture output;
    tokens >> string >> boolean >> integer >> real >> character;

    QVERIFY(string.isEmpty());
    QVERIFY(!boolean);
    QCOMPARE(integer, 12);
    QCOMPARE(real, 2.5);
    QCOMPARE(character, static_cast<unsigned char>('q'));
    // One message for each of the five chained reads: an empty text does not stop the chain.
    QCOMPARE(output.lines(), QStringList(5, emptyTextMessage));
    QCOMPARE(output.text().count(QLatin1Char('\n')), 5);
}

// Strings are taken exactly up to the end char, unlike numbers, which skip leading whitespace.
void TestTokenString::stringTokenKeepsSpaces()
{
    TokenString tokens = parameterTokens("  a b  ; c;");
    QByteArray first;
    QByteArray second;
    tokens >> first >> second;
    QCOMPARE(first, QByteArray("  a b  "));
    QCOMPARE(second, QByteArray(" c"));
}

void TestTokenString::characters_data()
{
    QTest::addColumn<bool>("asNumbers");
    QTest::addColumn<char>("character");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("letter as number") << true << 'A' << QByteArray("65;");
    // The same byte as unsigned char is 200, so the sign of the written number depends on the type
    // of the value.
    QTest::newRow("negative char as number") << true << char(-56) << QByteArray("-56;");
    QTest::newRow("raw letter") << false << 'A' << QByteArray("A;");
    QTest::newRow("raw space") << false << ' ' << QByteArray(" ;");
}

void TestTokenString::characters()
{
    QFETCH(bool, asNumbers);
    QFETCH(char, character);
    QFETCH(QByteArray, text);
    const TokenOption charsOption(asNumbers ? "CT" : "CF");

    TokenString writer = parameterTokens();
    writer << charsOption << character << static_cast<unsigned char>(character);
    // Only the first token is compared, because the unsigned one may be written differently, as
    // for -56. Reading both back below checks the second.
    QCOMPARE(writer.internalString.left(text.size()), text);

    TokenString reader = parameterTokens(writer.internalString);
    // The reader needs the same setting as the writer: read as a raw character, the token "65"
    // would give '6' instead of 'A'.
    reader << charsOption;
    char readChar = 0;
    unsigned char readUnsigned = 0;
    reader >> readChar >> readUnsigned;
    QCOMPARE(readChar, character);
    QCOMPARE(readUnsigned, static_cast<unsigned char>(character));
}

// As a number, 321 does not fit in an unsigned char and keeps its low eight bits, 321 - 256 = 65.
// As a raw character, only the first one of "xyz" is used and the rest of the token is dropped.
void TestTokenString::characterNumberIsTruncated()
{
    TokenString tokens = parameterTokens("321;xyz;");
    unsigned char number = 0;
    char raw = 0;
    tokens >> number;
    tokens << TokenOption("CF");
    tokens >> raw;
    QCOMPARE(number, static_cast<unsigned char>(321 - 256));
    QCOMPARE(raw, 'x');
}

// By default the separator follows the last element too; LF leaves it out there. The closing end
// char is written only when UT is set, so an empty list is then "]".
void TestTokenString::writeContainers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("elements");
    QTest::addColumn<QByteArray>("text");

    const QStringList levelLine{"UT", "E]", "S}"};
    const QByteArrayList abc{"a", "b", "c"};
    QTest::newRow("closed by end char") << levelLine << abc << QByteArray("a}b}c}]");
    QTest::newRow("empty") << levelLine << QByteArrayList() << QByteArray("]");
    QTest::newRow("only between elements")
        << (levelLine + QStringList{"LF"}) << abc << QByteArray("a}b}c]");
    QTest::newRow("only between, one element")
        << (levelLine + QStringList{"LF"}) << QByteArrayList{"a"} << QByteArray("a]");
    // Without UT nothing marks where the list ends, so a value written after it would read as one
    // more element.
    QTest::newRow("without end char") << QStringList{"S}"} << abc << QByteArray("a}b}c}");
    QTest::newRow("defaults") << QStringList() << QByteArrayList{"a", "b"} << QByteArray("a b ");
}

void TestTokenString::writeContainers()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, elements);
    TokenString tokens = tokensWith(options);
    const bool usedEndChar = tokens.useEndChar;
    tokens << elements;
    QTEST(tokens.internalString, "text");
    // Elements are followed by the separator and not by the end char, "a}b}" rather than "a]}b]}",
    // yet the setting must be the same after the list as before it.
    QCOMPARE(tokens.useEndChar, usedEndChar);
}

// A list ends at the end char or, failing that, at the end of the text. What follows the end char
// stays for the next read.
void TestTokenString::readContainers_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("elements");
    QTest::addColumn<QByteArray>("rest");

    const QStringList levelLine{"UT", "E]", "S}"};
    // The ] straight after the last separator closes the list and adds no empty element. Only that
    // one ] is removed, so "x]" remains.
    QTest::newRow("closed by separator and end char")
        << levelLine << QByteArray("a}b}c}]x]") << QByteArrayList{"a", "b", "c"}
        << QByteArray("x]");
    QTest::newRow("empty container") << levelLine << QByteArray("]x]") << QByteArrayList()
                                     << QByteArray("x]");
    QTest::newRow("closed by end char alone")
        << levelLine << QByteArray("a]x]") << QByteArrayList{"a"} << QByteArray("x]");
    // Two separators in a row do hold an empty element between them, unlike a separator followed
    // by the end char.
    QTest::newRow("empty element") << levelLine << QByteArray("a}}b}]") << QByteArrayList{"a", "", "b"}
                                   << QByteArray();
    QTest::newRow("ends with the text") << levelLine << QByteArray("a}b") << QByteArrayList{"a", "b"}
                                        << QByteArray();
    QTest::newRow("separator last in text")
        << levelLine << QByteArray("a}b}") << QByteArrayList{"a", "b"} << QByteArray();
    // A list read from empty text is simply empty and prints no message, whereas a single value
    // read from it does.
    QTest::newRow("empty text") << levelLine << QByteArray() << QByteArrayList() << QByteArray();
    QTest::newRow("defaults") << QStringList() << QByteArray("a b c") << QByteArrayList{"a", "b", "c"}
                              << QByteArray();
    // The semicolon still ends an element here, just as the comma does, but without UT it does not
    // end the list, so c is read as well.
    QTest::newRow("end char does not close without U")
        << QStringList{"E;", "S,"} << QByteArray("a,b;c") << QByteArrayList{"a", "b", "c"}
        << QByteArray();
}

void TestTokenString::readContainers()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, text);
    TokenString tokens = tokensWith(options, text);
    QByteArrayList elements;

    MessageCapture output;
    tokens >> elements;

    QTEST(elements, "elements");
    QTEST(tokens.internalString, "rest");
    // Stays set after the read, while inContainer is cleared again.
    QVERIFY(tokens.containerEnded);
    QVERIFY(!tokens.inContainer);
    QVERIFY(output.text().isEmpty());
}

void TestTokenString::numberContainersRoundTrip()
{
    const QList<int> integers{1, -2, 3};
    const std::vector<double> reals{0.5, 1e6};
    TokenString writer = levelLineTokens();
    // The 7 stands outside a list and so gets the end char alone, "7]". That lets lists and single
    // values follow each other in one text.
    writer << integers << reals << 7;
    QCOMPARE(writer.internalString, QByteArray("1}-2}3}]0.5}1e+06}]7]"));

    TokenString reader = levelLineTokens(writer.internalString);
    QList<int> readIntegers{42};   // reading appends
    std::vector<double> readReals;
    int last = 0;
    reader >> readIntegers >> readReals >> last;
    QCOMPARE(readIntegers, (QList<int>{42, 1, -2, 3}));
    // Exact comparison works because 0.5 and 1e6 need no more than six digits.
    QVERIFY(readReals == reals);
    QCOMPARE(last, 7);
}

void TestTokenString::nestedTextReadsBackAsOneString()
{
    TokenString inner = parameterTokens();
    inner << 1 << 2.5 << QByteArray("name");
    // The outer end char must differ from the inner one and not occur in the inner text. Then the
    // inner semicolons are ordinary characters here, and the outer string runs up to the first
    // closing parenthesis.
    TokenString outer = tokensWith({"UT", "E)"});
    outer << inner.internalString << 9;
    QCOMPARE(outer.internalString, QByteArray("1;2.5;name;)9)"));

    TokenString reader = tokensWith({"UT", "E)"}, outer.internalString);
    QByteArray innerText;
    int after = 0;
    reader >> innerText >> after;
    QCOMPARE(innerText, inner.internalString);
    QCOMPARE(after, 9);
}

QTEST_GUILESS_MAIN(TestTokenString)
#include "tst_tokenstring.moc"
