/*
 * Checks the PostgreSQL page store mainly by running the same steps on it and on the file store
 * and comparing what both then read. A scenario is a list of steps, each a function that takes a
 * store and checks its own result; after the last one, names and contents are compared, with the
 * times masked. Other tests race three threads over two stores on one database, cut connections
 * between operations, and look at error texts and shown URLs for passwords. Tests that need a
 * running cluster skip themselves when none is configured, while the last two do without one.
 */
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/postgresstore.h"
#include "temporaryhome.h"
#include "testdatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <thread>

namespace {

PageName page(const QString &name)
{
    return PageName(name);
}

// The hash is read from the store at the moment of the call, so this belongs inside a step that is
// running. Called while the scenarios are being built, it would have no store to ask and no
// earlier steps to build on.
PageCommit judged(PageStore &store, const QString &name, const QByteArray &content, const QString &user)
{
    return PageCommit{page(name), content, QStringLiteral("batch ") + name, user, store.hash(page(name))};
}

// What one step does to a store; a batch on the database may hold commits the file store,
// which takes every commit, is not given.
using Step = std::function<void(PageStore &store, bool isDatabase)>;

// The step runs long after this function has returned, so the lambda captures copies. A failing
// QVERIFY leaves only the lambda; the test that runs the steps has to ask whether one failed.
Step commitStep(const QString &name, const QByteArray &content, const QString &user = QStringLiteral("Ann"))
{
    return [=](PageStore &store, bool) {
        QVERIFY(store.commit(page(name), content, QStringLiteral("edit of ") + name, user));
    };
}

// The database refuses the middle commit, judged on a hash the page no longer has.
Step batchWithOutdatedCommit()
{
    return [](PageStore &store, bool isDatabase) {
        QList<PageCommit> commits{judged(store, "Batch/One", "one\n", "Bob"),
                                  PageCommit{page("Batch/Two"), "two\n", "stale", "Bob",
                                             sha1HexOfBytes("not the page")},
                                  judged(store, "Foo", "foo from the batch\n", "Bob")};
        // The file store would keep the outdated commit, so it is not given it. Both stores then
        // hold the same pages, although one answers for three commits and the other for two.
        if (!isDatabase)
            commits.removeAt(1);
        const QList<bool> kept = store.commitAll(commits);
        QCOMPARE(kept, isDatabase ? QList<bool>({true, false, true}) : QList<bool>({true, true}));
    };
}

// The result is cast because QCOMPARE wants the same type on both sides, and revert gives back a
// plain int.
Step revertStep(const QString &name, int revision)
{
    return [=](PageStore &store, bool) {
        QCOMPARE(store.revert(page(name), revision, "back", "Cy"), int(StoreDone));
    };
}

// A step may expect StoreFailed, as for a rename onto a page that exists or from one that does
// not. The scenario then goes on, so the final comparison also shows whether the refused rename
// left different traces in the two stores.
Step renameStep(const QString &from, const QString &to, int result = StoreDone)
{
    return [=](PageStore &store, bool) {
        QCOMPARE(store.rename(page(from), page(to), "moved", "Cy"), result);
    };
}

Step removeStep(const QString &name, int result = StoreDone)
{
    return [=](PageStore &store, bool) {
        QCOMPARE(store.remove(page(name), "gone", "Dee", nullptr), result);
    };
}

Step replaceStep(const QString &name, const QByteArray &content)
{
    return [=](PageStore &store, bool) { QVERIFY(store.replace(page(name), content)); };
}

// Refusal is part of what is checked: bytes without a line feed at their end, and a file that does
// not exist, must both give false.
Step appendStep(const QString &name, const QByteArray &bytes, bool appended = true)
{
    return [=](PageStore &store, bool) { QCOMPARE(store.append(page(name), bytes), appended); };
}

// Enough revisions for logs longer than what is read of their end.
Step manyCommits(const QString &name, int count)
{
    // The comment is 46 characters taken twice, 92 in all, so 60 commits bring 5520 characters of
    // comments. The contents count up from 0, so consecutive revisions differ.
    return [=](PageStore &store, bool) {
        const QString comment = QStringLiteral("a comment long enough to fill the log quickly ").repeated(2);
        for (int i = 0; i < count; ++i)
            QVERIFY(store.commit(page(name), QByteArray::number(i) + "\n", comment, "Bob"));
    };
}

// The title becomes the name of the test row, and the steps run in list order on the same pair of
// stores, each building on the state the earlier ones left.
struct Scenario
{
    const char *title;
    QList<Step> steps;
};

// Built once, on the first call, and then shared by the data function and the test, which find a
// scenario by its index. A scenario that uses a new page name should have that name added to
// namesToRead too, or its trash copies and old revisions may go uncompared.
const QList<Scenario> &scenarios()
{
    static const QList<Scenario> all{
        {"commits with companions and old revisions",
         {commitStep("Foo", "first\n"), commitStep("Foo", "second\n", "Bob"), commitStep("Foo", "third\n"),
          commitStep("Foo>talk", "talk\n"), commitStep("Foo>meta", "meta\n"),
          commitStep("Foo>talk", "more talk\n", "Bob"), commitStep("en/Deep/Page", "deep\n")}},
        {"a batch with an outdated commit",
         {commitStep("Foo", "first\n"), batchWithOutdatedCommit(), commitStep("Batch/One", "after\n")}},
        {"revert",
         {commitStep("Foo", "first\n"), commitStep("Foo", "second\n"), revertStep("Foo", 0),
          commitStep("Foo>talk", "a\n"), commitStep("Foo>talk", "b\n"), revertStep("Foo>talk", 0)}},
        {"renames",
         {commitStep("Foo", "first\n"), commitStep("Foo>talk", "talk\n"), renameStep("Foo", "Bar"),
          commitStep("Bar", "again\n"), commitStep("Other", "other\n"), renameStep("Other", "Bar", StoreFailed),
          commitStep("Solo", "solo\n"), commitStep("Solo>talk", "solo talk\n"),
          renameStep("Solo>talk", "Elsewhere>talk"), renameStep("Bar>log", "Baz", StoreFailed),
          renameStep("Missing", "Found", StoreFailed)}},
        {"deletes into the trash",
         {commitStep("Foo", "first\n"), commitStep("Foo>talk", "talk\n"), removeStep("Foo"),
          commitStep("Foo", "new life\n"), commitStep("Keep", "keep\n"), commitStep("Keep>talk", "t\n"),
          removeStep("Keep>talk"), removeStep("Keep"), removeStep("Missing", StoreFailed)}},
        {"deletes of one name again and again",
         {commitStep("Foo", "first\n"), commitStep("Foo>talk", "talk\n"), removeStep("Foo"),
          commitStep("Foo", "second\n"), commitStep("Foo>talk", "second talk\n"), removeStep("Foo>talk"),
          removeStep("Foo"), commitStep("Foo", "third\n"), removeStep("Foo"), commitStep("Foo>meta", "m\n"),
          removeStep("Foo>meta")}},
        {"server files",
         {replaceStep("protected/users", "ann 1\n"), appendStep("protected/users", "bob 2\n"),
          appendStep("protected/users", "no line feed", false), appendStep("protected/none", "x\n", false),
          replaceStep("protected/users", "ann 1\ntorn"), appendStep("protected/users", "cy 3\n"),
          replaceStep("protected/users", "whole\n")}},
        {"long logs",
         {manyCommits("Foo", 60), revertStep("Foo", 3), manyCommits("Foo>talk", 45), renameStep("Foo", "Bar"),
          manyCommits("Bar", 5), removeStep("Bar>talk"), appendStep("Bar>log", "0 1 x y\n"), manyCommits("Bar", 2)}}};
    return all;
}

// Entries name the second they were written in; the two stores may write in two seconds.
QByteArray withoutTimes(QByteArray bytes)
{
    // Matches a whole number of ten digits that begins with 1, which covers Unix times from 2001
    // to 2033. Revision numbers and other short numbers stay as they are and are still compared:
    // "3 1700000000 x" becomes "3 <time> x".
    static const QRegularExpression time(QStringLiteral("\\b1\\d{9}\\b"));
    return QString::fromUtf8(bytes).replace(time, QStringLiteral("<time>")).toUtf8();
}

// Goes far beyond the names the store lists, because pages that must be absent matter as much as
// those present. Twelve names, each plain and under three trash prefixes, each with two companions
// or none, make 144 pages; with a log and revisions 0 to 5 for each, that is 1152 names.
QStringList namesToRead(const QStringList &served)
{
    QStringList names = served;
    for (const QString &name : {QStringLiteral("Foo"), QStringLiteral("Bar"), QStringLiteral("Baz"),
                                QStringLiteral("Other"), QStringLiteral("Solo"), QStringLiteral("Elsewhere"),
                                QStringLiteral("Keep"), QStringLiteral("Batch/One"), QStringLiteral("Batch/Two"),
                                QStringLiteral("en/Deep/Page"), QStringLiteral("Missing"), QStringLiteral("Found")}) {
        // Three trash prefixes are enough for the scenario that deletes "Foo" three times; one
        // with more deletes of a single name needs more prefixes here.
        for (const QString &prefix : {QString(), trashName(QString(), 1), trashName(QString(), 2),
                                      trashName(QString(), 3)}) {
            for (const QString &companion : {QString(), PageNames::talkSuffix, PageNames::metaSuffix}) {
                const QString full = prefix + name + companion;
                names << full << logName(full);
                for (int revision = 0; revision < 6; ++revision)
                    names << oldRevisionName(full, revision);
            }
        }
    }
    for (const char *user : {"Ann", "Bob", "Cy", "Dee"})
        names << contributionsLogName(QString::fromLatin1(user));
    names << PageNames::recentChangesLog << "protected/users" << "protected/users>log"
          << "protected/none";
    return names;
}

} // namespace

class TestPostgresStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsTheFileStore_data();
    void readsAsTheFileStore();
    void twoStoresOnOneBaseKeepOne();
    void lostConnectionIsOpenedAgain();
    void unreachableDatabase();
    void shownUrlHasNoPassword_data();
    void shownUrlHasNoPassword();
};

// A row carries only the index of its scenario, and its title as the name, so a single scenario
// can be run by that name from the command line.
void TestPostgresStore::readsAsTheFileStore_data()
{
    QTest::addColumn<int>("scenario");
    for (int i = 0; i < scenarios().size(); ++i)
        QTest::newRow(scenarios().at(i).title) << i;
}

void TestPostgresStore::readsAsTheFileStore()
{
    QFETCH(int, scenario);
    // QSKIP returns from the test function, so it stands before anything that would need the
    // cluster.
    if (!TestDatabase::isConfigured())
        QSKIP("TAVIK_TEST_POSTGRES names no PostgreSQL cluster (scripts/start-postgres starts one)");
    // Locals are destroyed in reverse order, so each store is gone before the database or the
    // folder it works on. Keep the stores declared last.
    TemporaryHome home;
    QTemporaryDir folder;
    TestDatabase database;
    QVERIFY(home.isValid() && folder.isValid());
    QVERIFY2(database.isValid(), "cannot create a database in the test cluster");
    LocalStore files(folder.path() + QStringLiteral("/data"), StoreRole::Server);
    FileStore fileStore(files);
    PostgresStore databaseStore(database.url());
    QString error;
    QVERIFY2(databaseStore.open(&error), qPrintable(error));

    // The steps alternate between the stores, the file store first. Each step's own checks run on
    // both, so an expectation that is wrong for the file store fails before the database is
    // touched.
    for (const Step &step : scenarios().at(scenario).steps) {
        step(fileStore, false);
        // A failed check inside a step has only ended that step. Without this the scenario would
        // run on from a broken state and bury the first failure under later ones.
        if (QTest::currentTestFailed())
            return;
        step(databaseStore, true);
        if (QTest::currentTestFailed())
            return;
    }

    // Compared before the contents, since the names read below come from the file store's list: a
    // page that only the database has would otherwise go unnoticed.
    QCOMPARE(databaseStore.pageNames(), fileStore.pageNames());
    for (const QString &name : namesToRead(fileStore.pageNames())) {
        QByteArray expected;
        QByteArray actual;
        const bool inFiles = fileStore.read(page(name), &expected);
        // The two stores must agree on failure as well: a name missing from one has to be missing
        // from the other, and exists() has to say the same as read(). The name is the message
        // because the loop covers more than a thousand of them.
        QVERIFY2(databaseStore.read(page(name), &actual) == inFiles, qPrintable(name));
        QCOMPARE(databaseStore.exists(page(name)), inFiles);
        QCOMPARE(withoutTimes(actual), withoutTimes(expected));
        // A log holds the times of its entries, so its hash may differ between the stores even
        // when the masked texts are equal.
        if (!page(name).isLog())
            QCOMPARE(databaseStore.hash(page(name)), fileStore.hash(page(name)));
    }
}

// Servers judge a commit on the same hash and commit at once: one of them is kept.
// Then both keep committing on what they read: every page's revisions stay 0..n.
void TestPostgresStore::twoStoresOnOneBaseKeepOne()
{
    if (!TestDatabase::isConfigured())
        QSKIP("TAVIK_TEST_POSTGRES names no PostgreSQL cluster (scripts/start-postgres starts one)");
    TemporaryHome home;
    TestDatabase database;
    QVERIFY2(database.isValid(), "cannot create a database in the test cluster");
    // Two store objects on one database stand for two servers, so nothing they hold in memory can
    // settle the race between them; that is left to the database.
    PostgresStore first(database.url());
    PostgresStore second(database.url());
    QString error;
    QVERIFY2(first.open(&error) && second.open(&error), qPrintable(error));
    QVERIFY(first.commit(page("Shared"), "base\n", "start", "Ann"));
    // Read once, before the threads start, so all three first commits are judged on the same state
    // of the page.
    const QString base = first.hash(page("Shared"));

    constexpr int rounds = 40;
    QList<bool> keptFirst;
    QList<bool> keptSecond;
    QList<bool> keptThird;
    // Runs in a thread, so it makes no test checks and only collects results. Each thread fills a
    // list of its own, which needs no lock as the lists are read after the joins. An empty answer
    // from commitAll counts as not kept, through value(0).
    auto writer = [&](PostgresStore *store, const QString &user, QList<bool> *kept) {
        *kept << store->commitAll({PageCommit{page("Shared"), user.toUtf8() + " on base\n", "same base", user, base}})
                     .value(0);
        // Even rounds write "Other" and odd ones "Shared", 20 each. Another writer can get in
        // between reading the hash and committing, so a refused commit is an expected outcome
        // here, and only the number of kept ones is used later.
        for (int i = 0; i < rounds; ++i) {
            const QString name = i % 2 ? QStringLiteral("Shared") : QStringLiteral("Other");
            PageCommit commit{page(name), QStringLiteral("%1 %2\n").arg(user).arg(i).toUtf8(), "race", user,
                              store->hash(page(name))};
            *kept << store->commitAll({commit}).value(0);
        }
    };
    std::thread one(writer, &first, QStringLiteral("Ann"), &keptFirst);
    std::thread two(writer, &second, QStringLiteral("Bob"), &keptSecond);
    // A server's store is used by its threads at once, each on a connection of its own.
    std::thread three(writer, &first, QStringLiteral("Cy"), &keptThird);
    one.join();
    two.join();
    three.join();

    // Exactly one of the three wins. Each text written differs from "base\n", so the page does not
    // come back to the base hash and a late first commit cannot slip in.
    QCOMPARE(int(keptFirst.first()) + int(keptSecond.first()) + int(keptThird.first()), 1);
    const int keptCount = int(keptFirst.count(true) + keptSecond.count(true) + keptThird.count(true));
    int revisions = 0;
    for (const QString &name : {QStringLiteral("Shared"), QStringLiteral("Other")}) {
        QByteArray log;
        QVERIFY(first.read(page(logName(name)), &log));
        // Three lines stand before the first entry of a log. The line feed at its end gives an
        // empty last piece, which the loop skips.
        const QList<QByteArray> lines = log.split('\n').mid(3);
        int expected = 0;
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            // An entry begins with its revision number. Counting along with the lines finds a
            // number given twice as well as one left out, and each entry must have its old
            // revision to read.
            QCOMPARE(line.split(' ').value(0).toInt(), expected);
            QVERIFY(first.exists(page(oldRevisionName(name, expected))));
            ++expected;
        }
        // One past the last entry must not exist, which would show a revision stored without its
        // line in the log.
        QVERIFY(!first.exists(page(oldRevisionName(name, expected))));
        revisions += expected;
    }
    // The one more is the "base" commit made before the threads. If 80 of the 123 tries were kept,
    // the two logs together must hold 81 entries: a commit reported as kept but lost, or reported
    // as refused but stored, breaks the sum.
    QCOMPARE(revisions, keptCount + 1);
}

// The database ends the store's connection, as a restart of it would: the next operations
// connect again and are done, once each.
void TestPostgresStore::lostConnectionIsOpenedAgain()
{
    if (!TestDatabase::isConfigured())
        QSKIP("TAVIK_TEST_POSTGRES names no PostgreSQL cluster (scripts/start-postgres starts one)");
    TemporaryHome home;
    TestDatabase database;
    QVERIFY2(database.isValid(), "cannot create a database in the test cluster");
    PostgresStore store(database.url());
    QString error;
    QVERIFY2(store.open(&error), qPrintable(error));
    QVERIFY(store.commit(page("Foo"), "one\n", "c", "Ann"));
    // The connection is dropped anew before each kind of operation, because the first one to
    // succeed has already connected again and would hide a fault in the next.
    QVERIFY(database.dropConnections());
    QByteArray content;
    QVERIFY(store.read(page("Foo"), &content));
    QCOMPARE(content, QByteArray("one\n"));
    QVERIFY(database.dropConnections());
    QVERIFY(store.commit(page("Foo"), "two\n", "c", "Ann"));
    QVERIFY(database.dropConnections());
    // The hash is worked out here from the known content. Asking the store for it would open the
    // connection again, and commitAll would no longer be the one to meet the lost connection.
    QCOMPARE(store.commitAll({PageCommit{page("Foo"), "three\n", "c", "Ann", sha1HexOfBytes("two\n")}}),
             QList<bool>{true});
    QByteArray log;
    QVERIFY(store.read(page("Foo>log"), &log));
    // Three opening lines and one for each of the three commits. A commit done twice after
    // connecting again would add a seventh line and a revision 3.
    QCOMPARE(log.count('\n'), 3 + 3);
    QVERIFY(store.exists(page("Foo>old2")));
    QVERIFY(!store.exists(page("Foo>old3")));
}

void TestPostgresStore::unreachableDatabase()
{
    TemporaryHome home;
    QTemporaryDir nowhere;
    // A host that begins with a slash is taken by the PostgreSQL client library as the folder of a
    // Unix socket; its slashes are percent-encoded to fit in the URL. The folder "none" was never
    // made inside the new temporary one, so connecting fails without a network or a cluster.
    const QString url = QStringLiteral("postgresql://tavik:s3cretWord@%1:5432/tavik")
                            .arg(QString::fromUtf8(QUrl::toPercentEncoding(nowhere.path() + "/none")));
    PostgresStore store(url);
    QString error;
    QVERIFY(!store.open(&error));
    QVERIFY(!error.isEmpty());
    // The error may end up in front of people or in logs, so it must not repeat the password from
    // the URL.
    QVERIFY2(!error.contains("s3cretWord"), qPrintable(error));
    // After a failed open the store can still be called: operations report false.
    QVERIFY(!store.commit(page("Foo"), "x\n", "c", "u"));
    QByteArray content;
    QVERIFY(!store.read(page("Foo"), &content));
}

// The password can stand after the user name or among the query parameters, and both forms must
// lose it while the user, host and encoded characters stay as written. When it is the first
// parameter, its "&" goes too, so "?password=pw&host=/tmp" becomes "?host=/tmp".
void TestPostgresStore::shownUrlHasNoPassword_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "postgresql://ann:pw@db.example:5432/wiki"
                                       << "postgresql://ann@db.example:5432/wiki";
    QTest::newRow("no password") << "postgresql://ann@%2Ftmp%2Fpg:5432/wiki" << "postgresql://ann@%2Ftmp%2Fpg:5432/wiki";
    QTest::newRow("password in the query") << "postgresql://ann@/wiki?host=/tmp/pg&password=pw"
                                           << "postgresql://ann@/wiki?host=/tmp/pg";
    QTest::newRow("password first in the query") << "postgresql://ann@/wiki?password=pw&host=/tmp"
                                                 << "postgresql://ann@/wiki?host=/tmp";
}

void TestPostgresStore::shownUrlHasNoPassword()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(PostgresStore::shownUrl(url), shown);
}

// This main function creates a QCoreApplication but nothing graphical, so the tests run without a
// display.
QTEST_GUILESS_MAIN(TestPostgresStore)
#include "tst_postgresstore.moc"
