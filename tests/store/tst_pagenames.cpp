/*
 * Table-driven checks of the functions that clean, classify and build page names. A function
 * ending in _data fills a table of rows, and Qt Test runs the slot of the same name once per row,
 * which fetches its columns by name. Only plain strings go in and come out, with no store and no
 * state shared between the rows. The tables spell out the rules for names, so a change of those
 * rules shows up as named rows that fail.
 */
#include "store/pagenames.h"

#include <QtTest>

class TestPageNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleaning_data();
    void cleaning();
    void companionNames();
    void predicates_data();
    void predicates();
    void validSuffix_data();
    void validSuffix();
    void canonicalUser_data();
    void canonicalUser();
};

// A ".." takes the component before it away, so "/en/../fr/A" loses "en" and becomes "fr/A". With
// nothing before it to take, as in "../x", it stays in the result, so a cleaned name can still
// begin with "..".
void TestPageNames::cleaning_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("parent removed") << "/en/../fr/A" << "fr/A";
    QTest::newRow("leading parent kept") << "../x" << "../x";
    QTest::newRow("leading slash dropped") << "/en/Homepage" << "en/Homepage";
    QTest::newRow("double slash") << "en//A" << "en/A";
    QTest::newRow("dot component") << "en/./A>talk" << "en/A>talk";
    QTest::newRow("plain") << "en/Homepage" << "en/Homepage";
}

void TestPageNames::cleaning()
{
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(cleanPageName(name), cleaned);
}

// Companion suffixes go on the end of whatever name is given: "en/A>talk" with revision 0 becomes
// "en/A>talk>old0". The trailing space of the first name turns into an underscore and is not
// trimmed.
void TestPageNames::companionNames()
{
    QCOMPARE(spacesToUnderscores("en/My new page "), QString("en/My_new_page_"));
    QCOMPARE(logName("en/Homepage"), QString("en/Homepage>log"));
    QCOMPARE(oldRevisionName("en/A", 12), QString("en/A>old12"));
    QCOMPARE(oldRevisionName("en/A>talk", 0), QString("en/A>talk>old0"));
    QCOMPARE(contributionsLogName("Anna"), QString("user/Anna>contrib>log"));
}

// The three answers are not opposites of each other: "/virtual/status" is not virtual because of
// its slash, yet is not editable either. The old mark counts only in the last suffix, so
// "en/A>old3>talk" is an editable page.
void TestPageNames::predicates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isVirtual");
    QTest::addColumn<bool>("isOld");
    QTest::addColumn<bool>("isEditable");
    QTest::newRow("ordinary") << "en/Homepage" << false << false << true;
    QTest::newRow("talk") << "en/Homepage>talk" << false << false << true;
    QTest::newRow("log") << "en/Homepage>log" << false << false << false;
    QTest::newRow("talk log") << "en/A>talk>log" << false << false << false;
    QTest::newRow("old") << "en/A>old3" << false << true << false;
    QTest::newRow("talk old") << "en/A>talk>old3" << false << true << false;
    // isOldRevision goes by how the last suffix begins and asks for no number; the validSuffix
    // table refuses this same suffix, so the two functions differ here on purpose of the tables.
    QTest::newRow("oldie") << "en/A>oldie" << false << true << false;
    QTest::newRow("old not last") << "en/A>old3>talk" << false << false << true;
    QTest::newRow("virtual") << "virtual/status" << true << false << false;
    QTest::newRow("virtual slash") << "/virtual/status" << false << false << false;
    QTest::newRow("trash") << "trash/en/A" << false << false << false;
    QTest::newRow("trash slash") << "/trash/en/A" << false << false << false;
    QTest::newRow("user") << "user/Anna" << false << false << true;
}

void TestPageNames::predicates()
{
    QFETCH(QString, name);
    QFETCH(bool, isVirtual);
    QFETCH(bool, isOld);
    QFETCH(bool, isEditable);
    QCOMPARE(isVirtualPage(name), isVirtual);
    QCOMPARE(isOldRevision(name), isOld);
    QCOMPARE(isEditablePage(name), isEditable);
}

// Suffixes are matched whole and in a fixed order: ">talk>log" passes, while ">talk>meta" and
// ">log>log" do not. A ">2" in the middle of a name is accepted only below "trash/", and the rest
// of such a name must still pass the suffix rules.
void TestPageNames::validSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("none") << "en/A" << true;
    QTest::newRow("log") << "A>log" << true;
    QTest::newRow("talk") << "A>talk" << true;
    QTest::newRow("meta") << "A>meta" << true;
    QTest::newRow("talk log") << "A>talk>log" << true;
    QTest::newRow("meta old") << "A>meta>old2" << true;
    QTest::newRow("old0") << "A>old0" << true;
    QTest::newRow("contrib log") << "user/B>contrib>log" << true;
    QTest::newRow("contrib log anywhere") << "en/A>contrib>log" << true;
    QTest::newRow("foo") << "A>foo" << false;
    QTest::newRow("old without number") << "A>old" << false;
    QTest::newRow("negative old") << "A>old-1" << false;
    QTest::newRow("oldie") << "A>oldie" << false;
    QTest::newRow("talk meta") << "A>talk>meta" << false;
    QTest::newRow("contrib") << "A>contrib" << false;
    QTest::newRow("talk x old") << "A>talk>x>old1" << false;
    QTest::newRow("talk glued") << "A>talkx" << false;
    QTest::newRow("log log") << "A>log>log" << false;
    QTest::newRow("trash copy") << "trash/>2/en/A" << true;
    QTest::newRow("trash copy's talk log") << "trash/>2/en/A>talk>log" << true;
    QTest::newRow("trash copy of a trash copy") << "trash/>3/trash/>2/en/A>meta" << true;
    QTest::newRow("copy mark outside the trash") << "en/>2/A" << false;
    QTest::newRow("copy mark without a number") << "trash/>/en/A" << false;
    QTest::newRow("trash copy with a bad suffix") << "trash/>2/en/A>foo" << false;
}

void TestPageNames::validSuffix()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(hasValidSuffix(name), valid);
}

// Each run of punctuation or spaces becomes one underscore, and the letter after it is made upper
// case, the others lower. What stands before the first letter is dropped, so "123" ends up empty,
// while a digit after an underscore stays, as in "A_1b".
void TestPageNames::canonicalUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("two words") << "john smith" << "John_Smith";
    QTest::newRow("capitals") << "JOHN" << "John";
    QTest::newRow("leading digit") << "9lives" << "Lives";
    QTest::newRow("punctuation run") << "anna--maria " << "Anna_Maria_";
    QTest::newRow("inner digit") << "x2y" << "X2y";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("digits only") << "123" << "";
    QTest::newRow("leading punctuation") << "__bob" << "Bob";
    QTest::newRow("digit after underscore") << "a_1b" << "A_1b";
    QTest::newRow("other script") << QString::fromUtf8("élodie ÉCLAIR") << QString::fromUtf8("Élodie_Éclair");
    QTest::newRow("cyrillic") << QString::fromUtf8("иван петров") << QString::fromUtf8("Иван_Петров");
}

void TestPageNames::canonicalUser()
{
    QFETCH(QString, name);
    QFETCH(QString, canonical);
    QCOMPARE(canonicalUserName(name), canonical);
    // A canonical name must come out unchanged when it is made canonical again, otherwise one user
    // could end up with two names.
    QCOMPARE(canonicalUserName(canonical), canonical);
}

// The main function made here creates no application object, which these string functions do not
// need. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestPageNames)
#include "tst_pagenames.moc"
