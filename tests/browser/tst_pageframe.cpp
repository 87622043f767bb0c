/*
 * Checks the HTML that framePage puts around a page body and the lists that historyPage builds
 * from revision files. Small helpers write the expected markup, so each test states a page address
 * and compares the resulting text with what the helpers give. The name and address functions are
 * checked first with tables of inputs, then the frame as a whole and in parts, then the history
 * pages. Those tests write a revision file into a temporary client store, which is made anew
 * before each test row along with a temporary home and removed afterwards.
 */
#include "browser/historypage.h"
#include "browser/pageframe.h"
#include "browser/relatedpages.h"
#include "markup/metafields.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QtTest>

#include <ctime>
#include <memory>

namespace {

// Same scheme and host as in the addresses under test. Tabs and most links in the left column
// repeat it, while the home page and contributions links start at the path.
const QString server = QStringLiteral("tvk://server");
// Follows each tab, the last one included, so the expected tab rows are made by plain joining.
const QString separator = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
// Doubles as the sign that a frame has its footer: tabsAndTitles looks for this text.
const QString licence = QStringLiteral("Text is available under CC BY-SA Licence.");

// The tab of the page being shown is bare text, the others are links.
QString plainTab(const QString &label)
{
    return label + separator;
}

// A tab leading to a page of the same server; the address is written as QUrl writes it.
QString linkTab(const QString &path, const QString &label)
{
    // With path /en/A>log the address ends in /en/A%3Elog. Both values go into one arg call, which
    // fills the markers in a single pass, so the %3 inside the address is not taken for a marker.
    return QString("<a href=\"%1\">%2</a>").arg(server + QString(path).replace(">", "%3E"), label) + separator;
}

// framePage changes its first argument in place, hence the copy. Mind the order: languages come
// before isMessagePage there, after it here.
QString framed(const QString &url, const QString &body = QString(), bool isMessagePage = false,
               const QString &languages = QString())
{
    QString text = body;
    framePage(text, languages, isMessagePage, QUrl(url));
    return text;
}

// The tabs of a framed page, or an empty text when it has none.
QString tabsOf(const QString &frame)
{
    // This text also occurs in a frame without tabs, where the body follows it directly. It is the
    // missing end text that tells such a frame apart.
    const QString before = QStringLiteral("</td> <td>");
    const int start = frame.indexOf(before);
    // The spacer row above the licence ends in the same text, so the first match has to be taken:
    // the tab row comes before the footer.
    const int end = frame.indexOf(QStringLiteral("<br/>&nbsp;</td></tr>"));
    if (start < 0 || end < 0)
        return QString();
    return frame.mid(start + before.size(), end - start - before.size());
}

QString titleOf(const QString &frame)
{
    // History pages carry their heading as h2 inside the body, so they count as having no title
    // here.
    const int start = frame.indexOf(QStringLiteral("<h1>"));
    if (start < 0)
        return QString();
    // 4 is the length of the opening h1 tag, skipped at the start and taken off the length.
    return frame.mid(start + 4, frame.indexOf(QStringLiteral("</h1>")) - start - 4);
}

// Replaces what the file held. The file is closed when the function returns, so the content is on
// disk before historyPage reads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// 1700000000 is 14 November 2023, 22:13:20 UTC; the tests run in UTC.
const QByteArray firstTime = "1700000000";
// The page shows minutes, so the 20 seconds are dropped.
const QString firstWhen = QStringLiteral("14 November 2023, 22:13");
// 86400 seconds after the first time: the same hour, one day later.
const QByteArray secondTime = "1700086400";
const QString secondWhen = QStringLiteral("15 November 2023, 22:13");

// The user name fills both places marked %1. The space after the bold part stays even when the
// comment is empty, as for Bob in revisionHistory. The comment is joined on after arg, so it is
// taken letter by letter.
QString userPart(const QString &user, const QString &comment)
{
    return QString(" <b><a href=\"/user/%1\">%1</a></b> ").arg(user) + comment;
}

// Frames an expected history body with the real framePage, so the history tests judge the list and
// the fact that it is framed. The markup of the frame itself is checked by the tests with literal
// frames.
QString framedBody(const QString &body, const QString &url)
{
    QString text = body;
    framePage(text, QString(), false, QUrl(url));
    return text;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot with a _data partner runs
// once for each row that partner adds, and init and cleanup surround each of those runs.
class TestPageFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void basePageName_data();
    void basePageName();
    void userOfPage_data();
    void userOfPage();
    void oldRevisionLink();
    void pageAddressKeepsServerAndDropsQuery();

    void tabsAndTitles_data();
    void tabsAndTitles();
    void wholeFrameOfAnArticle();
    void frameWithLanguagesAndNoTitle();
    void frameWithoutTabs();
    void leftColumn_data();
    void leftColumn();

    void revisionHistory();
    void levelRevisionHistory();
    void historyServedWithoutOldestEntries();
    void recentChanges();
    void userContributions();
    void notARevisionFile_data();
    void notARevisionFile();

private:
    // The first star reaches the TemporaryStore, the second the LocalStore it gives access to.
    // Usable between init and cleanup only, as the pointer is empty outside them.
    LocalStore &cache() { return **store; }

    // Declared before the store, so that on destruction too the store goes first.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

void TestPageFrame::initTestCase()
{
    // The expected times are written in UTC. tzset makes the C library take up the changed
    // variable, and doing both before the first test keeps the results the same on machines in
    // other time zones.
    qputenv("TZ", "UTC");
    tzset();
}

void TestPageFrame::init()
{
    // The home comes first and outlives the store. Making both anew keeps a log written by one
    // test from being found by the next, which matters as several use en/A>log.
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
}

void TestPageFrame::cleanup()
{
    // The reverse of the order in init.
    store.reset();
    home.reset();
}

void TestPageFrame::basePageName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("page") << "en/A" << "en/A";
    // The leading slash goes even when there is no suffix to take off.
    QTest::newRow("leading slash") << "/en/A" << "en/A";
    QTest::newRow("history") << "/en/A>log" << "en/A";
    QTest::newRow("talk") << "en/A>talk" << "en/A";
    QTest::newRow("meta") << "en/pic.png>meta" << "en/pic.png";
    QTest::newRow("old revision") << "en/A>old3" << "en/A";
    // For old revisions the start of the suffix decides; what follows ">old" need not be a number.
    QTest::newRow("any old prefix") << "en/A>oldie" << "en/A";
    // One suffix is taken off from the end, so the history of a talk page leads to the talk page
    // and not to the article.
    QTest::newRow("one level only") << "en/A>talk>log" << "en/A>talk";
    QTest::newRow("unknown suffix") << "en/A>foo" << "en/A>foo";
    // Apart from the old revisions, a suffix must match as a whole: ">logs" is not ">log" with
    // something after it.
    QTest::newRow("longer suffix") << "en/A>logs" << "en/A>logs";
    QTest::newRow("contributions") << "user/Bob>contrib>log" << "user/Bob>contrib";
}

void TestPageFrame::basePageName()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    // The slot has the same name as the function under test and would hide it, hence the leading
    // colons. The next two tests do the same.
    QCOMPARE(::basePageName(name), base);
}

void TestPageFrame::userOfPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::newRow("user page") << "user/Bob" << "Bob";
    QTest::newRow("leading slash") << "/user/Bob" << "Bob";
    QTest::newRow("contributions") << "user/Bob>contrib>log" << "Bob";
    QTest::newRow("history") << "user/Bob>log" << "Bob";
    QTest::newRow("old revision") << "user/Bob>old2" << "Bob";
    QTest::newRow("talk") << "user/Bob>talk" << "Bob";
    // The user name ends at the next slash or ">", so a sub-page still belongs to Bob.
    QTest::newRow("sub-page") << "user/Bob/Notes" << "Bob";
    QTest::newRow("sub-page history") << "user/Bob/Notes>log" << "Bob";
    // The "user/" part counts at the start of the name only.
    QTest::newRow("other page") << "en/user/Bob" << "";
    QTest::newRow("virtual page") << "virtual/status" << "";
}

void TestPageFrame::userOfPage()
{
    QFETCH(QString, name);
    QFETCH(QString, user);
    QCOMPARE(::userOfPage(name), user);
}

void TestPageFrame::oldRevisionLink()
{
    // The link starts with exactly one slash, whether or not the name had one. Revision 0 is a
    // real revision, and the suffix is added after one already there, as in ">talk>old0".
    QCOMPARE(::oldRevisionLink("en/A", 3), QString("/en/A>old3"));
    QCOMPARE(::oldRevisionLink("/en/A>talk", 0), QString("/en/A>talk>old0"));
    QCOMPARE(::oldRevisionLink("en/A", 12), QString("/en/A>old12"));
}

void TestPageFrame::pageAddressKeepsServerAndDropsQuery()
{
    // The port must survive, while the whole query must go.
    const QUrl url("tvk://server:9000/en/A?diffWith=2&action=edit");
    QCOMPARE(pageAddress(url, "/en/B"), QString("tvk://server:9000/en/B"));
    QCOMPARE(pageAddress(url, "virtual/status"), QString("tvk://server:9000/virtual/status"));
    // The ">" is written as %3E in the address; the next check reads it back through QUrl and gets
    // the plain name again.
    QCOMPARE(pageAddress(url, "en/A>log"), QString("tvk://server:9000/en/A%3Elog"));
    QCOMPARE(QUrl(pageAddress(url, "en/A>log")).path(), QString("/en/A>log"));
}

void TestPageFrame::tabsAndTitles_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isMessagePage");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("footer");

    // All three tabs as links, for pages that are themselves none of the three, such as an old
    // revision or the talk history.
    const QString articleTabs = linkTab("/en/My_page", "Article") + linkTab("/en/My_page>talk", "Talk")
                                + linkTab("/en/My_page>log", "Article history");
    QTest::newRow("article")
        << "tvk://server/en/My_page" << false
        << plainTab("Article") + linkTab("/en/My_page>talk", "Talk") + linkTab("/en/My_page>log", "Article history")
        << "My page" << true;
    // The query changes neither the choice of tabs nor the addresses in them.
    QTest::newRow("article with a query")
        << "tvk://server/en/My_page?action=edit" << false
        << plainTab("Article") + linkTab("/en/My_page>talk", "Talk") + linkTab("/en/My_page>log", "Article history")
        << "My page" << true;
    QTest::newRow("picture has a meta tab")
        << "tvk://server/en/pic.png" << false
        << plainTab("Article") + linkTab("/en/pic.png>talk", "Talk") + linkTab("/en/pic.png>log", "Article history")
               + linkTab("/en/pic.png>meta", "Meta")
        << "pic.png" << true;
    // The Meta tab depends on the length of the extension: three and four characters give one,
    // five in the next row do not.
    QTest::newRow("four-character extension")
        << "tvk://server/en/tune.ogg4" << false
        << plainTab("Article") + linkTab("/en/tune.ogg4>talk", "Talk")
               + linkTab("/en/tune.ogg4>log", "Article history") + linkTab("/en/tune.ogg4>meta", "Meta")
        << "tune.ogg4" << true;
    QTest::newRow("five-character extension")
        << "tvk://server/en/notes.abcde" << false
        << plainTab("Article") + linkTab("/en/notes.abcde>talk", "Talk")
               + linkTab("/en/notes.abcde>log", "Article history")
        << "notes.abcde" << true;
    // An article title drops the directory and turns underscores into spaces, but the titles of
    // derived pages keep the full name as it is.
    QTest::newRow("talk page")
        << "tvk://server/en/My_page>talk" << false
        << linkTab("/en/My_page", "Article") + plainTab("Talk") + linkTab("/en/My_page>log", "Article history")
               + linkTab("/en/My_page>talk>log", "Talk history")
        << "Talk about en/My_page" << true;
    // History pages have neither title nor licence; an empty title column stands for no h1 at all.
    QTest::newRow("talk history")
        << "tvk://server/en/My_page>talk>log" << false
        << articleTabs + plainTab("Talk history") << "" << false;
    QTest::newRow("old talk revision")
        << "tvk://server/en/My_page>talk>old2" << false
        << articleTabs + linkTab("/en/My_page>talk>log", "Talk history") << "Old revision of en/My_page>talk"
        << true;
    QTest::newRow("article history")
        << "tvk://server/en/My_page>log" << false
        << linkTab("/en/My_page", "Article") + linkTab("/en/My_page>talk", "Talk") + plainTab("Article history")
        << "" << false;
    QTest::newRow("old revision")
        << "tvk://server/en/My_page>old3" << false << articleTabs << "Old revision of en/My_page" << true;
    QTest::newRow("meta page")
        << "tvk://server/en/pic.png>meta" << false
        << linkTab("/en/pic.png", "Article") + linkTab("/en/pic.png>talk", "Talk")
               + linkTab("/en/pic.png>log", "Article history") + plainTab("Meta")
               + linkTab("/en/pic.png>meta>log", "Meta history")
        << "Meta information of file en/pic.png" << true;
    QTest::newRow("meta history")
        << "tvk://server/en/pic.png>meta>log" << false
        << linkTab("/en/pic.png", "Article") + linkTab("/en/pic.png>talk", "Talk")
               + linkTab("/en/pic.png>log", "Article history") + linkTab("/en/pic.png>meta", "Meta")
               + plainTab("Meta history")
        << "" << false;
    // A message page keeps the tabs and title of the address asked for, but the licence is left
    // out.
    QTest::newRow("message page")
        << "tvk://server/en/Missing" << true
        << plainTab("Article") + linkTab("/en/Missing>talk", "Talk") + linkTab("/en/Missing>log", "Article history")
        << "Missing" << false;
    // Virtual pages and contributions belong to no article, so they have no tabs, although two of
    // these three end in ">log".
    QTest::newRow("server status") << "tvk://server/virtual/status" << false << "" << "" << false;
    QTest::newRow("recent changes") << "tvk://server/virtual/recent>log" << false << "" << "" << false;
    QTest::newRow("contributions") << "tvk://server/user/Bob>contrib>log" << false << "" << "" << false;
}

void TestPageFrame::tabsAndTitles()
{
    QFETCH(QString, url);
    QFETCH(bool, isMessagePage);
    QFETCH(QString, tabs);
    QFETCH(QString, title);
    QFETCH(bool, footer);
    const QString frame = framed(url, "Body", isMessagePage);
    QCOMPARE(tabsOf(frame), tabs);
    QCOMPARE(titleOf(frame), title);
    QCOMPARE(frame.contains(licence), footer);
    // The search minds case, so the lower-case body tags of the frame cannot satisfy it.
    QVERIFY(frame.contains("Body"));
}

void TestPageFrame::wholeFrameOfAnArticle()
{
    const QString left = "<a href=\"/en/Homepage\">Home page</a><br/>"
                         "<a href=\"tvk://server/virtual/recent%3Elog\">Recent changes</a><br/>"
                         "<a href=\"tvk://server/virtual/status\">Server status</a><br/>"
                         "<a href=\"tvk://server/virtual/allpages\">All pages list</a><br/>";
    const QString tabs = plainTab("Article") + linkTab("/en/My_page>talk", "Talk")
                         + linkTab("/en/My_page>log", "Article history");
    // The left column spans 5 rows: tabs, title, body, spacer and licence. The break before the
    // body text belongs to the frame.
    const QString expected =
        "<html><head></head><body><font size=4>"
        "<table><tr><td width=\"140\" bgcolor=\"#F3F8F4\" rowspan=\"5\">" + left + "</td> <td>" + tabs
        + "<br/>&nbsp;</td></tr> <tr><td><h1>My page</h1></td></tr> <tr><td><br/>"
          "Body text"
          "</td></tr><tr><td>&nbsp;<br/>&nbsp;</td></tr><tr><td style=\"font-size:small; vertical-align:bottom\">"
        + licence + "</td></tr></table></font></body></html>";
    QCOMPARE(framed("tvk://server/en/My_page", "Body text"), expected);
}

void TestPageFrame::frameWithLanguagesAndNoTitle()
{
    const QString languages = "<a href=\"/fr/A\">Français</a><br/>";
    // A history page has tabs but no title, and its rowspan is 4, against 5 for an article and 3
    // for a page with neither.
    const QString frame = framed("tvk://server/en/A>log", "x", false, languages);
    QVERIFY(frame.startsWith("<html><head></head><body><font size=4><table><tr><td width=\"140\" "
                             "bgcolor=\"#F3F8F4\" rowspan=\"4\">"));
    // The languages end the left column, below a rule and a heading of their own. Without
    // languages both are absent, as frameWithoutTabs checks.
    QVERIFY(frame.contains("<br/><hr width=\"90%\">Languages<br/>" + languages + "</td> <td>"));
    QVERIFY(frame.contains("<br/>&nbsp;</td></tr> <tr><td>x</td></tr></table></font></body></html>"));
    QVERIFY(!frame.contains("<h1>"));
}

void TestPageFrame::frameWithoutTabs()
{
    const QString frame = framed("tvk://server/virtual/status", "Status");
    QVERIFY(frame.startsWith("<html><head></head><body><font size=4><table><tr><td width=\"140\" "
                             "bgcolor=\"#F3F8F4\" rowspan=\"3\">"));
    // With no tabs and no title the body sits in the first row, right beside the left column.
    QVERIFY(frame.endsWith("</td> <td>Status</td></tr></table></font></body></html>"));
    QVERIFY(!frame.contains("<hr"));
}

void TestPageFrame::leftColumn_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("contributions");
    QTest::newRow("user page") << "tvk://server/user/Bob" << "/user/Bob>contrib>log";
    QTest::newRow("user's contributions") << "tvk://server/user/Bob>contrib>log" << "/user/Bob>contrib>log";
    QTest::newRow("user's talk") << "tvk://server/user/Bob>talk" << "/user/Bob>contrib>log";
    // The link leads to the contributions of the user, not of the sub-page.
    QTest::newRow("user's sub-page") << "tvk://server/user/Bob/Notes" << "/user/Bob>contrib>log";
    QTest::newRow("ordinary page") << "tvk://server/en/A" << "";
}

void TestPageFrame::leftColumn()
{
    QFETCH(QString, url);
    QFETCH(QString, contributions);
    const QString frame = framed(url);
    const QString fixed = "<a href=\"/en/Homepage\">Home page</a><br/>"
                          "<a href=\"tvk://server/virtual/recent%3Elog\">Recent changes</a><br/>"
                          "<a href=\"tvk://server/virtual/status\">Server status</a><br/>"
                          "<a href=\"tvk://server/virtual/allpages\">All pages list</a><br/>";
    const QString user = contributions.isEmpty()
                             ? QString()
                             : QString("<br/><a href=\"%1\">User contributions</a><br/>").arg(contributions);
    // The match runs from the end of the opening cell tag to the start of the next cell, so
    // anything extra in the column fails the test, such as a contributions link on an ordinary
    // page.
    QVERIFY2(frame.contains("\">" + fixed + user + "</td> <td>"), qPrintable(frame));
}

void TestPageFrame::revisionHistory()
{
    const QString file = cache().localPath("en/A>log", CreatePath);
    // Header, version, page name, then one revision a line, oldest first: number, time, user, and
    // the rest as comment. The double space and the space at the end of a comment must be kept,
    // and an empty comment is allowed.
    writeFile(file, "[Tavik Revision File]\n0\nen/A\n"
                    "0 " + firstTime + " Anna first version\n"
                    "1 " + secondTime + " 10.0.0.7 fixed  two words \n"
                    "2 " + secondTime + " Bob \n");
    const QString url = "tvk://server/en/A>log";
    // Listed newest first. Revision 2 is the newest, so it links to the page itself, with a diff
    // against 1; revision 1 links to ">old1" with a diff against 0; revision 0 has nothing before
    // it and gets no diff.
    const QString body = "<h2>Revision history of en/A</h2><p><ul>"
                         "<li><a href=\"/en/A?diffWith=1\">diff</a>&nbsp;&nbsp;&nbsp;"
                         "<a href=\"/en/A\">" + secondWhen + "</a>&nbsp;&nbsp;&nbsp;" + userPart("Bob", "")
                         + "<li><a href=\"/en/A>old1?diffWith=0\">diff</a>&nbsp;&nbsp;&nbsp;"
                           "<a href=\"/en/A>old1\">" + secondWhen + "</a>&nbsp;&nbsp;&nbsp;"
                         + userPart("10.0.0.7", "fixed  two words ")
                         + "<li><a href=\"/en/A>old0\">" + firstWhen + "</a>&nbsp;&nbsp;&nbsp;"
                         + userPart("Anna", "first version") + "</ul></p>";
    QCOMPARE(historyPage(file, "/en/A>log", QUrl(url)), framedBody(body, url));
}

// Each revision of a level is played or opened in the editor from its history.
void TestPageFrame::levelRevisionHistory()
{
    const QString file = cache().localPath("en/L.tvk>log", CreatePath);
    writeFile(file, "[Tavik Revision File]\n0\nen/L.tvk\n"
                    "0 " + firstTime + " Anna first level\n"
                    "1 " + secondTime + " Bob more enemies\n");
    const QString url = "tvk://server/en/L.tvk>log";
    const QString spaces = "&nbsp;&nbsp;&nbsp;";
    // The play and editor links take the same target as the date: the page itself for revision 1,
    // ">old0" for revision 0. The action is added as a query.
    const QString body = "<h2>Revision history of en/L.tvk</h2><p><ul>"
                         "<li><a href=\"/en/L.tvk?diffWith=0\">diff</a>" + spaces
                         + "<a href=\"/en/L.tvk\">" + secondWhen + "</a>" + spaces
                         + "<a href=\"/en/L.tvk?action=play\">play</a>" + spaces
                         + "<a href=\"/en/L.tvk?action=edit\">open in the editor</a>" + spaces
                         + userPart("Bob", "more enemies")
                         + "<li><a href=\"/en/L.tvk>old0\">" + firstWhen + "</a>" + spaces
                         + "<a href=\"/en/L.tvk>old0?action=play\">play</a>" + spaces
                         + "<a href=\"/en/L.tvk>old0?action=edit\">open in the editor</a>" + spaces
                         + userPart("Anna", "first level") + "</ul></p>";
    QCOMPARE(historyPage(file, "/en/L.tvk>log", QUrl(url)), framedBody(body, url));
}

// The server cuts a log too long for one frame to its newest entries and says so in a
// last line, which is no revision.
void TestPageFrame::historyServedWithoutOldestEntries()
{
    const QString file = cache().localPath("en/A>log", CreatePath);
    writeFile(file, "[Tavik Revision File]\n0\nen/A\n"
                    "5 " + firstTime + " Anna older\n"
                    "6 " + secondTime + " Bob newest\n"
                    "(older entries left out)\n");
    const QString url = "tvk://server/en/A>log";
    // The revision to compare with is the number less one, not the next line of the list: entry 5
    // offers a diff with 4 although 4 is not listed. The last line of the file becomes a note
    // below the list.
    const QString body = "<h2>Revision history of en/A</h2><p><ul>"
                         "<li><a href=\"/en/A?diffWith=5\">diff</a>&nbsp;&nbsp;&nbsp;"
                         "<a href=\"/en/A\">" + secondWhen + "</a>&nbsp;&nbsp;&nbsp;" + userPart("Bob", "newest")
                         + "<li><a href=\"/en/A>old5?diffWith=4\">diff</a>&nbsp;&nbsp;&nbsp;"
                           "<a href=\"/en/A>old5\">" + firstWhen + "</a>&nbsp;&nbsp;&nbsp;"
                         + userPart("Anna", "older") + "</ul></p>"
                         "<p><i>Older entries are not shown: the list is too long to be sent at once.</i></p>";
    QCOMPARE(historyPage(file, "/en/A>log", QUrl(url)), framedBody(body, url));
}

void TestPageFrame::recentChanges()
{
    const QString file = cache().localPath("virtual/recent>log", CreatePath);
    // Here each line starts with the page name, before the revision number. One name has a leading
    // slash and the other none; both must come out alike.
    writeFile(file, "[Tavik Revision File]\n0\nvirtual/recent\n"
                    "/en/B 0 " + firstTime + " Anna new page\n"
                    "en/A 3 " + secondTime + " Bob edit\n");
    const QString url = "tvk://server/virtual/recent>log";
    // Revision 0 is marked as new in place of a diff. For revision 3 the diff names ">old3"
    // outright, while the page name links to the current page.
    const QString body = "<h2>Recent changes</h2><p><ul>"
                         "<li><a href=\"/en/A>old3?diffWith=2\">diff</a>&nbsp;&nbsp;&nbsp;"
                         "<a href=\"/en/A\">en/A</a>&nbsp;&nbsp;" + secondWhen + "&nbsp;&nbsp;&nbsp;"
                         + userPart("Bob", "edit")
                         + "<li>new&nbsp;<a href=\"/en/B\">en/B</a>&nbsp;&nbsp;" + firstWhen + "&nbsp;&nbsp;&nbsp;"
                         + userPart("Anna", "new page") + "</ul></p>";
    const QString page = historyPage(file, "/virtual/recent>log", QUrl(url));
    QCOMPARE(page, framedBody(body, url));
    // Both sides of the comparison above went through framePage, so they would agree on a wrong
    // licence or title; these two checks look at the result itself.
    QVERIFY(!page.contains(licence));
    QVERIFY(!page.contains("<h1>"));
}

void TestPageFrame::userContributions()
{
    const QString file = cache().localPath("user/Anna>contrib>log", CreatePath);
    // The third line holds no user, so the name in the heading cannot come from there.
    writeFile(file, "[Tavik Revision File]\n0\ncontrib\n"
                    "en/A 1 " + firstTime + " Anna second\n");
    const QString url = "tvk://server/user/Anna>contrib>log";
    const QString body = "<h2>Contributions of user Anna</h2><p><ul>"
                         "<li><a href=\"/en/A>old1?diffWith=0\">diff</a>&nbsp;&nbsp;&nbsp;"
                         "<a href=\"/en/A\">en/A</a>&nbsp;&nbsp;" + firstWhen + "&nbsp;&nbsp;&nbsp;"
                         + userPart("Anna", "second") + "</ul></p>";
    const QString page = historyPage(file, "/user/Anna>contrib>log", QUrl(url));
    QCOMPARE(page, framedBody(body, url));
    QVERIFY(page.contains("<a href=\"/user/Anna>contrib>log\">User contributions</a>"));
}

void TestPageFrame::notARevisionFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // The entry line is well formed, so a list in the result would show that the header had not
    // been checked.
    QTest::newRow("wrong header") << QByteArray("[Tavik File]\n0\nen/A\n0 1700000000 Anna x\n");
    QTest::newRow("wrong version") << QByteArray("[Tavik Revision File]\n1\nen/A\n0 1700000000 Anna x\n");
    QTest::newRow("no version") << QByteArray("[Tavik Revision File]\n");
    QTest::newRow("empty") << QByteArray();
}

void TestPageFrame::notARevisionFile()
{
    QFETCH(QByteArray, content);
    const QString file = cache().localPath("en/A>log", CreatePath);
    writeFile(file, content);
    const QString heading = "<h2>Revision history of en/A</h2>";
    // For an unusable file the result is the bare heading, with no list and no frame around it.
    QCOMPARE(historyPage(file, "/en/A>log", QUrl("tvk://server/en/A>log")), heading);
    // This file was not written, and the store is new for each row, so the page is missing
    // altogether; the outcome is the same as for a bad file.
    QCOMPARE(historyPage(cache().localPath("en/Missing>log"), "/en/Missing>log", QUrl("tvk://server/en/Missing>log")),
             QString("<h2>Revision history of en/Missing</h2>"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestPageFrame)
#include "tst_pageframe.moc"
