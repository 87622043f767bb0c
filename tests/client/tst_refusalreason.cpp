/*
 * Checks, without server or dialog, how RefusalReason explains a refusal. Each table row gives a
 * right, the page names, a user and a level, together with the expected cause and needed level.
 * The single test function passes the row to both RefusalReason::of and lowestLevelFor, so the two
 * have to agree.
 */
#include "client/refusalreason.h"

#include <QtTest>

#include <optional>

// QFETCH and addColumn need these types known to the meta-type system. The macro must stand
// outside any class or namespace and before the first use.
Q_DECLARE_METATYPE(RefusalReason::Right)
Q_DECLARE_METATYPE(RefusalReason::Cause)

// What the client can tell about a refusal from the names, the user and his level.
class TestRefusalReason : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reason_data();
    void reason();
};

void TestRefusalReason::reason_data()
{
    QTest::addColumn<RefusalReason::Right>("right");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("level");  // below -2: not known
    QTest::addColumn<RefusalReason::Cause>("cause");
    // Also compared when the level is not the cause. Rows with protectedPage do not use it; their
    // 0 is a filler.
    QTest::addColumn<int>("neededLevel");

    using R = RefusalReason;
    const int notKnown = -3;
    QTest::newRow("anonymous may save an ordinary page")
        << R::writing << "en/Page" << "" << "" << notKnown << R::unknown << 0;
    QTest::newRow("anonymous delete") << R::deleting << "en/Page" << "" << "" << notKnown
                                      << R::notLoggedIn << 3;
    QTest::newRow("anonymous saves a user page") << R::writing << "user/Anna" << "" << ""
                                                 << notKnown << R::notLoggedIn << 3;
    QTest::newRow("level not known yet") << R::deleting << "en/Page" << "" << "Anna" << notKnown
                                         << R::levelUnknown << 3;
    QTest::newRow("level 1 delete") << R::deleting << "en/Page" << "" << "Anna" << 1
                                    << R::levelTooLow << 3;
    // Level 3 just meets the need of 3, so the rights do not explain the refusal and the cause
    // stays unknown.
    QTest::newRow("level 3 delete: another cause") << R::deleting << "en/Page" << "" << "Anna" << 3
                                                   << R::unknown << 3;
    QTest::newRow("level 1 rename") << R::renaming << "en/A" << "en/B" << "Anna" << 1
                                    << R::levelTooLow << 2;
    // The target counts as well: renaming to "en/B" needs level 2, which this user has, but the
    // trash raises the need to 3.
    QTest::newRow("rename into the trash") << R::renaming << "en/A" << "trash/B" << "Anna" << 2
                                           << R::levelTooLow << 3;
    QTest::newRow("own page") << R::writing << "user/Anna/notes" << "" << "Anna" << 1 << R::unknown
                              << 0;
    QTest::newRow("talk of another user's page")
        << R::writing << "user/Bob>talk" << "" << "Anna" << 1 << R::unknown << 0;
    // Even where level 0 is enough, -1 falls below it.
    QTest::newRow("banned user saves") << R::writing << "en/Page" << "" << "Anna" << -1
                                       << R::levelTooLow << 0;
    QTest::newRow("protected page") << R::writing << "protected/usersPasswords.txt" << "" << "Anna"
                                    << 5 << R::protectedPage << 0;
    QTest::newRow("old revision, anonymous") << R::writing << "en/Page>old3" << "" << ""
                                             << notKnown << R::protectedPage << 0;
    // Neither the leading slash nor the unknown level matters: protection is decided before the
    // level is looked at.
    QTest::newRow("delete a log") << R::deleting << "/en/Page>log" << "" << "Anna" << notKnown
                                  << R::protectedPage << 0;
}

void TestRefusalReason::reason()
{
    QFETCH(RefusalReason::Right, right);
    QFETCH(QString, name);
    QFETCH(QString, newName);
    QFETCH(QString, user);
    QFETCH(int, level);
    QFETCH(RefusalReason::Cause, cause);
    QFETCH(int, neededLevel);
    // Any level below -2 in the table becomes an empty optional, so -1 still counts as a known
    // level.
    const std::optional<int> knownLevel = level < -2 ? std::nullopt : std::optional<int>(level);
    const RefusalReason reason = RefusalReason::of(right, name, newName, user, knownLevel);
    QCOMPARE(reason.cause, cause);
    // The two levels are checked only for this cause, the one that is about comparing them.
    if (cause == RefusalReason::levelTooLow) {
        QCOMPARE(reason.userLevel, level);
        QCOMPARE(reason.neededLevel, neededLevel);
    }
    if (cause != RefusalReason::protectedPage)
        QCOMPARE(RefusalReason::lowestLevelFor(right, name, newName, user), neededLevel);
    else
        QVERIFY(!RefusalReason::lowestLevelFor(right, name, newName, user));
}

QTEST_MAIN(TestRefusalReason)
#include "tst_refusalreason.moc"
