/*
 * Feeds a BrowserWidget pages written straight into a temporary client store, with no server
 * started, and checks what it renders, links and asks for. It also checks the functions that turn
 * search terms and typed addresses into page names and URLs. The widget tests first put a page
 * into the store and then call downloadEnd() or showOfflineCopy(), as if a transfer had just ended
 * or failed. Home, store and widget are rebuilt for each data row, so no row sees what another
 * left behind.
 */
#include "browser/browserwidget.h"
#include "browser/searchpages.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Both the current server of the store and the host of the addresses given to the widget, so the
// two must agree. The offline test spells the same name out in its URLs.
const QString host = QStringLiteral("server");

// Every link the rendered page holds, as its address is written.
QStringList linksIn(const QTextDocument *document)
{
    QStringList links;
    // A fragment is a run of text in one format, so a link that is partly bold spans several
    // fragments with the same address. That is why an address already in the list is skipped.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString href = fragment.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && !links.contains(href))
                links.append(href);
        }
    }
    return links;
}

} // namespace

// Search pages as the page view shows them from the cache: their names carry the terms,
// and an answer where nothing matched offers the page of the terms.
class TestSearchResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void namesCarryTheTermsBothWays_data();
    void namesCarryTheTermsBothWays();
    void typedAddressesNameAPage_data();
    void typedAddressesNameAPage();
    void nothingFoundOffersThePageOfTheTerms_data();
    void nothingFoundOffersThePageOfTheTerms();
    void noOfferWithoutTheNothingFoundLine_data();
    void noOfferWithoutTheNothingFoundLine();
    void offlineCopyShowsTheBarUntilTheNextPage();

private:
    QUrl show(const QString &pageName, const QByteArray &text);

    // Members are destroyed in reverse order, so even without cleanup() the widget goes before the
    // store it was built on, and the store before the home.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<BrowserWidget> browser;
};

// Qt Test calls this before each data row as well as each plain test. A failed check here keeps
// the test function from running, so the tests need not check the three pointers.
void TestSearchResults::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    (*store)->setCurrentServer(host);
    // The first star opens the unique_ptr, the second gets the store itself out of the
    // TemporaryStore.
    browser = std::make_unique<BrowserWidget>(**store);
}

void TestSearchResults::cleanup()
{
    browser.reset();
    store.reset();
    home.reset();
}

// Returns an empty URL when the page cannot be written, because a failed QVERIFY in a helper would
// leave only the helper. Callers check isValid() instead, which stops the test itself.
QUrl TestSearchResults::show(const QString &pageName, const QByteArray &text)
{
    if (!writeWholeFile((*store)->localPath(pageName, CreatePath), text))
        return QUrl();
    QUrl url(QStringLiteral("tvk://%1/").arg(host));
    // setPath() takes the name as decoded text, so a percent sign in it stays a plain character.
    // Put into the URL string instead, the "%20" of a search name would be read as a space and the
    // address would name another page.
    url.setPath(QLatin1Char('/') + pageName);
    browser->downloadEnd(url);
    return url;
}

// "typed" differs from "terms" only where a URL would read the character otherwise: "?" starts a
// query, "#" a fragment, and "%AB" would pass for an escaped byte. So "50%AB" has to be typed as
// "50%25AB".
void TestSearchResults::namesCarryTheTermsBothWays_data()
{
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QString>("typed");
    QTest::newRow("words") << "flying saucers" << "flying saucers";
    QTest::newRow("slash") << "red/blue" << "red/blue";
    QTest::newRow("separator") << "a>talk" << "a>talk";
    QTest::newRow("accents") << "café" << "café";
    QTest::newRow("question mark") << "why?" << "why%3F";
    QTest::newRow("hash") << "#tag" << "%23tag";
    QTest::newRow("percent") << "50%AB" << "50%25AB";
    QTest::newRow("empty") << "" << "";
}

// The address bar shows a search as its page name; read back, that address, or the
// terms typed as such (but for the characters that end a path), names the same page.
void TestSearchResults::namesCarryTheTermsBothWays()
{
    QFETCH(QString, terms);
    QFETCH(QString, typed);
    const QString name = searchPageName(terms);
    // The encoding also covers the slash: "red/blue" becomes "red%2Fblue", so terms never add a
    // path level to the name. Empty terms leave the bare prefix, which still counts as a search
    // page.
    QCOMPARE(name, PageNames::searchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(terms)));
    QVERIFY(isSearchPage(name));
    QVERIFY(isSearchPage(QLatin1Char('/') + name));
    QCOMPARE(searchTerms(name), terms);
    const QString server = QStringLiteral("tvk://127.0.0.1:4000/");
    const QUrl current(server + QStringLiteral("en/Homepage"));
    // path() decodes once, yet must return the name with its escapes intact. The URL therefore has
    // to hold "flying%20saucers" as "flying%2520saucers"; parsed as an ordinary address it would
    // come back with a space.
    QCOMPARE(typedAddress(server + name, current).path(), QLatin1Char('/') + name);
    QCOMPARE(typedAddress(server + PageNames::searchPrefix + typed, current).path(), QLatin1Char('/') + name);
    QCOMPARE(typedAddress(PageNames::searchPrefix + typed, current).path(), QLatin1Char('/') + name);
    QCOMPARE(typedAddress(server + "en/Some page", current).path(), QStringLiteral("/en/Some page"));
}

// What stands before the first slash decides: a port, a dot, brackets or "localhost" make it a
// host, while "en" is part of a page name. "Level1.tvk" has a dot but no slash after it, so it
// stays a page.
void TestSearchResults::typedAddressesNameAPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("whole address") << "tvk://example.org:4100/en/A" << "tvk://example.org:4100/en/A";
    QTest::newRow("name") << "en/Homepage" << "tvk://127.0.0.1:4000/en/Homepage";
    QTest::newRow("name with a slash") << "/en/TestPage" << "tvk://127.0.0.1:4000/en/TestPage";
    QTest::newRow("talk page") << "en/Homepage>talk" << "tvk://127.0.0.1:4000/en/Homepage%3Etalk";
    QTest::newRow("name alone") << "Level1.tvk" << "tvk://127.0.0.1:4000/Level1.tvk";
    QTest::newRow("spaces around") << "  en/Homepage " << "tvk://127.0.0.1:4000/en/Homepage";
    QTest::newRow("edit action") << "en/A?action=edit" << "tvk://127.0.0.1:4000/en/A?action=edit";
    QTest::newRow("host and port") << "localhost:8042/en/TestPage" << "tvk://localhost:8042/en/TestPage";
    QTest::newRow("localhost") << "localhost/en/TestPage" << "tvk://localhost/en/TestPage";
    QTest::newRow("host with a dot") << "tavik.example.org/en/A" << "tvk://tavik.example.org/en/A";
    QTest::newRow("IPv6") << "[::1]:4100/en/A" << "tvk://[::1]:4100/en/A";
    QTest::newRow("server alone") << "localhost:4100" << "tvk://localhost:4100";
}

// A name is a page of the server shown; a host before it names another server.
void TestSearchResults::typedAddressesNameAPage()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    const QUrl current(QStringLiteral("tvk://127.0.0.1:4000/en/Other"));
    // Compared in encoded form so that the rows can show which characters are escaped, such as the
    // ">" of a talk page as "%3E".
    QCOMPARE(typedAddress(typed, current).toString(QUrl::FullyEncoded), address);
}

// Spaces become single underscores, outer spaces, quotes and the star are dropped, and ".." cannot
// climb above the language: "../../user/x" gives "en/user/x". "pageName" is the decoded name,
// "link" the address, where "?" must be "%3F" or it would start the query too early.
void TestSearchResults::nothingFoundOffersThePageOfTheTerms_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("link");
    QTest::newRow("words") << "en" << "Flying saucers" << "en/Flying_saucers" << "/en/Flying_saucers?action=edit";
    QTest::newRow("other language") << "fr" << "Soucoupes volantes" << "fr/Soucoupes_volantes"
                                    << "/fr/Soucoupes_volantes?action=edit";
    QTest::newRow("subpage") << "en" << "saucers/red" << "en/saucers/red" << "/en/saucers/red?action=edit";
    QTest::newRow("climbing out") << "en" << "../../user/x" << "en/user/x" << "/en/user/x?action=edit";
    QTest::newRow("question mark") << "en" << "why?" << "en/why?" << "/en/why%3F?action=edit";
    QTest::newRow("percent") << "en" << "100%" << "en/100%" << "/en/100%25?action=edit";
    QTest::newRow("phrase in quotes") << "en" << "\"belt asteroid\"" << "en/belt_asteroid"
                                      << "/en/belt_asteroid?action=edit";
    QTest::newRow("star and spaces") << "en" << "  belt   aster* " << "en/belt_aster" << "/en/belt_aster?action=edit";
}

void TestSearchResults::nothingFoundOffersThePageOfTheTerms()
{
    QFETCH(QString, language);
    QFETCH(QString, terms);
    QFETCH(QString, pageName);
    QFETCH(QString, link);
    // Set before show(), since the offer is rendered there and its link starts with this language.
    browser->newPageLanguage = language;
    const QUrl url = show(searchPageName(terms),
                          "==Search==\n" + PageNames::searchNothingFoundLine.toUtf8() + "\nTry other words.\n");
    QVERIFY(url.isValid());

    const QString shown = browser->viewer->toPlainText();
    const int nothing = shown.indexOf(PageNames::searchNothingFoundLine);
    const int offer = shown.indexOf("You can create the page " + pageName + ".");
    // indexOf() gives -1 for text that is not there. Requiring the offer to come after a line
    // found at 0 or later thus also proves that the offer exists.
    QVERIFY2(nothing >= 0 && offer > nothing, qPrintable(shown));
    QVERIFY(offer < shown.indexOf("Try other words."));
    QVERIFY2(linksIn(browser->viewer->document()).contains(link),
             qPrintable(linksIn(browser->viewer->document()).join(' ')));

    // The click is emitted by hand, with the link as the page holds it. It names no server, so the
    // host checked below has to come from the page shown.
    QSignalSpy asked(browser.get(), &BrowserWidget::askPage);
    Q_EMIT browser->viewer->anchorClicked(QUrl(link));
    QCOMPARE(asked.count(), 1);
    const QUrl target = asked.at(0).at(0).toUrl();
    QCOMPARE(target.host(), host);
    QCOMPARE(target.path(), QLatin1Char('/') + pageName);
    QCOMPARE(target.query(), QStringLiteral("action=edit"));
}

// Each row lacks one condition for an offer: the line itself, the line standing alone, a search
// page around it, or terms that leave a name once the spaces are gone.
void TestSearchResults::noOfferWithoutTheNothingFoundLine_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QByteArray>("text");
    const QByteArray nothing = PageNames::searchNothingFoundLine.toUtf8();
    QTest::newRow("results") << searchPageName("saucers") << QByteArray("* [[/en/Saucers]] saucers\n");
    QTest::newRow("line within another") << searchPageName("saucers") << "Not: " + nothing + "\n";
    QTest::newRow("not a search") << QStringLiteral("en/About_search") << nothing + "\n";
    QTest::newRow("no name in the terms") << searchPageName("  ") << nothing + "\n";
}

void TestSearchResults::noOfferWithoutTheNothingFoundLine()
{
    QFETCH(QString, pageName);
    QFETCH(QByteArray, text);
    QVERIFY(show(pageName, text).isValid());
    QVERIFY2(!browser->viewer->toPlainText().contains("You can create the page"),
             qPrintable(browser->viewer->toPlainText()));
}

void TestSearchResults::offlineCopyShowsTheBarUntilTheNextPage()
{
    QVERIFY(writeWholeFile((*store)->localPath("en/Kept", CreatePath), "Kept text.\n"));
    QVERIFY(writeWholeFile((*store)->localPath("en/Next", CreatePath), "Next text.\n"));
    auto *bar = browser->findChild<QLabel *>("offlineBar");
    QVERIFY(bar);
    // isHidden() is used because the browser is never shown: isVisible() would be false for the
    // bar whatever its own state.
    QVERIFY(bar->isHidden());
    const QDateTime since(QDate(2031, 5, 6), QTime(7, 8));
    browser->showOfflineCopy(QUrl("tvk://server/en/Kept"), since);
    QVERIFY(browser->viewer->toPlainText().contains("Kept text."));
    QVERIFY(!bar->isHidden());
    // The expected text is built with the default locale too, so the test does not depend on the
    // date format of the machine.
    QCOMPARE(bar->text(), "Offline copy from " + QLocale().toString(since, QLocale::ShortFormat)
                              + "; the server cannot be reached.");
    browser->downloadEnd(QUrl("tvk://server/en/Next"));
    QVERIFY(bar->isHidden());
    // The bar is raised again so that the connection error has something to take down; after the
    // download above it is already hidden.
    browser->showOfflineCopy(QUrl("tvk://server/en/Kept"), since);
    browser->connectionError(Message::connectionRefused, QUrl("tvk://server/en/Other"), false);
    QVERIFY(bar->isHidden());
}

// Creates a full application object, which widgets need. The include after it brings in the
// meta-object code that a Q_OBJECT class in a source file requires.
QTEST_MAIN(TestSearchResults)
#include "tst_searchresults.moc"
