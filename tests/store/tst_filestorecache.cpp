/*
 * Checks that a FileStore, which may answer from memory, gives the same answers as one that reads
 * the files afresh, whatever is written through it. The table-driven test fills the memory, makes
 * one kind of write and compares with a second FileStore over the same LocalStore; two more do the
 * like with random writes and with readers on other threads. The rest look at the memory itself:
 * what survives a change made past the store, how a ticket bars late values, and how the capacity
 * is kept. commitPages() has to run before perform(), as the revert, rename and delete rows need
 * its pages.
 */
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/pagecache.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString user = QStringLiteral("Anna");

// Every page the writes below can touch: the articles, their companions, their logs and
// old revisions, where they are moved and deleted to, and the logs every revision lands in.
QStringList watchedNames()
{
    // The two shared logs come first, then 5 articles x 3 kinds x 7 names (the page, its log, five
    // old revisions): 107 names in all. Five revisions are enough because en/A starts with numbers
    // 0 to 2 and the table test writes at most twice more, reaching 4.
    QStringList names{contributionsLogName(user), PageNames::recentChangesLog};
    const QStringList articles{"en/A", "en/B", "en/C", "trash/en/A", "trash/en/B"};
    for (const QString &article : articles) {
        for (const QString &kind : {QString(), PageNames::talkSuffix, PageNames::metaSuffix}) {
            const QString page = article + kind;
            names << page << logName(page);
            for (int revision = 0; revision < 5; ++revision)
                names << oldRevisionName(page, revision);
        }
    }
    return names;
}

// What one store says about one name. The fields come from separate calls, so beside a running
// writer they may stem from different revisions; the tests compare them when no write is under
// way.
struct Answers
{
    QString hash;
    bool readable = false;
    QByteArray content;
    bool exists = false;
};

Answers answersOf(const FileStore &pages, const QString &name)
{
    const PageName page(name);
    Answers answers;
    answers.hash = pages.hash(page);
    answers.readable = pages.read(page, &answers.content);
    answers.exists = pages.exists(page);
    return answers;
}

// Asks every watched page once, so that whatever can be kept in memory is.
void askAll(const FileStore &pages)
{
    for (const QString &name : watchedNames())
        answersOf(pages, name);
    pages.pageNames();
}

enum class Write {
    CommitArticle,
    CommitTalkPage,
    CommitNewPage,
    CommitLargePage,
    ReplaceArticle,
    RevertArticle,
    RevertTalkPage,
    RenameArticleWithTalkPage,
    RenameTalkPageAlone,
    DeleteArticleWithTalkPage,
    DeleteTalkPageAlone,
    DeleteArticleAlone
};

// Says whether the write was done. commit() and replace() are passed on as they are, while
// revert(), rename() and remove() give a status to compare with StoreDone. A new kind needs a case
// here and a row in the data function.
bool perform(FileStore &pages, Write write)
{
    const auto n = [](const char *name) { return PageName(QString::fromUtf8(name)); };
    switch (write) {
    case Write::CommitArticle:
        return pages.commit(n("en/A"), "A, once more", "again", user);
    case Write::CommitTalkPage:
        return pages.commit(n("en/A>talk"), "talk, once more", "again", user);
    case Write::CommitNewPage:
        return pages.commit(n("en/C"), "new page", "new", user);
    case Write::CommitLargePage:
        return pages.commit(n("en/A"), QByteArray(PageCache::largestKeptContent + 1, 'L'), "large", user);
    case Write::ReplaceArticle:
        return pages.replace(n("en/B"), "replaced");
    case Write::RevertArticle:
        return pages.revert(n("en/A"), 0, "back", user) == StoreDone;
    case Write::RevertTalkPage:
        return pages.revert(n("en/A>talk"), 0, "back", user) == StoreDone;
    case Write::RenameArticleWithTalkPage:
        return pages.rename(n("en/A"), n("en/C"), "moved", user) == StoreDone;
    case Write::RenameTalkPageAlone:
        return pages.rename(n("en/A>talk"), n("en/B>talk"), "moved", user) == StoreDone;
    case Write::DeleteArticleWithTalkPage:
        return pages.remove(n("en/A"), "gone", user, nullptr) == StoreDone;
    case Write::DeleteTalkPageAlone:
        return pages.remove(n("en/A>talk"), "gone", user, nullptr) == StoreDone;
    case Write::DeleteArticleAlone:
        return pages.remove(n("en/B"), "gone", user, nullptr) == StoreDone;
    }
    return false;
}

} // namespace

// Lets QTest carry a Write in a data column. The macro has to stand at global scope, so it comes
// after the unnamed namespace closes.
Q_DECLARE_METATYPE(Write)

class TestFileStoreCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void writesLeaveNoStaleAnswer_data();
    void writesLeaveNoStaleAnswer();
    void pageNamesFollowRandomWrites();
    void readersBesideOneWriter();
    void smallPagesAnsweredFromMemory();
    void valueReadBeforeDropIsNotKept();
    void keptContentStaysWithinCapacity();

private:
    LocalStore &files() { return **store; }
    void commitPages(FileStore &pages);
    void verifyAsFresh(const FileStore &pages);

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

void TestFileStoreCache::init()
{
    // The home is made before the store and cleanup() lets it go after the store, so the store's
    // whole life falls within it. A QVERIFY that fails here makes QTest skip the test function.
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Server);
    QVERIFY(store->isValid());
}

void TestFileStoreCache::cleanup()
{
    store.reset();
    home.reset();
}

// An article with three revisions, a talk page with two and a meta page; a second article
// larger than what is kept in memory.
void TestFileStoreCache::commitPages(FileStore &pages)
{
    // Leaves "A 2" as the content and "A 0" as revision 0, which the revert row goes back to. A
    // QVERIFY failing in a helper fails the test but returns from the helper alone.
    for (int revision = 0; revision < 3; ++revision)
        QVERIFY(pages.commit(PageName("en/A"), "A " + QByteArray::number(revision), "edit", user));
    for (int revision = 0; revision < 2; ++revision)
        QVERIFY(pages.commit(PageName("en/A>talk"), "talk " + QByteArray::number(revision), "edit", user));
    QVERIFY(pages.commit(PageName("en/A>meta"), "meta", "edit", user));
    QVERIFY(pages.commit(PageName("en/B"), QByteArray(PageCache::largestKeptContent + 10, 'B'), "edit", user));
}

// What a store that never answered before says, read from the files alone.
void TestFileStoreCache::verifyAsFresh(const FileStore &pages)
{
    // Built anew at every call, so nothing from an earlier comparison can be in its memory. Asking
    // the other store for each name also fills that one's memory again, which readies it for the
    // next write.
    const FileStore fresh(files());
    for (const QString &name : watchedNames()) {
        const Answers expected = answersOf(fresh, name);
        const Answers actual = answersOf(pages, name);
        QVERIFY2(actual.hash == expected.hash, qPrintable(name));
        QVERIFY2(actual.readable == expected.readable, qPrintable(name));
        QVERIFY2(actual.content == expected.content, qPrintable(name));
        QVERIFY2(actual.exists == expected.exists, qPrintable(name));
    }
    QCOMPARE(pages.pageNames(), fresh.pageNames());
}

void TestFileStoreCache::writesLeaveNoStaleAnswer_data()
{
    QTest::addColumn<Write>("write");
    QTest::newRow("commit article") << Write::CommitArticle;
    QTest::newRow("commit talk page") << Write::CommitTalkPage;
    QTest::newRow("commit new page") << Write::CommitNewPage;
    QTest::newRow("commit large page") << Write::CommitLargePage;
    QTest::newRow("replace") << Write::ReplaceArticle;
    QTest::newRow("revert article") << Write::RevertArticle;
    QTest::newRow("revert talk page") << Write::RevertTalkPage;
    QTest::newRow("rename article with talk page") << Write::RenameArticleWithTalkPage;
    QTest::newRow("rename talk page alone") << Write::RenameTalkPageAlone;
    QTest::newRow("delete article with talk page") << Write::DeleteArticleWithTalkPage;
    QTest::newRow("delete talk page alone") << Write::DeleteTalkPageAlone;
    QTest::newRow("delete article alone") << Write::DeleteArticleAlone;
}

void TestFileStoreCache::writesLeaveNoStaleAnswer()
{
    QFETCH(Write, write);
    FileStore pages(files());
    commitPages(pages);
    // An answer must have been kept before the write, or a forgotten drop could go unseen.
    askAll(pages);
    verifyAsFresh(pages);

    QVERIFY(perform(pages, write));
    verifyAsFresh(pages);
    // A second write of the same kind, where one is possible, on what the first left.
    perform(pages, write);
    // The second result is not checked since it depends on the kind: en/A can be committed twice,
    // but once deleted it is no longer there to delete. Done or refused, the stores must still
    // agree.
    verifyAsFresh(pages);
}

void TestFileStoreCache::pageNamesFollowRandomWrites()
{
    FileStore pages(files());
    QCOMPARE(pages.pageNames(), QStringList());
    QRandomGenerator random(14);
    const QStringList articles{"en/P0", "en/P1", "en/P2", "fr/P3", "user/Anna"};
    const QStringList kinds{QString(), PageNames::talkSuffix, PageNames::metaSuffix};
    const auto anyPage = [&] {
        return PageName(articles.at(random.bounded(articles.size()))
                        + kinds.at(random.bounded(kinds.size())));
    };
    // Results are ignored: some draws ask for what cannot be done, such as reverting a page that
    // does not exist, and a refused write must leave the list right too. Two of the five draws
    // commit, so pages keep coming back as others are deleted.
    for (int step = 0; step < 150; ++step) {
        const PageName page = anyPage();
        switch (random.bounded(5)) {
        case 0:
        case 1:
            pages.commit(page, "step " + QByteArray::number(step), "edit", user);
            break;
        case 2:
            pages.rename(page, anyPage(), "moved", user);
            break;
        case 3:
            pages.remove(random.bounded(2) ? page : PageName(page.page()), "gone", user, nullptr);
            break;
        case 4:
            pages.revert(page, 0, "back", user);
            break;
        }
        QCOMPARE(pages.pageNames(), FileStore(files()).pageNames());
    }
    QVERIFY(!pages.pageNames().isEmpty());
}

// Readers ask the page over and over while one writer commits to it and to its talk page;
// once the writer is done, every reader sees the last revision.
void TestFileStoreCache::readersBesideOneWriter()
{
    FileStore pages(files());
    const PageName busy("en/Busy");
    const PageName talk("en/Busy>talk");
    QVERIFY(pages.commit(busy, "first", "edit", user));
    std::atomic<bool> writerDone{false};
    std::atomic<bool> writesFailed{false};

    constexpr int readerCount = 4;
    // Sized before the threads start: each reader stores into its own element, so no lock is
    // needed.
    std::vector<Answers> finalAnswers(readerCount);
    std::vector<std::thread> readers;
    for (int reader = 0; reader < readerCount; ++reader) {
        readers.emplace_back([&pages, &writerDone, &finalAnswers, reader] {
            bool done = false;
            do {
                // Loaded before the questions, not after, so the round that ends the loop began
                // when the writer had already finished, and the final answers can be held against
                // the last revision.
                done = writerDone.load();
                answersOf(pages, "en/Busy");
                answersOf(pages, "en/Busy>talk>log");
                pages.pageNames();
            } while (!done);
            finalAnswers[reader] = answersOf(pages, "en/Busy");
        });
    }
    std::thread writer([&] {
        for (int revision = 1; revision <= 150; ++revision) {
            const QByteArray content = "revision " + QByteArray::number(revision);
            // Multiples of 3 go to the talk page, the others to the page: 150 is a talk revision,
            // so 149 is the page's last. A refused commit is noted and the loop goes on, because
            // the readers run until writerDone is set.
            if (!pages.commit(revision % 3 ? busy : talk, content, "edit", user))
                writesFailed = true;
        }
        writerDone = true;
    });
    writer.join();
    for (std::thread &reader : readers)
        reader.join();

    // Checked after the joins, since a QVERIFY that fails returns at once and destroying a thread
    // not yet joined ends the program.
    QVERIFY(!writesFailed);
    const Answers expected = answersOf(FileStore(files()), "en/Busy");
    QCOMPARE(expected.content, QByteArray("revision 149"));
    for (const Answers &answers : finalAnswers) {
        QCOMPARE(answers.content, expected.content);
        QCOMPARE(answers.hash, expected.hash);
    }
    verifyAsFresh(pages);
}

// Changed behind the store's back, a small page is still answered as it was last read, a
// large one only by its hash; the server's own files are read from disk every time.
void TestFileStoreCache::smallPagesAnsweredFromMemory()
{
    FileStore pages(files());
    const PageName small("en/Small");
    const PageName large("en/Large");
    const PageName own("protected/own.txt");
    const QByteArray largeContent(PageCache::largestKeptContent + 1, 'L');
    QVERIFY(pages.commit(small, "small", "edit", user));
    QVERIFY(pages.commit(large, largeContent, "edit", user));
    QVERIFY(pages.replace(own, "own"));
    for (const PageName &name : {small, large, own}) {
        QByteArray content;
        QVERIFY(pages.read(name, &content));
        QVERIFY(!pages.hash(name).isEmpty());
    }

    for (const PageName &name : {small, large, own})
        QVERIFY(files().replaceFile(files().localPath(name, PathOnly), "changed by hand"));
    QByteArray content;
    QVERIFY(pages.read(small, &content));
    QCOMPARE(content, QByteArray("small"));
    QCOMPARE(pages.hash(small), sha1HexOfBytes("small"));
    QVERIFY(pages.read(large, &content));
    QCOMPARE(content, QByteArray("changed by hand"));
    // The hash still belongs to the old content while read() gave the new: a hash is kept even
    // where the content is too large to be.
    QCOMPARE(pages.hash(large), sha1HexOfBytes(largeContent));
    QVERIFY(pages.read(own, &content));
    QCOMPARE(content, QByteArray("changed by hand"));
    QCOMPARE(pages.hash(own), sha1HexOfBytes("changed by hand"));
}

// A reader that read a file before a write dropped its directory may hold the old content.
void TestFileStoreCache::valueReadBeforeDropIsNotKept()
{
    PageCache cache;
    const PageName page("en/A");
    const PageName talk("en/A>talk");

    // Stands for the moment before a reader opens the file. The value it brings later carries this
    // ticket, and the cache refuses it when the page's directory was dropped in between.
    const quint64 beforeDrop = cache.ticket();
    cache.dropDirectory("en/A");
    cache.keepContent(page, "old", beforeDrop);
    // The talk page lies in en/A's directory, so the one drop covers it as well.
    cache.keepHash(talk, sha1HexOfBytes("old talk"), beforeDrop);
    QByteArray content;
    QString hash;
    QVERIFY(!cache.findContent(page, &content));
    QVERIFY(!cache.findHash(talk, &hash));

    const quint64 afterDrop = cache.ticket();
    cache.keepContent(page, "new", afterDrop);
    QVERIFY(cache.findContent(page, &content));
    QCOMPARE(content, QByteArray("new"));

    // Drops of other directories leave the page's values alone...
    const quint64 beforeOtherDrops = cache.ticket();
    cache.dropDirectory("en/B");
    // A drop after the ticket is no bar by itself: it was en/B that was dropped, so this hash is
    // kept.
    cache.keepHash(talk, sha1HexOfBytes("talk"), beforeOtherDrops);
    QVERIFY(cache.findHash(talk, &hash));
    QVERIFY(cache.findContent(page, &content));

    // ...and however many of them come, an old ticket stays refused for a dropped directory.
    const quint64 beforeManyDrops = cache.ticket();
    cache.dropDirectory("en/A");
    for (int other = 0; other < 10000; ++other)
        cache.dropDirectory("en/Other " + QString::number(other));
    // Neither value may be found: "new" went with the drop, and "old" comes with a ticket from
    // before it. The 10,000 drops in between must not make the cache forget the one of en/A.
    cache.keepContent(page, "old", beforeManyDrops);
    QVERIFY(!cache.findContent(page, &content));
}

void TestFileStoreCache::keptContentStaysWithinCapacity()
{
    constexpr qsizetype capacity = 1024 * 1024;
    PageCache cache(capacity);
    const QByteArray content(PageCache::largestKeptContent, 'x');
    // Each round keeps one more page of the largest size. It has to be found right away, so
    // whatever is given up to stay within the capacity, it is not the page just kept.
    for (int page = 0; page < 100; ++page) {
        const PageName name("en/P" + QString::number(page));
        cache.keepContent(name, content, cache.ticket());
        QVERIFY(cache.usedBytes() <= capacity);
        QByteArray found;
        QVERIFY(cache.findContent(name, &found));
        QCOMPARE(found, content);
    }
    const PageName large("en/Large");
    cache.keepContent(large, QByteArray(PageCache::largestKeptContent + 1, 'y'), cache.ticket());
    QByteArray found;
    QVERIFY(!cache.findContent(large, &found));
}

QTEST_GUILESS_MAIN(TestFileStoreCache)
#include "tst_filestorecache.moc"
