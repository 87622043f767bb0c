/*
 * Tests a page-browsing widget against pages written straight into a temporary local store, so no
 * server is involved. A test usually stores files with storePage, hands the widget an address
 * through downloadEnd or connectionError, and compares what the page view or the editor then holds
 * with text built by the same markup and framing functions the helpers call. The store, the link
 * receiver and the widget are made afresh for each test row and torn down in reverse dependency
 * order. Links leave the widget in two ways that the tests watch: its askPage signal, and the
 * desktop's URL handler, which is redirected to an object that records the calls.
 */
#include "../audio/wavefile.h"
#include "audio/audiobuffer.h"
#include "audio/soundengine.h"
#include "browser/browserwidget.h"
#include "browser/diffpage.h"
#include "browser/historypage.h"
#include "browser/pageframe.h"
#include "level/level.h"
#include "level/levelwriter.h"
#include "markup/metafields.h"
#include "markup/wikimarkup.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <vector>

using LanguageMap = QMap<QString, QString>;
using UrlList = QList<QUrl>;

namespace {

// The host in the URLs that address() builds. init() makes it the store's current server too, so
// files written by storePage are the ones the widget finds for those URLs. The message tests also
// expect this word in their sentences, as in "server refused the connection."
const QString host = QStringLiteral("server");
// Has no line end: the first "==" heading of the credits follows directly on the last word, and
// the expected strings are compared character by character.
const QString creditsStart = QStringLiteral("Credits of the file used in this level");
// The two colours must differ, since they tell the current picture from its old revision in a
// screenshot. PNG is lossless, so the pixels can be matched exactly.
const QColor currentPictureColour(20, 180, 40);
const QColor oldPictureColour(200, 30, 60);
const QSize pictureSize(60, 40);

// Encodes a picture of one flat colour in memory. With the default size it covers 60 * 40 = 2400
// pixels, the count that renderedPictureIsTheCachedFile expects on screen.
QByteArray pngBytes(const QColor &colour, const QSize &size = pictureSize)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A level file whose kinds show those images.
QByteArray levelWithKinds(const QList<QByteArray> &images)
{
    Level level;
    for (const QByteArray &image : images) {
        SpriteKind kind;
        kind.pixmapName = image;
        level.data.kinds.append(kind);
    }
    // LevelWriter is given a file name, so the level takes a detour through a temporary file. It
    // has to be read back before the function returns, because the file is deleted when this
    // object is destroyed. On failure the result is empty, which pageResourceFiles treats as
    // "store nothing".
    QTemporaryFile file;
    if (!file.open() || !LevelWriter(file.fileName()).write(level))
        return QByteArray();
    return readWholeFile(file.fileName());
}

// Builds the text of a revision list: a header line, a line "0", the name line, then one line for
// each entry. Entries of a single page start with the revision number, as in "0 1700000000 Ann
// first"; lists that span pages put the page name before it.
QByteArray revisionFile(const QString &nameLine, const QStringList &entries)
{
    QByteArray text = "[Tavik Revision File]\n0\n" + nameLine.toUtf8() + '\n';
    for (const QString &entry : entries)
        text += entry.toUtf8() + '\n';
    return text;
}

// HTML as a rich-text view gives it back once it was given html.
QString asShown(const QString &html)
{
    // A rich-text document rewrites the HTML it is given, so toHtml() never has to equal the
    // input. Passing the expected HTML through a second view gives both sides of a comparison the
    // same rewriting.
    QTextBrowser reference;
    reference.setHtml(html);
    return reference.toHtml();
}

// Walks the document's blocks and their fragments in reading order and collects the names of the
// pictures. For rendered pages the name is the path of the picture file, which shows exactly which
// cached file was chosen.
QStringList imageNames(const QTextDocument *document)
{
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isImageFormat())
                names.append(fragment.fragment().charFormat().toImageFormat().name());
    return names;
}

// The middle of the first text or picture carrying that link, in viewport coordinates.
QPoint anchorPoint(QTextBrowser *viewer, const QString &href)
{
    // The href must match exactly as it stands in the document, before it is resolved: "../Other
    // page", not the final address. The x coordinate is the mean of the cursor positions before
    // and after the fragment, which lies on the link as long as the fragment stays on one line.
    // Without a match the result is (-1, -1), a point outside the viewport.
    const QTextDocument *document = viewer->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.charFormat().anchorHref() != href)
                continue;
            // A cursor of its own, so that the view's cursor and selection stay as they are.
            QTextCursor cursor(viewer->document());
            cursor.setPosition(piece.position());
            const QRect start = viewer->cursorRect(cursor);
            cursor.setPosition(piece.position() + piece.length());
            return QPoint((start.left() + viewer->cursorRect(cursor).left()) / 2, start.center().y());
        }
    }
    return QPoint(-1, -1);
}

// Counts exact matches only, so smoothed or blended pixels do not count. The comparison yields a
// bool, which adds 0 or 1 to the sum.
int pixelsOfColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

// The page goes through QUrl parsing: "?" starts the query, and "%23" stands for a "#" in the
// path, where a bare "#" would start a fragment.
QUrl address(const QString &page)
{
    return QUrl(QStringLiteral("tvk://server/") + page);
}

} // namespace

// Takes the links that the page view hands to the desktop's web browser.
class WebBrowserStandIn : public QObject
{
    Q_OBJECT

public:
    // The received links in order of arrival. Tests compare the whole list, so a link opened twice
    // would show.
    UrlList opened;

public Q_SLOTS:
    // QDesktopServices calls this by the name given in init(), so it must stay an invokable slot,
    // and renaming it means changing those strings as well.
    void openUrl(const QUrl &url) { opened.append(url); }
};

// Qt Test runs the private slots in the order of declaration. A slot named with the suffix _data
// supplies the rows of the test before the suffix, and init() and cleanup() run around every
// single row, so no row sees the pages or the widget state of another.
class TestBrowserWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void constructionSetsUpBothViews();

    void resolveLink_data();
    void resolveLink();
    void openLinkAsksForPages_data();
    void openLinkAsksForPages();
    void openLinkHandsWebLinksToTheDesktop_data();
    void openLinkHandsWebLinksToTheDesktop();
    void openLinkIgnoresOtherSchemes_data();
    void openLinkIgnoresOtherSchemes();
    void highlightLinkShowsTheAddress_data();
    void highlightLinkShowsTheAddress();

    void pageKindsAreRendered_data();
    void pageKindsAreRendered();
    void textIsShownAsWritten_data();
    void textIsShownAsWritten();
    void pageKindsGoRawToTheEditor_data();
    void pageKindsGoRawToTheEditor();
    void imagePagesShowTheirFile_data();
    void imagePagesShowTheirFile();
    void soundPagesPlayTheirFileOnce_data();
    void soundPagesPlayTheirFileOnce();
    void soundPageWithoutEngineStillShows();
    void levelCreditsListSoundsBeforeImages();
    void creditsText_data();
    void creditsText();
    void historyPagesAreShownAsBuilt_data();
    void historyPagesAreShownAsBuilt();
    void diffPagesCompareTheRightFiles_data();
    void diffPagesCompareTheRightFiles();
    void messagePages_data();
    void messagePages();
    void messagePagesNameTheServerPort_data();
    void messagePagesNameTheServerPort();

    void pageResourceFiles_data();
    void pageResourceFiles();

    void editingAnExistingPageShowsItsRawText();
    void editingANewPageStartsEmpty();
    void stopEditing_data();
    void stopEditing();
    void typingInTheEditorIsReported();
    void previewShowsTheEditedTextAboveTheEditor();
    void saveTemporaryFileReplacesItsContent();
    void editorNoticeStandsAboveTheText();

    void loadLanguageNames_data();
    void loadLanguageNames();
    void languageBlockUsesTheLoadedNames();

    void renderedPictureIsTheCachedFile_data();
    void renderedPictureIsTheCachedFile();
    void clickedRelativeLinkAsksForTheResolvedAddress();
    void hoveredLinkShowsItsAddressUntilLeft();

private:
    // The first dereference goes through the unique_ptr, the second through TemporaryStore to its
    // LocalStore. Only valid between init() and cleanup().
    LocalStore &cache() { return **store; }
    QString storeFile(const QString &name);
    void storePage(const QString &name, const QByteArray &content);
    QString renderedPage(const QUrl &address, QString text, const LanguageMap &languageNames = LanguageMap());
    QString messagePage(const QUrl &address, QString text);
    void showBrowser();
    void storeSamplePages();

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<WebBrowserStandIn> webBrowser;
    // Stays empty except in the test that plays sounds. The widget gets only a raw pointer to it,
    // so it has to outlive the browser.
    std::unique_ptr<SoundEngine> soundEngine;
    std::unique_ptr<BrowserWidget> browser;
};

void TestBrowserWidget::init()
{
    // The order matters: the store must exist and have its current server before the widget is
    // built on it. A failed QVERIFY leaves init() early, and Qt Test then does not run the test
    // itself.
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    cache().setCurrentServer(host);
    webBrowser = std::make_unique<WebBrowserStandIn>();
    // From here on QDesktopServices::openUrl calls the recorder instead of starting a real web
    // browser. Handlers are kept per scheme, hence one registration for http and another for
    // https.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), webBrowser.get(), "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), webBrowser.get(), "openUrl");
    browser = std::make_unique<BrowserWidget>(cache());
}

void TestBrowserWidget::cleanup()
{
    // The browser goes first because it uses the store and may hold a raw pointer to the sound
    // engine. reset() on an empty pointer does nothing, so tests without an engine need no special
    // case.
    browser.reset();
    soundEngine.reset();
    // URL handlers are global to the process, so they are taken out before the object they call is
    // destroyed. The next init() registers a new one.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    webBrowser.reset();
    store.reset();
    home.reset();
}

QString TestBrowserWidget::storeFile(const QString &name)
{
    // CreatePath is passed because the path is about to be written to, and names such as
    // en/Some/Page lie in nested folders of a new store. Tests that only compare or read paths
    // call localPath without it.
    return cache().localPath(name, CreatePath);
}

void TestBrowserWidget::storePage(const QString &name, const QByteArray &content)
{
    // A failed QVERIFY2 returns from this helper only: the test is marked as failed, but its
    // caller goes on to the next statement.
    QVERIFY2(writeWholeFile(storeFile(name), content), qPrintable(name));
}

// What the page view must show for a page text: the language links taken out, the markup
// converted, then the frame of the page's address around it.
QString TestBrowserWidget::renderedPage(const QUrl &address, QString text, const LanguageMap &languageNames)
{
    // The text parameter is a copy that each step changes in place. The language links have to
    // come out before the markup conversion, since framePage wants them as a separate block and
    // the conversion should not meet them in the text.
    const QString languages = extractLanguageLinks(text, languageNames);
    wikiToHtml(text, metaFieldKeys(), metaFieldLabels(), cache());
    // The false marks an ordinary page, where messagePage passes true. Framing comes after the
    // conversion, so a title that contains a field key such as #AUTHOR is not replaced by its
    // label.
    framePage(text, languages, false, address);
    return text;
}

QString TestBrowserWidget::messagePage(const QUrl &address, QString text)
{
    // Messages go through the same markup conversion as pages, but have no language block. With
    // the flag set to true, the frame must not carry the "CC BY-SA" text, as messagePages checks
    // on the shown page.
    wikiToHtml(text, metaFieldKeys(), metaFieldLabels(), cache());
    framePage(text, QString(), true, address);
    return text;
}

void TestBrowserWidget::showBrowser()
{
    // Wider than the smallest layout, which is 700 for the views plus a margin of 5 on both sides.
    // Tests that measure geometry, grab pixels or send mouse events need the window exposed first.
    browser->resize(900, 800);
    browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
}

void TestBrowserWidget::storeSamplePages()
{
    // One page for each kind that pageKindsAreRendered_data lists. en/Missing and the
    // #AUTHOR_notes page are left out on purpose, because their rows expect an empty text. The
    // contents of photo.jpg need not be a picture, as those tests compare only the text and HTML
    // made from its name.
    storePage("en/My_page", "Intro\n[[fr:Ma_page]]\n==Title==\n[[Other page|other]] #AUTHOR: Ann");
    storePage("en/My_page>old1", "Older intro");
    storePage("en/pic.png", pngBytes(currentPictureColour));
    storePage("en/pic.png>old2", pngBytes(oldPictureColour));
    storePage("en/pic.png>talk", "Nice [[en/pic.png|picture]]");
    storePage("en/pic.png>meta", "#AUTHOR: Ann\n#LICENSE: CC0");
    storePage("en/photo.jpg", "not really a jpeg");
    storePage("en/level.tvk", "[Tavik File]\n0\n");
}

void TestBrowserWidget::constructionSetsUpBothViews()
{
    // The window is not shown in this test, so isVisible() would be false for both views.
    // isHidden() reports whether a view itself was hidden, which is the state that matters here.
    QVERIFY(!browser->viewer->isHidden());
    QVERIFY(browser->editor->isHidden());
    QVERIFY(browser->viewer->isReadOnly());
    // With openLinks on, QTextBrowser would load a clicked link itself. It has to be off so that
    // the widget can resolve the link and ask for the page.
    QVERIFY(!browser->viewer->openLinks());
    QVERIFY(!browser->editor->isReadOnly());
    // editorNoticeStandsAboveTheText relies on this width and on the margins of 5 below: its
    // narrow window is 700 + 2 * 5 = 710 wide.
    QCOMPARE(browser->viewer->minimumSize(), QSize(700, 225));
    QCOMPARE(browser->editor->minimumSize(), QSize(700, 225));
    QCOMPARE(browser->editor->font().pointSize(), 11);
    QCOMPARE(browser->layout()->spacing(), 5);
    QCOMPARE(browser->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
    // The offline bar, hidden until a page is read from the cache, stands above the page.
    QCOMPARE(browser->layout()->itemAt(0)->widget(), browser->offlineBar);
    QVERIFY(browser->offlineBar->isHidden());
    QCOMPARE(browser->layout()->itemAt(1)->widget(), browser->viewer);
    QCOMPARE(browser->layout()->itemAt(2)->widget(), browser->editor);
    QCOMPARE(browser->metaFieldKeys, QStringList({"#AUTHOR", "#LICENSE", "#SOURCELINK"}));
    QCOMPARE(browser->metaFieldLabels, QStringList({"Author", "License", "Source link"}));
    QVERIFY(!browser->pageExists);
    QVERIFY(!browser->soundEngine);
}

void TestBrowserWidget::resolveLink_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    // The last part of the base falls away, leaving /en/Some/; ".." then goes up to /en/, and the
    // result is /en/fr/Accueil.
    QTest::newRow("up a folder") << "tvk://server/en/Some/Page" << "../fr/Accueil" << "tvk://server/en/fr/Accueil";
    QTest::newRow("same folder") << "tvk://server/en/Some/Page" << "Other" << "tvk://server/en/Some/Other";
    QTest::newRow("absolute path unchanged") << "tvk://server/en/Some/Page" << "/en/Homepage"
                                             << "tvk://server/en/Homepage";
    // A page in the trash resolves its links as if it still stood in its old place:
    // trash/en/Some/Page counts as en/Some/Page. A copy number such as ">2/" after the folder is
    // dropped as well. Only a first folder named exactly "trash" gets this treatment, as the rows
    // for trashy/ and en/trash/ show.
    QTest::newRow("from the trash") << "tvk://server/trash/en/Some/Page" << "../fr/Accueil"
                                    << "tvk://server/en/fr/Accueil";
    QTest::newRow("trash page at the top") << "tvk://server/trash/Page" << "Other" << "tvk://server/Other";
    QTest::newRow("from a later copy in the trash") << "tvk://server/trash/>2/en/Some/Page" << "../fr/Accueil"
                                                    << "tvk://server/en/fr/Accueil";
    QTest::newRow("only the trash folder is special") << "tvk://server/trashy/en/Page" << "Other"
                                                      << "tvk://server/trashy/en/Other";
    QTest::newRow("trash deeper down is a folder") << "tvk://server/en/trash/Page" << "Other"
                                                   << "tvk://server/en/trash/Other";
    QTest::newRow("base query dropped") << "tvk://server/en/A?action=edit" << "B" << "tvk://server/en/B";
    QTest::newRow("link query kept") << "tvk://server/en/A?diffWith=1" << "/en/B>old2?diffWith=1"
                                     << "tvk://server/en/B>old2?diffWith=1";
    QTest::newRow("port and scheme kept") << "tvk://server:9000/en/A" << "B" << "tvk://server:9000/en/B";
    // The suffix >talk belongs to the last part of the path, so it disappears together with the
    // page name.
    QTest::newRow("companion page base") << "tvk://server/en/A>talk" << "B" << "tvk://server/en/B";
    QTest::newRow("top-level page") << "tvk://server/Page" << "en/B" << "tvk://server/en/B";
    QTest::newRow("server without a path") << "tvk://server" << "en/B" << "tvk://server/en/B";
    // Without a slash there is no folder to cut the base back to, and the link is simply put
    // behind it: "page" and "B" give "pageB".
    QTest::newRow("relative base without folder") << "page" << "B" << "pageB";
}

void TestBrowserWidget::resolveLink()
{
    QFETCH(QString, base);
    QFETCH(QString, link);
    QFETCH(QString, expected);
    // Called on the class, so the result depends on the two URLs alone and not on the page being
    // shown. An invalid result is ruled out first to make such a failure readable.
    const QUrl resolved = BrowserWidget::resolveLink(QUrl(base), QUrl(link));
    QVERIFY(resolved.isValid());
    QCOMPARE(resolved, QUrl(expected));
}

void TestBrowserWidget::openLinkAsksForPages_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("asked");
    QTest::newRow("relative") << "tvk://server/en/Some/Page" << "../fr/Accueil" << "tvk://server/en/fr/Accueil";
    QTest::newRow("absolute path") << "tvk://server/en/Some/Page" << "/en/Homepage" << "tvk://server/en/Homepage";
    QTest::newRow("relative from the trash") << "tvk://server/trash/en/Some/Page" << "../fr/Accueil"
                                             << "tvk://server/en/fr/Accueil";
    // Beyond resolving the link, openLink turns spaces into underscores for pages. This holds for
    // full tvk addresses too, but not for web links, whose spaces are kept.
    QTest::newRow("wiki link with a space") << "tvk://server/en/Homepage" << "My page" << "tvk://server/en/My_page";
    QTest::newRow("tvk link as it is") << "tvk://server/en/A" << "tvk://other/en/B?action=edit"
                                       << "tvk://other/en/B?action=edit";
    QTest::newRow("tvk link with a space") << "tvk://server/en/A" << "tvk://other/en/Big page"
                                           << "tvk://other/en/Big_page";
    QTest::newRow("history link") << "tvk://server/en/A>log" << "/en/A>old1?diffWith=0"
                                  << "tvk://server/en/A>old1?diffWith=0";
}

void TestBrowserWidget::openLinkAsksForPages()
{
    QFETCH(QString, current);
    QFETCH(QString, link);
    QFETCH(QString, asked);
    browser->currentUrl = QUrl(current);
    QSignalSpy askPage(browser.get(), &BrowserWidget::askPage);
    browser->openLink(QUrl(link));
    QCOMPARE(askPage.count(), 1);
    // Opening a link only emits the request. currentUrl keeps the old address, against which
    // further relative links are still resolved until the new page is delivered.
    QCOMPARE(askPage.at(0).at(0).toUrl(), QUrl(asked));
    QVERIFY(webBrowser->opened.isEmpty());
    QCOMPARE(browser->currentUrl, QUrl(current));
}

void TestBrowserWidget::openLinkHandsWebLinksToTheDesktop_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("http") << "http://example.com/page";
    QTest::newRow("http with a query") << "http://example.com/page?q=1";
    QTest::newRow("spaces stay in web addresses") << "http://example.com/a page";
    QTest::newRow("https") << "https://example.com/page";
}

void TestBrowserWidget::openLinkHandsWebLinksToTheDesktop()
{
    QFETCH(QString, link);
    // A page is loaded first so that there is something to lose: the view, its HTML and currentUrl
    // must all be the same after the web link has gone to the desktop.
    storePage("en/A", "Text with [[http://example.com/page]]");
    browser->downloadEnd(address("en/A"));
    const QString shown = browser->viewer->toHtml();
    QSignalSpy askPage(browser.get(), &BrowserWidget::askPage);

    browser->openLink(QUrl(link));
    QCOMPARE(webBrowser->opened, UrlList{QUrl(link)});
    QCOMPARE(askPage.count(), 0);
    QCOMPARE(browser->viewer->toHtml(), shown);
    QCOMPARE(browser->currentUrl, address("en/A"));
}

void TestBrowserWidget::openLinkIgnoresOtherSchemes_data()
{
    QTest::addColumn<QString>("link");
    // Only tvk, http and https links lead anywhere. For these schemes neither a page request nor a
    // desktop call may follow, and the widget stays silent.
    QTest::newRow("ftp") << "ftp://example.com/file";
    QTest::newRow("mailto") << "mailto:ann@example.com";
    QTest::newRow("file") << "file:///etc/hosts";
}

void TestBrowserWidget::openLinkIgnoresOtherSchemes()
{
    QFETCH(QString, link);
    browser->currentUrl = address("en/A");
    QSignalSpy askPage(browser.get(), &BrowserWidget::askPage);
    browser->openLink(QUrl(link));
    QCOMPARE(askPage.count(), 0);
    QVERIFY(webBrowser->opened.isEmpty());
}

void TestBrowserWidget::highlightLinkShowsTheAddress_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("shown");
    QTest::newRow("relative link resolved") << "../fr/Accueil" << "tvk://server/en/fr/Accueil";
    QTest::newRow("relative link with a space") << "My page" << "tvk://server/en/Some/My_page";
    QTest::newRow("absolute path") << "/en/Homepage" << "tvk://server/en/Homepage";
    QTest::newRow("tvk link") << "tvk://other/en/Big page" << "tvk://other/en/Big_page";
    QTest::newRow("web link unchanged") << "http://example.com/a page" << "http://example.com/a page";
    QTest::newRow("other scheme") << "mailto:ann@example.com" << "mailto:ann@example.com";
    // QTextBrowser reports an empty URL when the mouse leaves a link. It must not be resolved
    // against the current page, or the status line would show the folder's address instead of
    // being cleared.
    QTest::newRow("leaving a link clears") << "" << "";
}

void TestBrowserWidget::highlightLinkShowsTheAddress()
{
    QFETCH(QString, link);
    QFETCH(QString, shown);
    browser->currentUrl = address("en/Some/Page");
    QSignalSpy status(browser.get(), &BrowserWidget::statusMessage);
    browser->highlightLink(QUrl(link));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(), shown);
}

void TestBrowserWidget::pageKindsAreRendered_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    // The text column is the raw text behind a page, before any conversion. That lets
    // pageKindsGoRawToTheEditor use the same rows: one test expects this text rendered, the other
    // expects it unchanged.
    QTest::newRow("wiki page") << "en/My_page"
                               << "Intro\n[[fr:Ma_page]]\n==Title==\n[[Other page|other]] #AUTHOR: Ann";
    QTest::newRow("old revision of a wiki page") << "en/My_page>old1" << "Older intro";
    QTest::newRow("wiki page with an action") << "en/My_page?action=edit"
                                              << "Intro\n[[fr:Ma_page]]\n==Title==\n[[Other page|other]] #AUTHOR: Ann";
    QTest::newRow("page without local copy") << "en/Missing" << "";
    // "%23" decodes to "#", so the title contains #AUTHOR, one of the meta field keys, and must
    // still be shown as it is. The page has no stored file, which gives it an empty text rather
    // than an error.
    QTest::newRow("title shown as written") << "en/%23AUTHOR_notes" << "";
    QTest::newRow("image") << "en/pic.png" << "[[Image:/en/pic.png]]\n";
    QTest::newRow("old revision of an image") << "en/pic.png>old2" << "[[Image:/en/pic.png>old2]]\n";
    QTest::newRow("jpg image") << "en/photo.jpg" << "[[Image:/en/photo.jpg]]\n";
    // For a picture the action=credits query changes nothing, while the same query on a level file
    // replaces the level text with the credits.
    QTest::newRow("image before credits") << "en/pic.png?action=credits" << "[[Image:/en/pic.png]]\n";
    QTest::newRow("talk page of an image") << "en/pic.png>talk" << "Nice [[en/pic.png|picture]]";
    QTest::newRow("meta page of an image") << "en/pic.png>meta" << "#AUTHOR: Ann\n#LICENSE: CC0";
    QTest::newRow("level credits") << "en/level.tvk?action=credits" << creditsStart;
    QTest::newRow("level text") << "en/level.tvk" << "[Tavik File]\n0\n";
}

void TestBrowserWidget::pageKindsAreRendered()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    storeSamplePages();
    // Set directly, without a language file, so that the [[fr:...]] link of the sample page gets a
    // name. The same map goes to renderedPage below, as the two results must agree.
    browser->languageNames.insert("fr", "Français");
    const QUrl url = address(page);

    browser->downloadEnd(url);
    QCOMPARE(browser->currentUrl, url);
    QVERIFY(browser->pageExists);
    QVERIFY(!browser->viewer->isHidden());
    QVERIFY(browser->editor->isHidden());
    // Relative names in the page are looked up in the current server's folder only.
    QCOMPARE(browser->viewer->searchPaths(), QStringList(cache().currentServerFolder()));
    QCOMPARE(browser->viewer->toHtml(), asShown(renderedPage(url, text, browser->languageNames)));
}

void TestBrowserWidget::textIsShownAsWritten_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lone signs") << "en/Signs" << "& ampersand < less than > more than"
                                << "& ampersand < less than > more than";
    QTest::newRow("tags") << "en/Tags" << "<b>bold</b> and <i>not</i>" << "<b>bold</b> and <i>not</i>";
    QTest::newRow("character reference") << "en/Amp" << "a &amp; b &lt;" << "a &amp; b &lt;";
    QTest::newRow("beside markup") << "en/Mixed" << "==A < B==\n[[en/X|x & y]]" << "A < B\nx & y";
    // Pages under virtual/ already contain HTML, so the tags take effect and &#91; becomes "[". On
    // the other pages of this table the same characters are plain text and must appear as they
    // were typed.
    QTest::newRow("generated page keeps its HTML")
        << "virtual/search/x" << "* [[/en/A]] a <b>x</b> &#91;y&#93;" << "/en/A a x [y]";
}

// The text the reader sees is the one written, but for the markup.
void TestBrowserWidget::textIsShownAsWritten()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    storePage(page, text.toUtf8());
    // The check is on the plain text of the view, not its HTML, because this is what a reader sees
    // after escaping and markup have both been applied.
    browser->downloadEnd(address(page));
    const QString viewed = browser->viewer->toPlainText();
    QVERIFY2(viewed.contains(shown), qPrintable(viewed));
}

void TestBrowserWidget::pageKindsGoRawToTheEditor_data()
{
    pageKindsAreRendered_data();
}

void TestBrowserWidget::pageKindsGoRawToTheEditor()
{
    QFETCH(QString, page);
    QFETCH(QString, text);
    storeSamplePages();
    // setContent is called directly here, without the downloadEnd that would otherwise set the
    // current address.
    browser->currentUrl = address(page);

    // With false the text goes to the editor instead of the page view. Nothing is converted on
    // this way: language links and meta fields must arrive as they are stored, or saving the page
    // would lose them.
    browser->setContent(address(page), false);
    QVERIFY(browser->viewer->isHidden());
    QVERIFY(!browser->editor->isHidden());
    QCOMPARE(browser->editor->toPlainText(), text);
}

void TestBrowserWidget::imagePagesShowTheirFile_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("file");
    QTest::newRow("current") << "en/pic.png" << "en/pic.png";
    QTest::newRow("old revision") << "en/pic.png>old2" << "en/pic.png>old2";
}

void TestBrowserWidget::imagePagesShowTheirFile()
{
    QFETCH(QString, page);
    QFETCH(QString, file);
    storeSamplePages();
    browser->downloadEnd(address(page));
    // The markup names the picture by its server path, while the document has to hold the path of
    // the cached file. An old revision must lead to its own file and not to the current picture.
    QCOMPARE(imageNames(browser->viewer->document()), QStringList(cache().localPath(file)));
}

void TestBrowserWidget::soundPagesPlayTheirFileOnce_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("frames");
    // The three sound files differ in length, 3000, 2000 and 500 frames, so that the length alone
    // tells which of them was loaded.
    QTest::newRow("current") << "en/tune.wav" << 3000;
    QTest::newRow("old revision") << "en/tune.wav>old1" << 2000;
}

void TestBrowserWidget::soundPagesPlayTheirFileOnce()
{
    QFETCH(QString, page);
    QFETCH(int, frames);
    storePage("en/tune.wav", WaveFile::mono16(QList<int>(3000, 1000)));
    storePage("en/tune.wav>old1", WaveFile::mono16(QList<int>(2000, 1000)));
    storePage("en/other.wav", WaveFile::mono16(QList<int>(500, 1000)));
    soundEngine = std::make_unique<SoundEngine>();
    // Two buffers are loaded beforehand. A count of 1 after the page is opened then shows that the
    // page's sound replaced them instead of being added.
    soundEngine->loadWavFiles({cache().localPath("en/other.wav"), cache().localPath("en/other.wav")});
    browser->soundEngine = soundEngine.get();

    browser->downloadEnd(address(page));
    QCOMPARE(soundEngine->bufferCount(), 1);
    QVERIFY(soundEngine->buffer(0));
    // Mono 16-bit sound takes two bytes a frame: 3000 frames give 6000 bytes.
    QCOMPARE(soundEngine->buffer(0)->dataLength(), 2 * frames);
    QCOMPARE(soundEngine->audioMixer().volume(), 819);
    QCOMPARE(soundEngine->audioMixer().sourceCount(), 1);
    // Played once: when every frame has been mixed, nothing is left playing.
    std::vector<qint16> samples(2 * (frames + 100));
    // The buffer has room for two samples a frame and 100 frames to spare, 2 * 3100 = 6200 samples
    // for the longer sound. Mixing therefore runs past the end, and a looping sound would still
    // count as a source afterwards.
    soundEngine->audioMixer().fillSamples(samples.data(), int(samples.size()));
    QCOMPARE(soundEngine->audioMixer().sourceCount(), 0);

    QVERIFY(browser->viewer->toPlainText().contains("Wav sound file"));
    QCOMPARE(browser->viewer->toHtml(), asShown(renderedPage(address(page), "Wav sound file\n")));
}

void TestBrowserWidget::soundPageWithoutEngineStillShows()
{
    storePage("en/tune.wav", WaveFile::mono16(QList<int>(100, 1000)));
    // The widget's soundEngine pointer is null in this test. The page must be shown all the same,
    // without trying to play.
    browser->downloadEnd(address("en/tune.wav"));
    QVERIFY(browser->viewer->toPlainText().contains("Wav sound file"));
}

void TestBrowserWidget::levelCreditsListSoundsBeforeImages()
{
    Level level;
    SpriteKind ship;
    ship.pixmapName = "en/ship.png";
    level.data.kinds.append(ship);
    level.data.soundFiles.append("en/boom.wav");
    browser->setLevelFiles(level.neededFiles(true));
    // The level lists its images before its sounds, each followed by its >meta page. The credits
    // turn the order of the two groups round, so they cannot be written in a single pass over this
    // list.
    QCOMPARE(browser->levelFiles, QStringList({"en/ship.png", "en/ship.png>meta", "en/boom.wav", "en/boom.wav>meta"}));
    storePage("en/ship.png", pngBytes(currentPictureColour));
    storePage("en/ship.png>meta", "#AUTHOR: Ann\n#LICENSE: CC0");
    storePage("en/boom.wav>meta", "#AUTHOR: Bob");
    storePage("en/level.tvk", "[Tavik File]\n0\n");

    // Under each heading comes the text of the file's >meta page and a line end, then for a png
    // the picture link. The sound file itself is not stored: its credits need only the meta page.
    const QString expected = creditsStart
                             + "==Music and sounds==\n===en/boom.wav===\n#AUTHOR: Bob\n"
                               "==Images==\n===en/ship.png===\n#AUTHOR: Ann\n#LICENSE: CC0\n[[Image:/en/ship.png]]\n";
    QCOMPARE(browser->creditsText(), expected);

    const QUrl url = address("en/level.tvk?action=credits");
    browser->downloadEnd(url);
    QCOMPARE(browser->viewer->toHtml(), asShown(renderedPage(url, expected)));
    const QString shown = browser->viewer->toPlainText();
    const int sounds = shown.indexOf("Music and sounds");
    // This check anchors the chain below. Each position has to be greater than the one before it,
    // so a text that is missing, with index -1, fails there as well.
    QVERIFY(sounds >= 0);
    QVERIFY(sounds < shown.indexOf("en/boom.wav"));
    QVERIFY(shown.indexOf("en/boom.wav") < shown.indexOf("Author: Bob"));
    QVERIFY(shown.indexOf("Author: Bob") < shown.indexOf("Images"));
    QVERIFY(shown.indexOf("Images") < shown.indexOf("en/ship.png"));
    QVERIFY(shown.indexOf("en/ship.png") < shown.indexOf("License: CC0"));
    QCOMPARE(imageNames(browser->viewer->document()), QStringList(cache().localPath("en/ship.png")));
}

void TestBrowserWidget::creditsText_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("credits");
    QTest::newRow("no files") << QStringList() << creditsStart;
    // No meta pages are stored for this test, so an empty line stands where their text would be.
    // Theme.ogg is sorted under sounds although it comes second, and the jpg gets a heading but no
    // picture link.
    QTest::newRow("ogg is music, jpg has no picture")
        << QStringList({"en/bg.jpg", "en/theme.ogg"})
        << creditsStart + "==Music and sounds==\n===en/theme.ogg===\n\n==Images==\n===en/bg.jpg===\n\n";
    QTest::newRow("images only") << QStringList({"en/a.png", "en/b.png"})
                                 << creditsStart + "==Images==\n===en/a.png===\n\n[[Image:/en/a.png]]\n"
                                                   "===en/b.png===\n\n[[Image:/en/b.png]]\n";
    QTest::newRow("sounds only, in order") << QStringList({"en/b.wav", "en/a.wav"})
                                           << creditsStart + "==Music and sounds==\n===en/b.wav===\n\n===en/a.wav===\n\n";
    // Meta pages supply text for their file and get no heading of their own. Five names go in, and
    // a single entry for en/a.png comes out.
    QTest::newRow("meta pages, repeats and empty names skipped")
        << QStringList({"en/a.png", "en/a.png>meta", "", "en/a.png", "en/a.png>meta"})
        << creditsStart + "==Images==\n===en/a.png===\n\n[[Image:/en/a.png]]\n";
    // The heading keeps the name as given, but the picture link must not end up with two slashes.
    QTest::newRow("leading slash") << QStringList({"/en/a.png"})
                                   << creditsStart + "==Images==\n===/en/a.png===\n\n[[Image:/en/a.png]]\n";
}

void TestBrowserWidget::creditsText()
{
    QFETCH(QStringList, files);
    QFETCH(QString, credits);
    browser->setLevelFiles(files);
    QCOMPARE(browser->creditsText(), credits);
}

void TestBrowserWidget::historyPagesAreShownAsBuilt_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("revisions");
    // The name line and the shape of the entries vary with the kind of history. The recent changes
    // and the contributions cover several pages, so their entries name the page first, as in "en/A
    // 3 1700000000 Ann ...".
    QTest::newRow("page history") << "en/A>log"
                                  << revisionFile("en/A", {"0 1700000000 Ann first", "1 1700000100 Bob see [[en/B]]"});
    QTest::newRow("talk history") << "en/A>talk>log"
                                  << revisionFile("talk", {"0 1700000000 Ann see [[en/B]]"});
    QTest::newRow("recent changes") << "virtual/recent>log"
                                    << revisionFile("virtual/recent", {"en/A 0 1700000000 Ann see [[en/B]]"});
    QTest::newRow("contributions") << "user/Ann>contrib>log"
                                   << revisionFile("contrib", {"en/A 3 1700000000 Ann see [[en/B]]"});
}

void TestBrowserWidget::historyPagesAreShownAsBuilt()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, revisions);
    storePage(page, revisions);
    const QUrl url = address(page);

    browser->downloadEnd(url);
    // The expected HTML comes straight from historyPage, without wikiToHtml or framePage around
    // it. If the widget converted the result once more, the [[en/B]] in the comments would become
    // a link.
    QCOMPARE(browser->viewer->toHtml(), asShown(historyPage(cache().localPath(page), url.path(), url)));
    // Already HTML: the markup rules leave the comments alone.
    QVERIFY(browser->viewer->toPlainText().contains("see [[en/B]]"));
}

void TestBrowserWidget::diffPagesCompareTheRightFiles_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("olderFile");
    QTest::addColumn<QString>("newerFile");
    // The number in diffWith names the older side: the same page with ">old" and that number. The
    // newer side is the page exactly as addressed, so en/A>old3?diffWith=2 compares old2 with
    // old3. For a talk page the suffix goes after >talk.
    QTest::newRow("latest with an old revision") << "en/A?diffWith=1" << "en/A>old1" << "en/A";
    QTest::newRow("two old revisions") << "en/A>old3?diffWith=2" << "en/A>old2" << "en/A>old3";
    QTest::newRow("talk page") << "en/A>talk?diffWith=1" << "en/A>talk>old1" << "en/A>talk";
    QTest::newRow("old talk revisions") << "en/A>talk>old2?diffWith=1" << "en/A>talk>old1" << "en/A>talk>old2";
}

void TestBrowserWidget::diffPagesCompareTheRightFiles()
{
    QFETCH(QString, page);
    QFETCH(QString, olderFile);
    QFETCH(QString, newerFile);
    const QStringList files = {"en/A", "en/A>old1", "en/A>old2", "en/A>old3", "en/A>talk", "en/A>talk>old1",
                               "en/A>talk>old2"};
    // Each file carries its own name in its text. The closing " here." keeps the names apart:
    // without it, "Text of en/A" would also be found in the text of en/A>old1.
    for (const QString &file : files)
        storePage(file, "Text of " + file.toUtf8() + " here.");
    const QUrl url = address(page);

    browser->downloadEnd(url);
    QCOMPARE(browser->viewer->toHtml(),
             asShown(diffPage(cache().localPath(olderFile), cache().localPath(newerFile), url, metaFieldKeys(),
                              metaFieldLabels(), cache())));
    const QString shown = browser->viewer->toPlainText();
    // Checks all seven files, so a wrong revision that slips into the comparison is caught as well
    // as one that is missing.
    for (const QString &file : files)
        QCOMPARE(shown.contains("Text of " + file + " here."), file == olderFile || file == newerFile);
}

void TestBrowserWidget::messagePages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown") << int(Message::unknownError) << "en/A" << true << "Unknown network error.";
    QTest::newRow("host not found") << int(Message::hostNotFound) << "en/A" << false
                                    << "The host server was not found.";
    QTest::newRow("refused") << int(Message::connectionRefused) << "en/A" << false << "server refused the connection.";
    QTest::newRow("timed out") << int(Message::connectionTimedOut) << "en/A" << false << "The connection timed out.";
    // The second sentence depends on both the code and the editable flag. The other rows pass true
    // or false as well, but their message does not change with it.
    QTest::newRow("may be created") << int(Message::pageNotFound) << "en/New_page" << true
                                    << "The page /en/New_page does not exist yet on server.\n"
                                       "You can create it by starting the edition.";
    QTest::newRow("may not be created") << int(Message::pageNotFound) << "trash/en/Old" << false
                                        << "The page /trash/en/Old does not exist yet on server.\n";
    // No sentence belongs to this code, so the page consists of the frame alone.
    QTest::newRow("other socket error") << int(Message::otherSocketError) << "en/A" << true << "";
}

void TestBrowserWidget::messagePages()
{
    QFETCH(int, code);
    QFETCH(QString, page);
    QFETCH(bool, editable);
    QFETCH(QString, message);
    storePage("en/Before", "Before");
    // The error arrives while a loaded page is open in the editor. This way the checks below prove
    // that the widget goes back to the page view and forgets that a page existed.
    browser->downloadEnd(address("en/Before"));
    browser->startEditing();
    const QUrl url = address(page);

    browser->connectionError(Message::errors(code), url, editable);
    QCOMPARE(browser->currentUrl, url);
    QVERIFY(!browser->pageExists);
    QVERIFY(!browser->viewer->isHidden());
    QVERIFY(browser->editor->isHidden());
    QCOMPARE(browser->viewer->toHtml(), asShown(messagePage(url, message)));
    const QString shown = browser->viewer->toPlainText();
    // The HTML comparison is built with the same functions the widget may use, so each sentence is
    // also looked for in the visible text.
    for (const QString &sentence : message.split('\n', Qt::SkipEmptyParts))
        QVERIFY2(shown.contains(sentence), qPrintable(sentence));
    QCOMPARE(shown.contains("You can create it"), editable && code == Message::pageNotFound);
    QVERIFY(!shown.contains("CC BY-SA"));
}

void TestBrowserWidget::messagePagesNameTheServerPort_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused, other port") << int(Message::connectionRefused) << "tvk://localhost:8043/en/A"
                                         << "localhost:8043 refused the connection.";
    // 8042 is the default port and is left out, while 8043 in the row above is shown. An IPv6 host
    // keeps its brackets, which separate the address from the port: [::1]:9000.
    QTest::newRow("refused, default port") << int(Message::connectionRefused) << "tvk://localhost:8042/en/A"
                                           << "localhost refused the connection.";
    QTest::newRow("refused, IPv6 and port") << int(Message::connectionRefused) << "tvk://[::1]:9000/en/A"
                                            << "[::1]:9000 refused the connection.";
    QTest::newRow("host not found, other port") << int(Message::hostNotFound) << "tvk://nowhere.example:9000/en/A"
                                                << "The host nowhere.example:9000 was not found.";
    QTest::newRow("page not found, other port") << int(Message::pageNotFound) << "tvk://127.0.0.1:50000/en/New"
                                                << "The page /en/New does not exist yet on 127.0.0.1:50000.";
}

// The server on another port than the default one is named with its port.
void TestBrowserWidget::messagePagesNameTheServerPort()
{
    QFETCH(int, code);
    QFETCH(QString, address);
    QFETCH(QString, message);
    browser->connectionError(Message::errors(code), QUrl(address), false);
    QVERIFY2(browser->viewer->toPlainText().contains(message), qPrintable(browser->viewer->toPlainText()));
}

void TestBrowserWidget::pageResourceFiles_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("files");
    // A single colon marks a picture from the server, which has to be fetched. The double colon
    // marks one of the program's own resources, which is not listed.
    QTest::newRow("server images, not resources")
        << "en/A" << QByteArray("[[Image:/en/a.png|none]] and [[Image::/images/edit.png]]") << QStringList("/en/a.png");
    QTest::newRow("in order, repeats kept")
        << "en/A" << QByteArray("[[Image:/en/b.png]]\n[[Image:/en/a.png|x|y]] [[Image:/en/b.png]]")
        << QStringList({"/en/b.png", "/en/a.png", "/en/b.png"});
    QTest::newRow("relative target") << "en/A" << QByteArray("[[Image:pic.png]]") << QStringList("pic.png");
    QTest::newRow("other links are no images")
        << "en/A" << QByteArray("[[en/B]] [[fr:Accueil]] [[en/B|Image:x]] [[image:/en/x.png]]") << QStringList();
    QTest::newRow("missing page") << "en/Missing" << QByteArray() << QStringList();
    QTest::newRow("history") << "en/A>log" << QByteArray("[[Image:/en/a.png]]") << QStringList();
    // A comparison needs the older revision first, then the pictures named in the newer text. The
    // query is not part of the file name, so the text is stored as en/A, and diffWith=3 adds
    // en/A>old3.
    QTest::newRow("diff with the latest")
        << "en/A?diffWith=3" << QByteArray("[[Image:/en/c.png]]") << QStringList({"en/A>old3", "/en/c.png"});
    QTest::newRow("diff of an old revision") << "en/A>old5?diffWith=4" << QByteArray("x") << QStringList("en/A>old4");
    QTest::newRow("diff of a talk page") << "en/A>talk?diffWith=0" << QByteArray() << QStringList("en/A>talk>old0");
    QTest::newRow("diff of a picture") << "en/pic.png?diffWith=2" << pngBytes(Qt::red) << QStringList("en/pic.png>old2");
    // For a level the pictures come from its sprite kinds, and en/ship.png is listed once though
    // two kinds use it. Links in a wiki text, by contrast, keep their repeats. Opened as a plain
    // page, a level needs no further files, as the next row shows.
    QTest::newRow("diff of a level") << "en/L.tvk?diffWith=1"
                                     << levelWithKinds({"en/ship.png", "en/enemy.png", "en/ship.png"})
                                     << QStringList({"en/L.tvk>old1", "en/ship.png", "en/enemy.png"});
    QTest::newRow("level page") << "en/L.tvk" << levelWithKinds({"en/ship.png"}) << QStringList();
    QTest::newRow("diff revision not a number") << "en/A?diffWith=two" << QByteArray() << QStringList();
}

void TestBrowserWidget::pageResourceFiles()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, files);
    const QUrl url = address(page);
    // An empty text means that no file is stored at all, which is how the rows for a missing page
    // and for the talk page comparison work.
    if (!text.isEmpty())
        storePage(withoutLeadingSlash(url.path()), text);
    QCOMPARE(browser->pageResourceFiles(url), files);
}

void TestBrowserWidget::editingAnExistingPageShowsItsRawText()
{
    const QByteArray text = "Intro [[fr:Accueil]]\n==Title==\n[[Image:/en/pic.png]]";
    storePage("en/A", text);
    showBrowser();
    browser->activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus check below would
    // fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(browser.get()));
    browser->downloadEnd(address("en/A"));

    browser->startEditing();
    QVERIFY(browser->viewer->isHidden());
    QVERIFY(!browser->editor->isHidden());
    QCOMPARE(browser->editor->toPlainText(), QString::fromUtf8(text));
    // Focus changes can arrive through the event loop, hence a check that retries for a while.
    QTRY_VERIFY(browser->editor->hasFocus());
    QCOMPARE(browser->currentUrl, address("en/A"));
}

void TestBrowserWidget::editingANewPageStartsEmpty()
{
    storePage("en/A", "Old text");
    showBrowser();
    browser->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(browser.get()));
    browser->downloadEnd(address("en/A"));
    browser->startEditing();
    // Leaves text in the editor, so that the empty editor below shows that it was cleared and not
    // just never filled.
    QTest::keyClicks(browser->editor, "typed");

    // A copy cached before the page went away on the server is not where editing starts.
    storePage("en/New_page", "Stale cached text");
    // Marks the page as not existing. startEditing must go by this and not by the cached file,
    // which is still there.
    browser->connectionError(Message::pageNotFound, address("en/New_page"), true);
    browser->startEditing();
    QVERIFY(browser->viewer->isHidden());
    QVERIFY(!browser->editor->isHidden());
    QCOMPARE(browser->editor->toPlainText(), QString());
    QTRY_VERIFY(browser->editor->hasFocus());
}

void TestBrowserWidget::stopEditing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("existing page shows again") << true;
    QTest::newRow("new page shows it does not exist yet") << false;
}

void TestBrowserWidget::stopEditing()
{
    QFETCH(bool, exists);
    // Stored in both rows, so the outcome depends on pageExists and not on whether a cached file
    // can be found.
    storePage("en/A", "Stored [[en/B]]");
    const QUrl url = address("en/A");
    if (exists)
        browser->downloadEnd(url);
    else
        browser->connectionError(Message::pageNotFound, url, false);
    browser->startEditing();
    QTest::keyClicks(browser->editor, "unsaved");

    browser->stopEditing();
    QVERIFY(!browser->viewer->isHidden());
    QVERIFY(browser->editor->isHidden());
    QCOMPARE(browser->pageExists, exists);
    // The unsaved text is gone in both cases. For a new page the message invites the reader to
    // create it although connectionError was called with false: stopEditing shows the message in
    // its editable form.
    const QString expected =
        exists ? renderedPage(url, "Stored [[en/B]]")
               : messagePage(url, "The page /en/A does not exist yet on server.\nYou can create it by starting the edition.");
    QCOMPARE(browser->viewer->toHtml(), asShown(expected));
}

void TestBrowserWidget::typingInTheEditorIsReported()
{
    storePage("en/A", "Text");
    browser->downloadEnd(address("en/A"));
    browser->startEditing();
    // Created after startEditing, so that filling the editor with the stored text is not counted.
    QSignalSpy changed(browser.get(), &BrowserWidget::textChanged);
    QTest::keyClicks(browser->editor, "abc");
    // One signal for each typed character. The cursor starts at the beginning of the text, which
    // is why the result is "abcText".
    QCOMPARE(changed.count(), 3);
    QCOMPARE(browser->editor->toPlainText(), QString("abcText"));
}

void TestBrowserWidget::previewShowsTheEditedTextAboveTheEditor()
{
    storePage("en/A", "Stored");
    browser->languageNames.insert("de", "Deutsch");
    browser->downloadEnd(address("en/A"));
    browser->startEditing();
    const QString edited = "==Preview==\n[[de:Seite]]\nnew [[en/B|text]] #LICENSE: CC0";
    // Differs from the stored text, so the view can only match if the preview takes its text from
    // the editor.
    browser->editor->setPlainText(edited);

    browser->startPreview();
    QVERIFY(!browser->viewer->isHidden());
    QVERIFY(!browser->editor->isHidden());
    QCOMPARE(browser->editor->toPlainText(), edited);
    QCOMPARE(browser->viewer->toHtml(), asShown(renderedPage(address("en/A"), edited, browser->languageNames)));
    QVERIFY(browser->viewer->toPlainText().contains("Deutsch"));
    QCOMPARE(browser->currentUrl, address("en/A"));
    // A preview must not write anything back: the cached copy stays the last text received from
    // the server.
    QCOMPARE(readWholeFile(cache().localPath("en/A")), QByteArray("Stored"));
}

void TestBrowserWidget::saveTemporaryFileReplacesItsContent()
{
    storePage("en/A", "Stored");
    browser->downloadEnd(address("en/A"));
    browser->startEditing();
    // The accented letter and the check mark take more than one byte in UTF-8, so a save in
    // another encoding would show.
    const QString longText = QString::fromUtf8("Première ligne\nzweite Zeile ✓\n");
    browser->editor->setPlainText(longText);
    browser->saveTemporaryFile();
    QCOMPARE(readWholeFile(cache().temporaryFilePath()), longText.toUtf8());

    // Shorter than the first text, so anything left over from the earlier save would stand behind
    // it. The cached page itself must stay untouched by both saves.
    browser->editor->setPlainText("short");
    browser->saveTemporaryFile();
    QCOMPARE(readWholeFile(cache().temporaryFilePath()), QByteArray("short"));
    QCOMPARE(readWholeFile(cache().localPath("en/A")), QByteArray("Stored"));
}

void TestBrowserWidget::editorNoticeStandsAboveTheText()
{
    showBrowser();
    browser->startEditing();
    NoticeTextEdit *editor = browser->editor;
    editor->setPlainText(QString("line\n").repeated(200));
    // Taken before there is a notice, for the last check: removing the notice has to give its
    // space back.
    const int textTop = editor->viewport()->geometry().top();

    // At this width the notice needs fewer lines than at 710, which gives the later comparison of
    // heights its starting point.
    browser->resize(1800, 800);
    editor->setNotice("A notice long enough to take more than one line in a narrow editor: it says that the page "
                      "does not exist yet, and that saving it creates the page on its server.");
    QLabel *notice = editor->noticeLabel();
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(notice->height() > 0);
    // QRect::bottom() is the last row inside the rectangle, so the text area starts exactly one
    // below it, with neither a gap nor an overlap.
    QCOMPARE(editor->viewport()->geometry().top(), notice->geometry().bottom() + 1);
    QCOMPARE(notice->width(), editor->viewport()->width());
    QCOMPARE(editor->toPlainText(), QString("line\n").repeated(200));

    // Narrower, the notice wraps onto more lines and the text moves down with it.
    const int wideHeight = notice->height();
    // The narrowest the layout allows: a view of 700 and two margins of 5.
    browser->resize(710, 800);
    QTRY_VERIFY(notice->height() > wideHeight);
    QCOMPARE(editor->viewport()->geometry().top(), notice->geometry().bottom() + 1);

    editor->setNotice(QString());
    QVERIFY(notice->isHidden());
    QCOMPARE(editor->viewport()->geometry().top(), textTop);
}

void TestBrowserWidget::loadLanguageNames_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<LanguageMap>("names");
    const QByteArray header = "[Tavik Language File]\n";
    // The code ends at the first white space, and everything after it is the name, including the
    // separating space: "fr Français" gives " Français". A code without a name is dropped.
    QTest::newRow("entry without name skipped")
        << header + "0\nfr Français\nde\nes Español\n"
        << LanguageMap({{"fr", " Français"}, {"es", " Español"}});
    QTest::newRow("version 1 ignored") << header + "1\nfr Français\n" << LanguageMap();
    // The version is read as a number, and a text that is none counts as 0, the accepted version.
    // A 1 makes the whole file ignored.
    QTest::newRow("version not a number reads as 0") << header + "x\nfr Français\n"
                                                     << LanguageMap({{"fr", " Français"}});
    QTest::newRow("wrong header ignored") << QByteArray("[Tavik File]\n0\nfr Français\n") << LanguageMap();
    QTest::newRow("empty file") << QByteArray() << LanguageMap();
    QTest::newRow("header only") << header << LanguageMap();
    QTest::newRow("later entry replaces") << header + "0\nfr First\nfr Second\n" << LanguageMap({{"fr", " Second"}});
    // Blank lines and the indent before the code are skipped, but the tab after the code and the
    // trailing spaces stay in the name.
    QTest::newRow("blank lines and indents") << header + "0\n\n\n   it\tItaliano  \n" << LanguageMap({{"it", "\tItaliano  "}});
    QTest::newRow("last line without line end") << header + "0\npt Português" << LanguageMap({{"pt", " Português"}});
    QTest::newRow("carriage returns") << QByteArray("[Tavik Language File]\r\n0\r\nfr Français\r\n")
                                      << LanguageMap({{"fr", " Français"}});
}

void TestBrowserWidget::loadLanguageNames()
{
    QFETCH(QByteArray, file);
    QFETCH(LanguageMap, names);
    // Written under the same name that is loaded next, since loadLanguageNames looks the file up
    // in the store of the current server.
    storePage("lang/languageNames", file);
    browser->loadLanguageNames("lang/languageNames");
    QCOMPARE(browser->languageNames, names);
}

void TestBrowserWidget::languageBlockUsesTheLoadedNames()
{
    // Loading before the file has arrived must leave the map empty and do no harm; loading again
    // afterwards picks the names up.
    browser->loadLanguageNames("lang/languageNames");
    QVERIFY(browser->languageNames.isEmpty());
    storePage("lang/languageNames", "[Tavik Language File]\n0\nfr Français\n");
    browser->loadLanguageNames("lang/languageNames");
    // There is no name for xx in the file, so its link falls back to the bare code.
    storePage("en/Homepage", "Welcome[[fr:Accueil]][[xx:Page]]");

    browser->downloadEnd(address("en/Homepage"));
    const QString shown = browser->viewer->toPlainText();
    QVERIFY(shown.contains("Languages"));
    QVERIFY(shown.contains("Français"));
    QVERIFY(shown.contains("xx"));
    QVERIFY(!shown.contains("[[fr:"));
    QVERIFY(anchorPoint(browser->viewer, "/fr/Accueil") != QPoint(-1, -1));
}

void TestBrowserWidget::renderedPictureIsTheCachedFile_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QColor>("shownColour");
    QTest::addColumn<QColor>("otherColour");
    QTest::newRow("image link of a page") << "en/Gallery" << QByteArray("Look: [[Image:/en/pic.png|none]] here")
                                          << currentPictureColour << oldPictureColour;
    QTest::newRow("old revision of an image") << "en/pic.png>old2" << QByteArray() << oldPictureColour
                                              << currentPictureColour;
}

void TestBrowserWidget::renderedPictureIsTheCachedFile()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, text);
    QFETCH(QColor, shownColour);
    QFETCH(QColor, otherColour);
    storePage("en/pic.png", pngBytes(currentPictureColour));
    storePage("en/pic.png>old2", pngBytes(oldPictureColour));
    // The row for the old revision has no text, because its page is the picture itself. Storing an
    // empty text there would overwrite the picture written just above.
    if (!text.isEmpty())
        storePage(page, text);
    showBrowser();

    browser->downloadEnd(address(page));
    // The full 2400 pixels are found only if the picture is shown in its own size, entirely in
    // view and with nothing drawn over it. The check retries because painting and layout may take
    // a few turns of the event loop.
    QTRY_COMPARE(pixelsOfColour(browser->viewer->viewport()->grab().toImage(), shownColour),
                 pictureSize.width() * pictureSize.height());
    QCOMPARE(pixelsOfColour(browser->viewer->viewport()->grab().toImage(), otherColour), 0);
}

void TestBrowserWidget::clickedRelativeLinkAsksForTheResolvedAddress()
{
    storePage("en/Some/Page", "Go to [[../Other page]] or [[Image:/en/pic.png]]");
    storePage("en/pic.png", pngBytes(currentPictureColour));
    showBrowser();
    browser->downloadEnd(address("en/Some/Page"));
    QSignalSpy askPage(browser.get(), &BrowserWidget::askPage);

    const QPoint link = anchorPoint(browser->viewer, "../Other page");
    // Catches a link that was not found, whose point is (-1, -1), and one outside the visible
    // part, before a click is sent to nowhere.
    QVERIFY(browser->viewer->viewport()->rect().contains(link));
    QTest::mouseClick(browser->viewer->viewport(), Qt::LeftButton, Qt::NoModifier, link);
    QTRY_COMPARE(askPage.count(), 1);
    // From en/Some/Page the link goes up to en/, and the space becomes an underscore:
    // en/Other_page.
    QCOMPARE(askPage.at(0).at(0).toUrl(), address("en/Other_page"));

    // A picture is a link to its own page, so clicking it asks for that page. This works from the
    // same page as before because the first click left the current address alone.
    const QPoint picture = anchorPoint(browser->viewer, "/en/pic.png");
    QTest::mouseClick(browser->viewer->viewport(), Qt::LeftButton, Qt::NoModifier, picture);
    QTRY_COMPARE(askPage.count(), 2);
    QCOMPARE(askPage.at(1).at(0).toUrl(), address("en/pic.png"));
    QCOMPARE(browser->currentUrl, address("en/Some/Page"));
}

void TestBrowserWidget::hoveredLinkShowsItsAddressUntilLeft()
{
    // The blank lines add height below the link, so that the mouse can be moved well away from it.
    storePage("en/Some/Page", "Go to [[../Other page]]\n\n\n\nfar below");
    showBrowser();
    browser->downloadEnd(address("en/Some/Page"));
    QSignalSpy status(browser.get(), &BrowserWidget::statusMessage);

    QTest::mouseMove(browser->viewer->viewport(), anchorPoint(browser->viewer, "../Other page"));
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(), address("en/Other_page").toString());

    // A point just inside the lower right corner, where the page has no link. Moving there must
    // send exactly one more message, the empty one that clears the address.
    QTest::mouseMove(browser->viewer->viewport(), browser->viewer->viewport()->rect().bottomRight() - QPoint(5, 5));
    QTRY_COMPARE(status.count(), 2);
    QCOMPARE(status.at(1).at(0).toString(), QString());
}

// Widgets need a QApplication, which this main function creates. The moc file is included below
// because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestBrowserWidget)
#include "tst_browserwidget.moc"
