/*
 * Checks LocalStore on real files in a temporary directory: where a page name lands on disk, and
 * what commits, reverts, renames and deletions do to contents, logs and numbered old copies. The
 * local commit() writes a page's file and then calls addRevision(), so a test can build a history
 * and look at the resulting files directly. Some tests put a FileStore on top, for readers running
 * beside a writer and for commits that fail half way. init() makes a new server store for each
 * test function and each data row; the tests of client behaviour make one of their own with
 * StoreRole::Client.
 */
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Splits a file at its line feeds. A file that ends in one gives an empty last piece, which is
// dropped: "a\nb\n" counts as two lines, and so does "a\nb", so the count does not tell whether
// the last line is whole.
QList<QByteArray> lines(const QString &path)
{
    QList<QByteArray> result = readWholeFile(path).split('\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Builds the expected folder on its own, as the SHA-1 of the page's name below the data directory.
// The name must come without a leading slash and without the suffix of a companion or log, since
// it is hashed as it stands.
QString pageDirectory(const LocalStore &store, const QString &name)
{
    return store.dataDirectory() + QLatin1Char('/') + sha1Hex(name) + QLatin1Char('/');
}

// Writes a page's new content and records it as a revision, as a commit does.
void commit(LocalStore &store, const QString &name, const QByteArray &content,
            const QString &user = "Anna", const QString &comment = "a change")
{
    // The content goes first: addRevision() is given no content and makes the numbered copy from
    // what the page's file holds. CreatePath makes the folder and, in a server store, the log the
    // entry is added to.
    QVERIFY(writeWholeFile(store.localPath(name, CreatePath), content));
    QVERIFY(store.addRevision(name, comment, user));
}

} // namespace

class TestLocalStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void hashes();
    void paths_data();
    void paths();
    void clientCacheFolders();
    void clientCreatesNoLogs();
    void serverStartCreatesRecentChanges();
    void firstCommit();
    void revisionNumberNotReused();
    void nextRevisionNumber_data();
    void nextRevisionNumber();
    void nextRevisionNumberFromLogEnd_data();
    void nextRevisionNumberFromLogEnd();
    void revert();
    void revertToMissingRevision();
    void rename();
    void deleteToTrash();
    void deleteCompanionLeavesArticle_data();
    void deleteCompanionLeavesArticle();
    void deleteArticleTakesCompanions();
    void companionTrashNameTakenGoesToNextCopy();
    void renameCompanionLeavesArticle();
    void renameBetweenArticleAndCompanion();
    void recentChangesLimit_data();
    void recentChangesLimit();
    void lineBreaksStayInsideEntries();
    void readersNeverSeeAMixedPage();
    void failedWriteLeavesNothing();
    void refusedCommitLeavesNoTrace_data();
    void refusedCommitLeavesNoTrace();
    void cutLogLineIsMended();

private:
    LocalStore &store() { return **serverStore; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> serverStore;
};

void TestLocalStore::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    serverStore = std::make_unique<TemporaryStore>(StoreRole::Server);
    QVERIFY(serverStore->isValid());
}

void TestLocalStore::cleanup()
{
    serverStore.reset();
    home.reset();
}

void TestLocalStore::hashes()
{
    // The known digests of "abc" pin the algorithms. Folder names on disk are built from these
    // hashes, so with any other result existing folders would not be found.
    QCOMPARE(sha1Hex("abc"), QString("a9993e364706816aba3e25717850c26c9cd0d89d"));
    QCOMPARE(md5Hex("abc"), QString("900150983cd24fb0d6963f7d28e17f72"));
    // A name is hashed as its UTF-8 bytes: é is the two bytes c3 a9.
    QCOMPARE(sha1Hex(QString::fromUtf8("é")), sha1HexOfBytes("\xc3\xa9"));

    QCOMPARE(store().storedFileHash("en/A"), QString());
    QVERIFY(writeWholeFile(store().localPath("en/A", CreatePath), "abc"));
    QCOMPARE(store().storedFileHash("en/A"), QString("a9993e364706816aba3e25717850c26c9cd0d89d"));
    QCOMPARE(store().storedFileHash("/en/A"), store().storedFileHash("en/A"));
    QVERIFY(store().hasLocalCopy("/en/A"));
    QVERIFY(!store().hasLocalCopy("en/A>talk"));
}

void TestLocalStore::paths_data()
{
    // Each row gives a name, the page whose hash names the folder, and the file inside it.
    // Companions, logs and old copies share their article's folder, with a dot in place of the
    // inner > sign: en/A>talk>old0 is talk.old0 in the folder of en/A.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("directoryOf");
    QTest::addColumn<QString>("file");
    QTest::newRow("page") << "en/A" << "en/A" << "main";
    QTest::newRow("leading slash") << "/en/A" << "en/A" << "main";
    QTest::newRow("log") << "en/A>log" << "en/A" << "log";
    QTest::newRow("old") << "/en/A>old3" << "en/A" << "old3";
    QTest::newRow("talk") << "en/A>talk" << "en/A" << "talk";
    QTest::newRow("talk log") << "en/A>talk>log" << "en/A" << "talk.log";
    QTest::newRow("talk old") << "en/A>talk>old0" << "en/A" << "talk.old0";
    QTest::newRow("meta") << "en/pic.png>meta" << "en/pic.png" << "meta";
    QTest::newRow("meta old") << "en/A>meta>old2" << "en/A" << "meta.old2";
    QTest::newRow("contributions") << "user/Anna>contrib>log" << "user/Anna" << "contrib.log";
    // A suffix is split off where it is known. contrib counts just with its log, so this name,
    // like the one with foo below, is taken whole as the name of an article.
    QTest::newRow("contrib without log") << "user/Anna>contrib" << "user/Anna>contrib" << "main";
    QTest::newRow("unknown suffix") << "en/A>foo" << "en/A>foo" << "main";
    QTest::newRow("recent changes") << "virtual/recent>log" << "virtual/recent" << "log";
}

void TestLocalStore::paths()
{
    QFETCH(QString, name);
    QFETCH(QString, directoryOf);
    QFETCH(QString, file);
    QCOMPARE(store().localPath(name, PathOnly), pageDirectory(store(), directoryOf) + file);
    QCOMPARE(store().localPath(name, DirectoryPath), pageDirectory(store(), directoryOf));
    // PathOnly and DirectoryPath merely name a place, so the folder must not exist yet when
    // CreatePath makes it. virtual/recent is excepted because starting a server store has already
    // made it.
    QVERIFY(!QFileInfo::exists(pageDirectory(store(), directoryOf))
            || directoryOf == "virtual/recent");
    QCOMPARE(store().localPath(name, CreatePath), pageDirectory(store(), directoryOf) + file);
    QVERIFY(QFileInfo(pageDirectory(store(), directoryOf)).isDir());
}

void TestLocalStore::clientCacheFolders()
{
    QCOMPARE(LocalStore::homeDataDirectory(StoreRole::Client), home->path() + "/.tavikData");
    TemporaryStore cache(StoreRole::Client);
    QCOMPARE(cache->dataDirectory(), cache.path() + "/data");
    QVERIFY(QFileInfo(cache->dataDirectory()).isDir());

    cache->setCurrentServer("tavik.example.org");
    const QString folder = cache->dataDirectory() + "/" + md5Hex("tavik.example.org");
    // Naming a server makes no folder. Until CreatePath has made one, currentServerFolder() still
    // answers the data directory.
    QCOMPARE(cache->currentServerFolder(), cache->dataDirectory());
    QCOMPARE(cache->localPath("en/A", CreatePath), folder + "/" + sha1Hex("en/A") + "/main");
    QCOMPARE(cache->currentServerFolder(), folder);

    // With no server named, paths lead straight below the data directory again.
    cache->setCurrentServer(QString());
    QCOMPARE(cache->localPath("en/A"), cache->dataDirectory() + "/" + sha1Hex("en/A") + "/main");
    QCOMPARE(cache->currentServerFolder(), cache->dataDirectory());
}

void TestLocalStore::clientCreatesNoLogs()
{
    TemporaryStore cache(StoreRole::Client);
    QVERIFY(!QFileInfo::exists(cache->localPath(PageNames::recentChangesLog)));
    QVERIFY(writeWholeFile(cache->localPath("en/A", CreatePath), "text"));
    QVERIFY(!QFileInfo::exists(cache->localPath("en/A>log")));
    // A client keeps contents alone: addRevision() answers false and writes neither a log nor an
    // old copy, which leaves main as the one file in the folder.
    QVERIFY(!cache->addRevision("en/A", "comment", "Anna"));
    QVERIFY(!QFileInfo::exists(cache->localPath("en/A>old0")));
    QCOMPARE(QDir(pageDirectory(*cache, "en/A")).entryList(QDir::Files), QStringList{"main"});

    const QString temporary = cache->temporaryFilePath();
    QCOMPARE(temporary, cache->localPath("protected/temporaryFile.tvk"));
    QVERIFY(QFileInfo(temporary).dir().exists());
}

void TestLocalStore::serverStartCreatesRecentChanges()
{
    QCOMPARE(LocalStore::homeDataDirectory(StoreRole::Server), home->path() + "/tavikServerData");
    QCOMPARE(store().dataDirectory(), serverStore->path() + "/data");
    // A log opens with three lines: a fixed title, a 0 and the name. Entries start at the fourth,
    // which is why the tests below look at log[2] for the name and at log[3] for the first entry.
    QCOMPARE(readWholeFile(store().localPath(PageNames::recentChangesLog)),
             QByteArray("[Tavik Revision File]\n0\nvirtual/recent\n"));
    store().setCurrentServer("ignored.example.org");
    QCOMPARE(store().currentServerFolder(), store().dataDirectory());

    // CreatePath for a companion starts that companion's log and leaves the article without one.
    // The name line of a companion's log is its bare kind, talk, not the full page name.
    store().localPath("en/A>talk", CreatePath);
    QCOMPARE(readWholeFile(store().localPath("en/A>talk>log")),
             QByteArray("[Tavik Revision File]\n0\ntalk\n"));
    QVERIFY(!QFileInfo::exists(store().localPath("en/A>log")));
}

void TestLocalStore::firstCommit()
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    commit(store(), "/en/New page", "first text", "Anna", "my first page");
    const QString directory = pageDirectory(store(), "en/New page");
    QStringList files = QDir(directory).entryList(QDir::Files);
    files.sort();
    // One commit leaves the current content, its numbered copy and the log. The leading slash of
    // the given name is dropped before the name is hashed or logged.
    QCOMPARE(files, (QStringList{"log", "main", "old0"}));
    QCOMPARE(readWholeFile(directory + "old0"), QByteArray("first text"));

    const QList<QByteArray> log = lines(directory + "log");
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[0], QByteArray("[Tavik Revision File]"));
    QCOMPARE(log[1], QByteArray("0"));
    QCOMPARE(log[2], QByteArray("en/New page"));
    // An entry is number, time in seconds, user and comment, parted by spaces: "0 TIME Anna my
    // first page" splits into 6. The comment may hold spaces itself, so it is put together again
    // from the fourth piece on.
    const QList<QByteArray> entry = log[3].split(' ');
    QCOMPARE(entry.size(), 6);
    QCOMPARE(entry[0], QByteArray("0"));
    QVERIFY(entry[1].toLongLong() >= before && entry[1].toLongLong() <= before + 60);
    QCOMPARE(entry[2], QByteArray("Anna"));
    QCOMPARE(entry.mid(3).join(' '), QByteArray("my first page"));

    // Both lists put the page's name before the same entry. Taking the time from the page's log
    // makes the test demand one single time in all three files.
    const QByteArray listed = "en/New page 0 " + entry[1] + " Anna my first page";
    const QList<QByteArray> contributions = lines(store().localPath("user/Anna>contrib>log"));
    QCOMPARE(contributions.size(), 4);
    QCOMPARE(contributions[2], QByteArray("contrib"));
    QCOMPARE(contributions[3], listed);
    QCOMPARE(lines(store().localPath(PageNames::recentChangesLog)).last(), listed);
}

// A number the log has given out is never given again, even when its old copy is gone.
void TestLocalStore::revisionNumberNotReused()
{
    commit(store(), "en/A", "r0");
    commit(store(), "en/A", "r1");
    commit(store(), "en/A", "r2");
    // Leaves a gap in the copies, between 0 and 2. The next commit must take 3 and leave the gap,
    // or an old number would come to mean another content.
    QVERIFY(QFile::remove(store().localPath("en/A>old1")));
    commit(store(), "en/A", "r3");
    QVERIFY(!QFile::exists(store().localPath("en/A>old1")));
    QCOMPARE(readWholeFile(store().localPath("en/A>old3")), QByteArray("r3"));
    QVERIFY(lines(store().localPath("en/A>log")).last().startsWith("3 "));
    commit(store(), "en/A", "r4");
    QCOMPARE(readWholeFile(store().localPath("en/A>old4")), QByteArray("r4"));
}

void TestLocalStore::nextRevisionNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("revisions");
    QTest::addColumn<int>("expected");
    QTest::newRow("no revision") << "en/A" << 0 << 0;
    QTest::newRow("one revision") << "en/A" << 1 << 1;
    QTest::newRow("many revisions") << "en/A" << 60 << 60;
    QTest::newRow("talk page") << "en/A>talk" << 3 << 3;
    // The name is the third line of the log, so here the header has a line that begins like entry
    // 12. Taken for an entry, it would make the next number 13 instead of 0.
    QTest::newRow("name line like an entry") << "12 monkeys" << 0 << 0;
    QTest::newRow("name line like an entry, revisions") << "12 monkeys" << 2 << 2;
}

void TestLocalStore::nextRevisionNumber()
{
    QFETCH(QString, name);
    QFETCH(int, revisions);
    QFETCH(int, expected);
    QVERIFY(writeWholeFile(store().localPath(name, CreatePath), "created"));
    for (int revision = 0; revision < revisions; ++revision)
        commit(store(), name, "r" + QByteArray::number(revision));
    QCOMPARE(store().nextRevisionNumber(PageName(name)), expected);
    commit(store(), name, "next");
    QCOMPARE(readWholeFile(store().localPath(oldRevisionName(name, expected))), QByteArray("next"));
}

// The log's end decides, read back as far as its last whole line, and old copies beyond
// what it lists are passed over.
void TestLocalStore::nextRevisionNumberFromLogEnd_data()
{
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<QList<int>>("copiesMade");
    QTest::addColumn<int>("expected");
    // All rows start from revisions 0 to 2. This line has no line feed, so it counts as cut short
    // and its 97 is not believed: the answer is 3.
    QTest::newRow("torn last line") << QByteArray("97 1700000000 Anna cut sh") << QList<int>{} << 3;
    // The cut entry itself is passed over, but old3 exists and must not be overwritten, so the
    // number moves on to 4.
    QTest::newRow("torn last line, its copy made") << QByteArray("3 1700000000 Anna cut") << QList<int>{3} << 4;
    QTest::newRow("log lags behind its copies") << QByteArray() << QList<int>{3, 4} << 5;
    // The last line is longer than 20,000 bytes; the search for its start has to reach back that
    // far to find the 40.
    QTest::newRow("long last entry")
        << "40 1700000000 Anna " + QByteArray(20000, 'c') + '\n' << QList<int>{} << 41;
    QTest::newRow("last entry no number") << QByteArray("x 1700000000 Anna what\n") << QList<int>{} << 3;
}

void TestLocalStore::nextRevisionNumberFromLogEnd()
{
    QFETCH(QByteArray, appended);
    QFETCH(QList<int>, copiesMade);
    QFETCH(int, expected);
    for (int revision = 0; revision < 3; ++revision)
        commit(store(), "en/A", "r" + QByteArray::number(revision));
    const QString logPath = store().localPath("en/A>log");
    QVERIFY(writeWholeFile(logPath, readWholeFile(logPath) + appended));
    for (int revision : copiesMade)
        QVERIFY(writeWholeFile(store().localPath(oldRevisionName("en/A", revision)), "copy"));
    QCOMPARE(store().nextRevisionNumber(PageName("en/A")), expected);
}

void TestLocalStore::revert()
{
    for (int r = 0; r < 5; ++r)
        commit(store(), "en/A", "content " + QByteArray::number(r));
    // A revert adds to the history instead of cutting it: after revisions 0 to 4, going back to 2
    // makes a revision 5 with the content of 2, and the log says so in front of the user's
    // comment.
    QCOMPARE(store().revertPage("/en/A", 2, "back", "Bob"), int(StoreDone));
    QCOMPARE(readWholeFile(store().localPath("en/A")), QByteArray("content 2"));
    QCOMPARE(readWholeFile(store().localPath("en/A>old5")), QByteArray("content 2"));
    const QList<QByteArray> entry = lines(store().localPath("en/A>log")).last().split(' ');
    QCOMPARE(entry[0], QByteArray("5"));
    QCOMPARE(entry[2], QByteArray("Bob"));
    QCOMPARE(entry.mid(3).join(' '), QByteArray("Reverted to revision 2. back"));
}

void TestLocalStore::revertToMissingRevision()
{
    commit(store(), "en/A", "only");
    const QByteArray logBefore = readWholeFile(store().localPath("en/A>log"));
    // A number beyond the last, a negative one and a page that does not exist are all refused, and
    // neither the content nor the log of en/A changes.
    QCOMPARE(store().revertPage("en/A", 3, "back", "Bob"), int(StoreFailed));
    QCOMPARE(store().revertPage("en/A", -1, "back", "Bob"), int(StoreFailed));
    QCOMPARE(store().revertPage("en/Missing", 0, "back", "Bob"), int(StoreFailed));
    QCOMPARE(readWholeFile(store().localPath("en/A")), QByteArray("only"));
    QCOMPARE(readWholeFile(store().localPath("en/A>log")), logBefore);
}

void TestLocalStore::rename()
{
    commit(store(), "en/A", "text");
    commit(store(), "en/A>talk", "talk text");
    // Renaming an article moves its whole folder, so the talk page goes along without being named.
    // The old folder must not stay behind.
    QCOMPARE(store().renamePage("/en/A", "/en/B", "better name", "Anna"), int(StoreDone));
    QVERIFY(!QFileInfo::exists(pageDirectory(store(), "en/A")));
    QCOMPARE(readWholeFile(store().localPath("en/B")), QByteArray("text"));
    QCOMPARE(readWholeFile(store().localPath("en/B>talk")), QByteArray("talk text"));
    const QList<QByteArray> log = lines(store().localPath("en/B>log"));
    // The header stays as it was: a reader refuses a log whose first lines differ.
    QCOMPARE(log.mid(0, 3), QList<QByteArray>({"[Tavik Revision File]", "0", "en/B"}));
    QCOMPARE(log.size(), 5);
    QVERIFY(log[4].startsWith("1 "));
    QVERIFY(log[4].endsWith(" Anna Renamed en/A to en/B. better name"));

    commit(store(), "en/C", "other");
    QCOMPARE(store().renamePage("en/B", "en/C", "clash", "Anna"), int(StoreFailed));
    QCOMPARE(readWholeFile(store().localPath("en/C")), QByteArray("other"));
    QCOMPARE(readWholeFile(store().localPath("en/B")), QByteArray("text"));
    QCOMPARE(store().renamePage("en/Missing", "en/D", "none", "Anna"), int(StoreFailed));
}

void TestLocalStore::deleteToTrash()
{
    commit(store(), "en/A", "text");
    QCOMPARE(store().deletePage("/en/A", "spam", "Anna"), int(StoreDone));
    QVERIFY(!QFileInfo::exists(pageDirectory(store(), "en/A")));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A")), QByteArray("text"));
    const QList<QByteArray> log = lines(store().localPath("trash/en/A>log"));
    QCOMPARE(log.mid(0, 3), QList<QByteArray>({"[Tavik Revision File]", "0", "trash/en/A"}));
    QVERIFY(log.last().endsWith(" Anna Deleted en/A. spam"));
    // The recent changes list the page where it can now be found, with the deletion as revision 1
    // after the commit's 0.
    QVERIFY(lines(store().localPath(PageNames::recentChangesLog))
                .last()
                .startsWith("trash/en/A 1 "));

    // Deleted again, the page takes the next copy's name; the earlier copy stays.
    commit(store(), "en/A", "again");
    // Receives the name chosen in the trash, which depends on the copies already there and not on
    // the page's name alone.
    PageName trashed;
    QCOMPARE(store().deletePage("en/A", "spam", "Anna", &trashed), int(StoreDone));
    QCOMPARE(trashed.name(), QString("trash/>2/en/A"));
    QVERIFY(!QFileInfo::exists(pageDirectory(store(), "en/A")));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A")), QByteArray("text"));
    QCOMPARE(readWholeFile(store().localPath("trash/>2/en/A")), QByteArray("again"));
    QCOMPARE(lines(store().localPath("trash/>2/en/A>log"))[2], QByteArray("trash/>2/en/A"));

    // Each copy comes back by a rename out of the trash.
    QCOMPARE(store().renamePage("trash/>2/en/A", "en/A", "back", "Anna"), int(StoreDone));
    QCOMPARE(store().renamePage("trash/en/A", "en/Earlier", "back", "Anna"), int(StoreDone));
    QCOMPARE(readWholeFile(store().localPath("en/A")), QByteArray("again"));
    QCOMPARE(readWholeFile(store().localPath("en/Earlier")), QByteArray("text"));
}

namespace {

// An article with two revisions, a talk page with two and a meta page with one.
void commitPageWithCompanions(LocalStore &store, const QString &name)
{
    // The counts matter to the checks below: two entries give the article's log and the talk
    // page's log five lines each, and the last revision equals the current content.
    commit(store, name, "text 0");
    commit(store, name, "text 1");
    commit(store, name + ">talk", "talk 0");
    commit(store, name + ">talk", "talk 1");
    commit(store, name + ">meta", "meta 0");
}

// The article and the companions that were not moved are still where they were.
void verifyArticleKept(const LocalStore &store, const QString &name, const QString &movedKind)
{
    QCOMPARE(readWholeFile(store.localPath(name)), QByteArray("text 1"));
    QCOMPARE(readWholeFile(store.localPath(name + ">old0")), QByteArray("text 0"));
    QCOMPARE(readWholeFile(store.localPath(name + ">old1")), QByteArray("text 1"));
    const QList<QByteArray> log = lines(store.localPath(name + ">log"));
    // Still five lines: moving a companion is no revision of its article and adds nothing to the
    // article's log.
    QCOMPARE(log.size(), 5);
    QCOMPARE(log[2], name.toUtf8());
    // movedKind is a bare kind such as talk. The companion it names is left out here, since the
    // caller checks that one's new place.
    if (movedKind != "talk") {
        QCOMPARE(readWholeFile(store.localPath(name + ">talk")), QByteArray("talk 1"));
        QCOMPARE(readWholeFile(store.localPath(name + ">talk>old0")), QByteArray("talk 0"));
    }
    if (movedKind != "meta")
        QCOMPARE(readWholeFile(store.localPath(name + ">meta")), QByteArray("meta 0"));
}

// Nothing of the companion is left under its old name.
void verifyCompanionGone(const LocalStore &store, const QString &companion)
{
    QVERIFY(!QFileInfo::exists(store.localPath(companion)));
    // The log and the copies have to go as well, or a companion made later under this name would
    // carry on the old history.
    QVERIFY(!QFileInfo::exists(store.localPath(companion + ">log")));
    QVERIFY(!QFileInfo::exists(store.localPath(companion + ">old0")));
}

} // namespace

void TestLocalStore::deleteCompanionLeavesArticle_data()
{
    QTest::addColumn<QString>("kind");
    // Has to match the number of commits commitPageWithCompanions() makes for the kind.
    QTest::addColumn<int>("revisions");
    QTest::newRow("talk") << "talk" << 2;
    QTest::newRow("meta") << "meta" << 1;
}

void TestLocalStore::deleteCompanionLeavesArticle()
{
    QFETCH(QString, kind);
    QFETCH(int, revisions);
    commitPageWithCompanions(store(), "en/A");
    const QString companion = "en/A>" + kind;
    const QByteArray content = readWholeFile(store().localPath(companion));
    const QList<QByteArray> logBefore = lines(store().localPath(companion + ">log"));

    QCOMPARE(store().deletePage("/" + companion, "spam", "Bob"), int(StoreDone));
    verifyArticleKept(store(), "en/A", kind);
    verifyCompanionGone(store(), companion);

    const QString trashed = "trash/" + companion;
    QCOMPARE(readWholeFile(store().localPath(trashed)), content);
    // The numbered copies keep their numbers, and the deletion adds one more with the unchanged
    // content. For talk that is old0 and old1 as before, and old2 equal to old1.
    for (int r = 0; r < revisions; ++r)
        QCOMPARE(readWholeFile(store().localPath(oldRevisionName(trashed, r))),
                 kind.toUtf8() + " " + QByteArray::number(r));
    QCOMPARE(readWholeFile(store().localPath(oldRevisionName(trashed, revisions))), content);
    const QList<QByteArray> log = lines(store().localPath(trashed + ">log"));
    // The old log is carried over line by line, header included: a companion's name line is its
    // kind, which this move does not change.
    QCOMPARE(log.mid(0, logBefore.size()), logBefore);
    QCOMPARE(log[2], kind.toUtf8());
    QCOMPARE(log.size(), logBefore.size() + 1);
    QVERIFY(log.last().startsWith(QByteArray::number(revisions) + " "));
    QVERIFY(log.last().endsWith(" Bob Deleted " + companion.toUtf8() + ". spam"));
    QVERIFY(lines(store().localPath(PageNames::recentChangesLog)).last().startsWith(
        trashed.toUtf8() + " " + QByteArray::number(revisions) + " "));
    // The trashed companion does not make an article of its trash name.
    QVERIFY(!QFileInfo::exists(store().localPath("trash/en/A")));
    QVERIFY(!QFileInfo::exists(store().localPath("trash/en/A>log")));
}

void TestLocalStore::deleteArticleTakesCompanions()
{
    commitPageWithCompanions(store(), "en/A");
    QCOMPARE(store().deletePage("en/A", "spam", "Bob"), int(StoreDone));
    QVERIFY(!QFileInfo::exists(pageDirectory(store(), "en/A")));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A>old0")), QByteArray("text 0"));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A>talk")), QByteArray("talk 1"));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A>talk>old0")), QByteArray("talk 0"));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A>meta")), QByteArray("meta 0"));
    QCOMPARE(lines(store().localPath("trash/en/A>log"))[2], QByteArray("trash/en/A"));

    // An article whose talk page was deleted before joins it in the trash.
    commitPageWithCompanions(store(), "en/B");
    QCOMPARE(store().deletePage("en/B>talk", "spam", "Bob"), int(StoreDone));
    // en/B has no talk page any more, so nothing it brings clashes with the one already under
    // trash/en/B, and the article moves in beside it rather than to a second copy.
    QCOMPARE(store().deletePage("en/B", "spam", "Bob"), int(StoreDone));
    QVERIFY(!QFileInfo::exists(pageDirectory(store(), "en/B")));
    QCOMPARE(readWholeFile(store().localPath("trash/en/B")), QByteArray("text 1"));
    QCOMPARE(readWholeFile(store().localPath("trash/en/B>old1")), QByteArray("text 1"));
    QCOMPARE(readWholeFile(store().localPath("trash/en/B>meta")), QByteArray("meta 0"));
    QCOMPARE(readWholeFile(store().localPath("trash/en/B>talk")), QByteArray("talk 1"));
    const QList<QByteArray> log = lines(store().localPath("trash/en/B>log"));
    QCOMPARE(log[2], QByteArray("trash/en/B"));
    QVERIFY(log.last().startsWith("2 "));
    QVERIFY(log.last().endsWith(" Bob Deleted en/B. spam"));
}

void TestLocalStore::companionTrashNameTakenGoesToNextCopy()
{
    commitPageWithCompanions(store(), "en/A");
    QCOMPARE(store().deletePage("en/A>talk", "spam", "Bob"), int(StoreDone));
    commit(store(), "en/A>talk", "new talk");
    QCOMPARE(store().deletePage("en/A>talk", "spam", "Bob"), int(StoreDone));
    QVERIFY(!QFileInfo::exists(store().localPath("en/A>talk")));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A>talk")), QByteArray("talk 1"));
    QCOMPARE(readWholeFile(store().localPath("trash/>2/en/A>talk")), QByteArray("new talk"));
    QCOMPARE(lines(store().localPath("trash/>2/en/A>talk>log"))[2], QByteArray("talk"));
    verifyArticleKept(store(), "en/A", "talk");

    // The article, talk page and all, can join neither copy, whose talk pages it would
    // replace: it goes to a third.
    commit(store(), "en/A>talk", "third talk");
    commit(store(), "en/A>talk", "third talk, later");
    QCOMPARE(store().deletePage("en/A", "spam", "Bob"), int(StoreDone));
    QVERIFY(!QFileInfo::exists(pageDirectory(store(), "en/A")));
    QCOMPARE(readWholeFile(store().localPath("trash/en/A>talk")), QByteArray("talk 1"));
    QCOMPARE(readWholeFile(store().localPath("trash/>2/en/A>talk")), QByteArray("new talk"));
    QCOMPARE(readWholeFile(store().localPath("trash/>3/en/A")), QByteArray("text 1"));
    QCOMPARE(readWholeFile(store().localPath("trash/>3/en/A>talk")), QByteArray("third talk, later"));
    QCOMPARE(readWholeFile(store().localPath("trash/>3/en/A>meta")), QByteArray("meta 0"));

    // A log cannot be deleted by itself, and a companion of a page that does not exist is refused
    // too.
    QCOMPARE(store().deletePage("en/A>talk>log", "spam", "Bob"), int(StoreFailed));
    QCOMPARE(store().deletePage("en/Missing>talk", "spam", "Bob"), int(StoreFailed));
}

void TestLocalStore::renameCompanionLeavesArticle()
{
    commitPageWithCompanions(store(), "en/A");
    QCOMPARE(store().renamePage("en/A>talk", "/en/B>talk", "moved", "Anna"), int(StoreDone));
    verifyArticleKept(store(), "en/A", "talk");
    verifyCompanionGone(store(), "en/A>talk");
    QCOMPARE(readWholeFile(store().localPath("en/B>talk")), QByteArray("talk 1"));
    QCOMPARE(readWholeFile(store().localPath("en/B>talk>old0")), QByteArray("talk 0"));
    const QList<QByteArray> log = lines(store().localPath("en/B>talk>log"));
    QCOMPARE(log[2], QByteArray("talk"));
    QCOMPARE(log.size(), 6);
    QVERIFY(log.last().endsWith(" Anna Renamed en/A>talk to en/B>talk. moved"));
    // The new folder holds a talk page without an article; the move must not make en/B look like a
    // page.
    QVERIFY(!QFileInfo::exists(store().localPath("en/B")));
    QVERIFY(!QFileInfo::exists(store().localPath("en/B>log")));

    commit(store(), "en/C>talk", "taken");
    QCOMPARE(store().renamePage("en/B>talk", "en/C>talk", "clash", "Anna"), int(StoreFailed));
    QCOMPARE(readWholeFile(store().localPath("en/C>talk")), QByteArray("taken"));
    QCOMPARE(readWholeFile(store().localPath("en/B>talk")), QByteArray("talk 1"));
}

void TestLocalStore::renameBetweenArticleAndCompanion()
{
    commitPageWithCompanions(store(), "en/A");
    // A talk page made an article of its own keeps its history; its log names it.
    QCOMPARE(store().renamePage("en/A>talk", "en/Talk", "split off", "Anna"), int(StoreDone));
    verifyArticleKept(store(), "en/A", "talk");
    QCOMPARE(readWholeFile(store().localPath("en/Talk")), QByteArray("talk 1"));
    QCOMPARE(readWholeFile(store().localPath("en/Talk>old0")), QByteArray("talk 0"));
    const QList<QByteArray> log = lines(store().localPath("en/Talk>log"));
    // The name line changes here, from talk to en/Talk, because the log is now an article's.
    // Between two talk pages it stays as it is.
    QCOMPARE(log[2], QByteArray("en/Talk"));
    QVERIFY(log.last().startsWith("2 "));
    // An article has nowhere to take its companions inside another page's companion.
    QCOMPARE(store().renamePage("en/A", "en/D>talk", "no", "Anna"), int(StoreFailed));
    verifyArticleKept(store(), "en/A", "talk");
    QVERIFY(!QFileInfo::exists(store().localPath("en/D>talk")));
}

void TestLocalStore::recentChangesLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("oldestKept");
    // The limit is held against the log as it is before the new entry is added: at 20,000 bytes
    // all three entries stay, at 20,001 the oldest goes.
    QTest::newRow("at the limit") << 20000 << true;
    QTest::newRow("one byte over") << 20001 << false;
}

void TestLocalStore::recentChangesLimit()
{
    QFETCH(int, size);
    QFETCH(bool, oldestKept);
    const QByteArray header = "[Tavik Revision File]\n0\nvirtual/recent\n";
    const QByteArray oldest = "en/Oldest 0 1000 Anna first\n";
    const QByteArray second = "en/Second 0 1001 Anna second\n";
    QByteArray filler = "en/Filler 0 1002 Anna ";
    // Fills up to the exact size, less one byte for the line feed. For 20,000 that is 39 bytes of
    // header, 28 and 29 for the two entries, 22 for the start of this one, which leaves 19,881 for
    // the x's.
    filler += QByteArray(size - header.size() - oldest.size() - second.size() - filler.size() - 1, 'x');
    filler += '\n';
    const QByteArray log = header + oldest + second + filler;
    QCOMPARE(log.size(), size);
    QVERIFY(writeWholeFile(store().localPath(PageNames::recentChangesLog), log));

    commit(store(), "en/New", "text");
    const QByteArray after = readWholeFile(store().localPath(PageNames::recentChangesLog));
    // No more than the oldest entry is given up, as the 28 bytes it frees are enough, and the
    // header stays in front.
    const QByteArray expectedStart = oldestKept ? header + oldest + second : header + second;
    QVERIFY(after.startsWith(expectedStart + filler));
    QVERIFY(after.endsWith(" Anna a change\n"));
    QCOMPARE(lines(store().localPath(PageNames::recentChangesLog)).size(), oldestKept ? 7 : 6);
}

void TestLocalStore::lineBreaksStayInsideEntries()
{
    // The comment tries to start an entry of its own, as revision 9 by Eve. Each line break
    // character becomes one space, so \n gives one and \r\n two, and the log keeps a single entry.
    commit(store(), "en/A", "text", "Anna", "two\nlines\r\n9 0 Eve forged");
    const QList<QByteArray> log = lines(store().localPath("en/A>log"));
    QCOMPARE(log.size(), 4);
    QVERIFY(log[3].endsWith(" Anna two lines  9 0 Eve forged"));
}

// A page's content is rewritten where it is, and the store's readers wait for it: while
// one thread commits a long and a short content in turn, and reverts to the long one, the
// reads of other threads each see one whole content, never the start of one with the end
// of the other. Pages this long are read from the file every time.
void TestLocalStore::readersNeverSeeAMixedPage()
{
    const QByteArray longContent(100000, 'a');
    const QByteArray shortContent(10, 'b');
    FileStore pages(store());
    const PageName name("en/A");
    QVERIFY(pages.commit(name, longContent, "", "Anna"));
    std::atomic<bool> writing{true};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    const auto readUntilDone = [&] {
        while (writing) {
            QByteArray content;
            // A read that fails counts as mixed too, as the page exists throughout. The readers
            // just count; the verdict is given on the main thread after they are joined.
            if (!pages.read(name, &content) || (content != longContent && content != shortContent))
                ++mixed;
            ++reads;
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(readUntilDone);
    for (int round = 0; round < 100; ++round) {
        QVERIFY(pages.commit(name, shortContent, "", "Anna"));
        QCOMPARE(pages.revert(name, 0, "", "Anna"), int(StoreDone));
    }
    writing = false;
    for (std::thread &reader : readers)
        reader.join();
    // If no read had taken place, a count of zero mixed ones would prove nothing.
    QVERIFY(reads > 0);
    QCOMPARE(mixed.load(), 0);
    QCOMPARE(readWholeFile(store().localPath("en/A")), longContent);
}

void TestLocalStore::failedWriteLeavesNothing()
{
    const QString missingDirectory = home->path() + "/no/such/dir/file";
    QVERIFY(!writeFileAtomically(missingDirectory, "x"));
    QVERIFY(!QFileInfo::exists(missingDirectory));

    QVERIFY(writeWholeFile(store().localPath("en/A", CreatePath), "kept"));
    // The source is missing, so the copy fails, and the target must keep its old content rather
    // than be emptied first.
    QVERIFY(!copyFileAtomically(home->path() + "/missing", store().localPath("en/A")));
    QCOMPARE(readWholeFile(store().localPath("en/A")), QByteArray("kept"));
    QCOMPARE(QDir(pageDirectory(store(), "en/A")).entryList(QDir::Files),
             (QStringList{"log", "main"}));
}

namespace {

// Every folder and file under the folder, with the files' contents.
QStringList listing(const QString &folder)
{
    QStringList entries;
    // Folders are entries of their own and hidden files are taken in, so an empty folder or a
    // leftover file shows as a difference.
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        entries << QDir(folder).relativeFilePath(path) + QLatin1Char(' ')
                       + QString::fromLatin1(readWholeFile(path).toHex());
    }
    entries.sort();
    return entries;
}

#ifdef Q_OS_UNIX
// Files may not grow beyond the limit while it lives, as on a full disk: a write past it
// fails instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        // SIGXFSZ by default ends the process. It is ignored before the limit comes down, and the
        // old handler returns after the limit is lifted, so at no moment is the lowered limit in
        // force with the default action.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // The soft limit alone is lowered; the hard one is kept as it was, so the destructor may
        // raise the soft one again. The limit holds for the whole process, not just for the store.
        const rlimit limit{bytes, previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};
#endif

} // namespace

void TestLocalStore::refusedCommitLeavesNoTrace_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("folderInTheWay");   // in the page's folder, before the commit
    QTest::addColumn<int>("fileSizeLimit");        // 0 for none

    // With this limit the test commits 4 * 65536 + 10 = 262154 bytes, far past it; the rows with 0
    // commit 10 bytes.
    QTest::newRow("new page on a full disk") << "en/New.html" << QString() << 65536;
    QTest::newRow("existing page on a full disk") << "en/Old.html" << QString() << 65536;
    // A folder stands where the file main belongs, and it holds another folder: a file cannot take
    // the place of a folder that is not empty.
    QTest::newRow("content cannot be replaced") << "en/New.html" << "main" << 0;
    QTest::newRow("log cannot be written") << "en/New.html" << "log" << 0;
    QTest::newRow("talk page cannot be replaced") << "en/Old.html>talk" << "talk" << 0;
}

// A commit that fails leaves the store as it was: no page folder, no log, no revision and
// no listing of a page that was never stored.
void TestLocalStore::refusedCommitLeavesNoTrace()
{
    QFETCH(QString, page);
    QFETCH(QString, folderInTheWay);
    QFETCH(int, fileSizeLimit);
#ifndef Q_OS_UNIX
    if (fileSizeLimit > 0)
        QSKIP("no file size limit on this system");
#endif
    FileStore pages(store());
    QVERIFY(pages.commit(PageName("en/Old.html"), "old text", "first", "Anna"));
    if (!folderInTheWay.isEmpty())
        QVERIFY(QDir().mkpath(store().localPath(page, DirectoryPath) + folderInTheWay + "/inside"));
    // Taken after the obstacle is in place, so that it belongs to the state that must be found
    // again. Asking for the names beforehand lets the check at the end cover a list kept in memory
    // too.
    const QStringList before = listing(store().dataDirectory());
    const QStringList namesBefore = pages.pageNames();

    bool committed = false;
    {
#ifdef Q_OS_UNIX
        // Lives to the end of this block, so the limit bears on the commit alone and not on the
        // listing and checks after it.
        std::unique_ptr<FileSizeLimit> limit;
        if (fileSizeLimit > 0)
            limit = std::make_unique<FileSizeLimit>(rlim_t(fileSizeLimit));
#endif
        committed = pages.commit(PageName(page), QByteArray(4 * fileSizeLimit + 10, 'x'), "refused",
                                 "Bob");
    }
    QVERIFY(!committed);
    QCOMPARE(listing(store().dataDirectory()), before);
    QCOMPARE(pages.pageNames(), namesBefore);
}

// A log whose last entry lost its line feed (a write cut short) gets the next entry on a
// line of its own.
void TestLocalStore::cutLogLineIsMended()
{
    commit(store(), "en/A", "r0", "Anna", "first");
    const QString logPath = store().localPath("en/A>log");
    QByteArray log = readWholeFile(logPath);
    // Cuts "st" and the line feed, which leaves the entry ending in "fir".
    QVERIFY(writeWholeFile(logPath, log.left(log.size() - 3)));
    commit(store(), "en/A", "r1", "Anna", "second");
    log = readWholeFile(logPath);
    QVERIFY(log.endsWith('\n'));
    const QList<QByteArray> entries = lines(logPath).mid(3);
    QVERIFY(!entries.isEmpty());
    // An entry here has 4 pieces, as both comments are one word. Added straight after the cut
    // entry, the new one would make a longer line; and no entry may still hold "fir", so the cut
    // one must not stay in the log either.
    for (const QByteArray &entry : entries)
        QVERIFY2(entry.split(' ').size() == 4 && !entry.contains("fir"), entry.constData());
    // Number 0 is not given out again although its entry was cut: its copy old0 is still there.
    QVERIFY(entries.last().startsWith("1 "));
    QVERIFY(entries.last().endsWith(" Anna second"));
}

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_localstore.moc"
