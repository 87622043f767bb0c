// The server store's journal: a batch of commits costs one durable sync and leaves the
// files single commits would; a restart applies every whole record of the journal exactly
// once, whatever part of its files a kill or a power cut left, and drops a torn record.

#include "store/filestore.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

const QString journalFile = QStringLiteral("store.journal");

// Splitting leaves an empty piece after a final newline, and that piece is removed, so a file of
// two finished lines gives two entries, not three. A last line without its newline still counts as
// one.
QList<QByteArray> lines(const QString &path)
{
    QList<QByteArray> result = readWholeFile(path).split('\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// Every folder and file of a data directory but the journal, with the contents; the times
// of log entries masked when asked, for stores written at other moments.
QStringList listing(const QString &folder, bool maskTimes = false)
{
    // The multiline option lets ^ match at each line start. The first pattern fits logs whose
    // lines start with the revision, the second those that put a page name first: "en/Page1 4 1700
    // " becomes "en/Page1 4 <time> ".
    static const QRegularExpression pageLogTime(QStringLiteral("^(\\d+) \\d+ "), QRegularExpression::MultilineOption);
    static const QRegularExpression listedTime(QStringLiteral("^(\\S+ \\d+) \\d+ "),
                                               QRegularExpression::MultilineOption);
    QStringList entries;
    QDirIterator walk(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (relative == journalFile)
            continue;
        QString content = QString::fromLatin1(readWholeFile(path));
        // Only files with this header are masked; a page text is compared unchanged even if it
        // holds numbers in the same shape.
        if (maskTimes && content.startsWith(QLatin1String("[Tavik Revision File]"))) {
            content.replace(pageLogTime, QStringLiteral("\\1 <time> "));
            content.replace(listedTime, QStringLiteral("\\1 <time> "));
        }
        entries << relative + QLatin1Char(' ') + content;
    }
    // QDirIterator promises no order, so without the sort two equal trees could give different
    // lists.
    entries.sort();
    return entries;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator walk(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (QFileInfo(path).isDir() ? !QDir().mkpath(target) : !writeWholeFile(target, readWholeFile(path)))
            return false;
    }
    return true;
}

// ReadWrite keeps the existing content, where WriteOnly alone would empty the file; resize then
// takes the bytes off the end. The count must not exceed the file's size.
bool cutFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(file.size() - bytes);
}

// Unlike cutFile, this leaves the last kept line whole: join puts newlines only between lines, so
// the final one is added back. The count must not exceed the number of lines.
bool dropLastLines(const QString &path, int count)
{
    QList<QByteArray> kept = lines(path);
    kept.resize(kept.size() - count);
    return writeWholeFile(path, kept.join('\n') + '\n');
}

// The changes go round seven pages; every fifth goes to the talk page and every third is Anna's,
// counting from 0. So change 0 goes to en/Page0>talk, 1 and 8 to en/Page1, 7 to en/Page0 and 15 to
// en/Page1>talk. The damage cases below rely on this layout for twelve commits.
QList<PageCommit> batchOfCommits(int count)
{
    QList<PageCommit> commits;
    for (int i = 0; i < count; ++i) {
        const QString page = QStringLiteral("en/Page%1").arg(i % 7) + (i % 5 == 0 ? ">talk" : "");
        commits << PageCommit{PageName(page), QByteArray("content ") + QByteArray::number(i),
                              QStringLiteral("change %1").arg(i), i % 3 == 0 ? "Anna" : "Bob"};
    }
    return commits;
}

// What a power cut or a kill may leave of the files of journaled commits.
enum class Damage {
    None,
    NoFiles,
    NewestFilesLost,
    LinesCutShort,
    NewPageLost,
    LogHeadLost,
    TornRecord,
    TornRecordHead,
    DamagedRecord
};

} // namespace

// Building a second LocalStore on a folder that an earlier one has used stands for a restart. Each
// test works in named folders under a fresh home, so no journal passes from one test to another.
class TestStoreJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void batchMakesOneDurableSync();
    void failedCommitInBatchIsDroppedForGood();
    void replayAppliesEveryRecordOnce_data();
    void replayAppliesEveryRecordOnce();
    void pageOperationsLeaveTheJournalEmpty();
    void startRemovesStagingLeftovers();
    void replacementsOnThreadsStayWhole();
    void clientStoreKeepsNoJournal();

private:
    QString dataIn(const char *name) const { return home->path() + QLatin1Char('/') + name; }

    std::unique_ptr<TemporaryHome> home;
};

void TestStoreJournal::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
}

void TestStoreJournal::cleanup()
{
    home.reset();
}

// Fifty commits, several to one page, as one batch: one sync, and every file as fifty
// single commits leave it, revisions consecutive.
void TestStoreJournal::batchMakesOneDurableSync()
{
    const QList<PageCommit> commits = batchOfCommits(50);
    LocalStore batched(dataIn("batched"), StoreRole::Server);
    LocalStore single(dataIn("single"), StoreRole::Server);
    FileStore batchedPages(batched);
    FileStore singlePages(single);

    // The counter is static and so shared by all stores; only a difference tells something, and it
    // has to be taken before the second store makes its own commits.
    const int syncsBefore = LocalStore::durableSyncCount();
    QCOMPARE(batchedPages.commitAll(commits), QList<bool>(commits.size(), true));
    QCOMPARE(LocalStore::durableSyncCount() - syncsBefore, 1);

    for (const PageCommit &commit : commits)
        QVERIFY(singlePages.commit(commit.name, commit.content, commit.comment, commit.user));
    QCOMPARE(listing(batched.dataDirectory(), true), listing(single.dataDirectory(), true));

    QList<QByteArray> contents;
    for (const PageCommit &commit : commits) {
        // The full name leaves out en/Page1>talk, so of the fifty changes 1, 8, 22, 29, 36 and 43
        // remain: six revisions, and a log of nine lines.
        if (commit.name.name() == QLatin1String("en/Page1"))
            contents << commit.content;
    }
    const QList<QByteArray> log = lines(batched.localPath("en/Page1>log"));
    QVERIFY(contents.size() > 3);
    QCOMPARE(log.size(), 3 + contents.size());
    for (int revision = 0; revision < contents.size(); ++revision) {
        // Three head lines come first, so the entry of revision n stands at index 3 + n. The space
        // after the number keeps 1 from matching 10.
        QVERIFY(log.at(3 + revision).startsWith(QByteArray::number(revision) + ' '));
        QCOMPARE(readWholeFile(batched.localPath(oldRevisionName("en/Page1", revision))),
                 contents.at(revision));
    }
    QCOMPARE(readWholeFile(batched.localPath("en/Page1")), contents.last());
}

// A commit whose files cannot be written answers false; the others of its batch are kept
// with consecutive revisions, and a restart does not bring the refused one back.
void TestStoreJournal::failedCommitInBatchIsDroppedForGood()
{
    const QString data = dataIn("data");
    {
        LocalStore files(data, StoreRole::Server);
        // A folder with something in it stands where the talk page's file belongs, so that file
        // cannot be written, while the article in the same page folder still can.
        QVERIFY(QDir().mkpath(files.localPath("en/Blocked>talk", DirectoryPath) + "talk/inside"));
        const QList<PageCommit> commits{
            {PageName("en/A"), "a0", "first", "Anna"},
            {PageName("en/Blocked>talk"), "refused", "blocked", "Anna"},
            {PageName("en/A"), "a1", "second", "Anna"},
            {PageName("en/Blocked"), "article", "beside", "Bob"},
        };
        QCOMPARE(FileStore(files).commitAll(commits), (QList<bool>{true, false, true, true}));
    }
    LocalStore restarted(data, StoreRole::Server);
    QCOMPARE(readWholeFile(restarted.localPath("en/A")), QByteArray("a1"));
    QCOMPARE(readWholeFile(restarted.localPath("en/A>old1")), QByteArray("a1"));
    QCOMPARE(readWholeFile(restarted.localPath("en/Blocked")), QByteArray("article"));
    QVERIFY(!QFile::exists(restarted.localPath("en/Blocked>talk>log")));
    QVERIFY(!QFile::exists(restarted.localPath("en/Blocked>talk>old0")));
    const QByteArray recent = readWholeFile(restarted.localPath(PageNames::recentChangesLog));
    QVERIFY(!recent.contains("blocked"));
    // Three head lines and one entry for each of the three accepted commits; a restart that
    // applied a record twice would raise the count.
    QCOMPARE(recent.count('\n'), 3 + 3);
}

void TestStoreJournal::replayAppliesEveryRecordOnce_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("applied fully") << Damage::None;
    QTest::newRow("not applied at all") << Damage::NoFiles;
    QTest::newRow("newest writes lost") << Damage::NewestFilesLost;
    QTest::newRow("appended lines cut short") << Damage::LinesCutShort;
    QTest::newRow("new page and contributions lost") << Damage::NewPageLost;
    QTest::newRow("new log lost its head") << Damage::LogHeadLost;
    QTest::newRow("torn last record") << Damage::TornRecord;
    QTest::newRow("last record torn in its frame") << Damage::TornRecordHead;
    QTest::newRow("last record damaged") << Damage::DamagedRecord;
}

// A store with journaled commits is copied, the copy damaged as a kill or power cut could
// leave it, and started: it must hold exactly the files of the original.
void TestStoreJournal::replayAppliesEveryRecordOnce()
{
    QFETCH(Damage, damage);
    const QString original = dataIn("original");
    const QString copy = dataIn("copy");
    QStringList expected;
    QByteArray journal;
    {
        LocalStore files(original, StoreRole::Server);
        FileStore pages(files);
        QVERIFY(pages.commit(PageName("en/Old"), "old text", "before", "Anna"));
        QCOMPARE(pages.commitAll(batchOfCommits(12)), QList<bool>(12, true));
        // The copy, the listing and the journal are taken before the next commit, since they fix
        // the state the restart has to reach. The times are not masked here, so a replay must
        // restore the original times too, not the moment of the restart.
        QVERIFY(copyTree(original, copy));
        expected = listing(original);
        journal = readWholeFile(original + '/' + journalFile);
        QVERIFY(!journal.isEmpty());
        // One more commit, whose record is the one torn or damaged below.
        QVERIFY(pages.commit(PageName("en/Old"), QByteArray(5000, 'n'), "after", "Anna"));
    }
    const QByteArray longerJournal = readWholeFile(original + '/' + journalFile);
    // The journal has only grown at its end, and the new record carries the 5000 bytes of content
    // in full, so each cut or change made below falls inside that last record.
    QVERIFY(longerJournal.startsWith(journal) && longerJournal.size() > journal.size() + 5000);

    // Only for the paths: a client's store computes them alike and replays nothing.
    const LocalStore paths(copy, StoreRole::Client);
    const QString page1 = paths.localPath("en/Page1", DirectoryPath);
    const QString page0 = paths.localPath("en/Page0", DirectoryPath);
    const QString bobContributions = paths.localPath(contributionsLogName("Bob"));
    const QString recent = paths.localPath(PageNames::recentChangesLog);
    switch (damage) {
    case Damage::None:
        break;
    case Damage::NoFiles:
        QVERIFY(QDir(copy).removeRecursively());
        // Removing the folder took the journal along, so it is written back; every other file,
        // en/Old included, must then come from its records.
        QVERIFY(writeWholeFile(copy + '/' + journalFile, journal));
        break;
    case Damage::NewestFilesLost:
        // Changes 1 and 8 are revisions 0 and 1 of en/Page1. The logs are set back by different
        // amounts, one, two and four lines, so a record can be present in one file and missing in
        // another, and replay has to judge each file by itself.
        QVERIFY(QFile::remove(page1 + "old1"));
        QVERIFY(QFile::remove(page1 + "main"));
        QVERIFY(dropLastLines(page1 + "log", 1));
        QVERIFY(dropLastLines(bobContributions, 2));
        QVERIFY(dropLastLines(recent, 4));
        break;
    case Damage::LinesCutShort:
        // Each cut leaves a last entry without its newline. A replay that simply appended would
        // join new text to the fragment, and the listing would differ.
        QVERIFY(cutFile(page1 + "log", 4));
        QVERIFY(cutFile(bobContributions, 3));
        QVERIFY(cutFile(page0 + "talk.log", 2));
        break;
    case Damage::NewPageLost:
        QVERIFY(QDir(page1).removeRecursively());
        QVERIFY(QDir(QFileInfo(bobContributions).path()).removeRecursively());
        QVERIFY(writeWholeFile(recent, "[Tavik Revision File]\n0\nvirtual/recent\n"));
        break;
    case Damage::LogHeadLost:
        // One log is empty and the other stops inside its first head line, so replay has to
        // rebuild the head before any entry can follow.
        QVERIFY(writeWholeFile(page0 + "talk.log", QByteArray()));
        QVERIFY(writeWholeFile(page1 + "log", "[Tavik Revision"));
        break;
    case Damage::TornRecord:
        // In this and the next two cases the copy has none of the last commit's files, so the
        // incomplete or changed record must be dropped, and the expected listing is still the one
        // from before that commit.
        QVERIFY(writeWholeFile(copy + '/' + journalFile, longerJournal.chopped(10)));
        break;
    case Damage::TornRecordHead:
        QVERIFY(writeWholeFile(copy + '/' + journalFile, longerJournal.left(journal.size() + 6)));
        break;
    case Damage::DamagedRecord: {
        // The length stays right, so here only the content can show that the record is bad.
        QByteArray damaged = longerJournal;
        damaged[damaged.size() - 100] = 'x';
        QVERIFY(writeWholeFile(copy + '/' + journalFile, damaged));
        break;
    }
    }

    {
        // The constructor does the replay: the files are compared right after it, with no other
        // call on the store.
        LocalStore restarted(copy, StoreRole::Server);
        QCOMPARE(listing(copy), expected);
        QCOMPARE(QFileInfo(copy + '/' + journalFile).size(), 0);
        // The torn record is gone: a commit after the restart is found by the next one.
        QVERIFY(FileStore(restarted).commit(PageName("en/New"), "new", "later", "Anna"));
    }
    // Its record must be found behind the ones replayed, not behind the torn one.
    QVERIFY(QFile::remove(paths.localPath("en/New")));
    LocalStore again(copy, StoreRole::Server);
    QCOMPARE(readWholeFile(again.localPath("en/New")), QByteArray("new"));
    // Still the first text: the commit whose record was dropped must not come back at the second
    // start either.
    QCOMPARE(readWholeFile(again.localPath("en/Old")), QByteArray("old text"));
}

// A rename, a delete or a revert is durable once it returns: nothing of it is left to
// replay, and no later replay can move the files of later commits.
void TestStoreJournal::pageOperationsLeaveTheJournalEmpty()
{
    LocalStore files(dataIn("data"), StoreRole::Server);
    FileStore pages(files);
    const QString journalPath = files.dataDirectory() + '/' + journalFile;
    QVERIFY(pages.commit(PageName("en/A"), "a0", "first", "Anna"));
    QVERIFY(pages.commit(PageName("en/A"), "a1", "second", "Anna"));
    // Shows that plain commits do fill the journal, so the zero after the revert means it was
    // emptied.
    QVERIFY(QFileInfo(journalPath).size() > 0);
    QCOMPARE(pages.revert(PageName("en/A"), 0, "back", "Anna"), int(StoreDone));
    QCOMPARE(QFileInfo(journalPath).size(), 0);
    QVERIFY(pages.commit(PageName("en/A"), "a3", "third", "Anna"));
    QCOMPARE(pages.rename(PageName("en/A"), PageName("en/B"), "moved", "Anna"), int(StoreDone));
    QCOMPARE(QFileInfo(journalPath).size(), 0);
    // A new page under the old name: replaying an earlier record of en/A would overwrite it, and
    // repeating the rename would move it away.
    QVERIFY(pages.commit(PageName("en/A"), "again", "new A", "Anna"));
    QCOMPARE(pages.remove(PageName("en/B"), "gone", "Anna", nullptr), int(StoreDone));
    QCOMPARE(QFileInfo(journalPath).size(), 0);

    LocalStore restarted(dataIn("data"), StoreRole::Server);
    QCOMPARE(readWholeFile(restarted.localPath("en/A")), QByteArray("again"));
    QCOMPARE(readWholeFile(restarted.localPath("trash/en/B")), QByteArray("a3"));
    // Three head lines and six entries: two commits, the revert, a third commit, the rename and
    // the delete.
    QCOMPARE(lines(restarted.localPath("trash/en/B>log")).size(), 3 + 6);
}

// Leftovers with and without a number are both removed at the start, and the second check shows
// that a finished replacement leaves none behind.
void TestStoreJournal::startRemovesStagingLeftovers()
{
    const QString data = dataIn("data");
    QVERIFY(writeWholeFile(data + "/store.staging", "old style"));
    QVERIFY(writeWholeFile(data + "/store.staging.17", "torn"));
    LocalStore files(data, StoreRole::Server);
    QCOMPARE(QDir(data).entryList({"store.staging*"}, QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(files.replaceFile(files.localPath("en/A", CreatePath), "whole"));
    QCOMPARE(QDir(data).entryList({"store.staging*"}, QDir::Files | QDir::Hidden), QStringList());
}

// Replacements on several threads at once each go through a staging file of their own.
void TestStoreJournal::replacementsOnThreadsStayWhole()
{
    LocalStore files(dataIn("data"), StoreRole::Server);
    const int threads = 4;
    // Sized before the threads start and not resized later, so each thread counts in an int of its
    // own and needs no lock.
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        const QString path = files.localPath(QStringLiteral("en/Thread%1").arg(t), CreatePath);
        // path and t are captured by value because they end with each round of the loop while the
        // thread may still run; files and mismatches live until after the join.
        running.emplace_back([&files, &mismatches, path, t] {
            for (int i = 0; i < 300; ++i) {
                // Length and letter depend on the thread, so mixed-up content shows: thread 2 in
                // round 5 writes the letter c 2105 times.
                const QByteArray content = QByteArray(100 + t * 1000 + i, char('a' + t));
                if (!files.replaceFile(path, content) || readWholeFile(path) != content)
                    ++mismatches[size_t(t)];
            }
        });
    }
    // All joins come before the first QCOMPARE, which returns from the function on failure;
    // destroying a std::thread that is still joinable would end the program.
    for (std::thread &thread : running)
        thread.join();
    for (int t = 0; t < threads; ++t)
        QCOMPARE(mismatches.at(size_t(t)), 0);
}

void TestStoreJournal::clientStoreKeepsNoJournal()
{
    // Read before the store is built, so that a sync during its start would count as well.
    const int syncsBefore = LocalStore::durableSyncCount();
    LocalStore cache(dataIn("cache"), StoreRole::Client);
    QVERIFY(cache.replaceFile(cache.localPath("en/A", CreatePath), "cached"));
    QCOMPARE(FileStore(cache).commitAll({{PageName("en/A"), "x", "no", "Anna"}}), QList<bool>{false});
    QCOMPARE(LocalStore::durableSyncCount(), syncsBefore);
    QVERIFY(!QFile::exists(cache.dataDirectory() + '/' + journalFile));
}

QTEST_GUILESS_MAIN(TestStoreJournal)
#include "tst_storejournal.moc"
