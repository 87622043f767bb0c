/*
 * Turns addresses whose files are already in the local store into pages to read or text to edit.
 * downloadEnd(), showOfflineCopy() and connectionError() set currentUrl, pageExists and
 * pageFromTemplate, which the later rendering and editing steps read. pageContent() chooses by
 * address between history, diff and ordinary page; pageText() supplies wiki text, which
 * renderedPage() converts and frames for the viewer, while the editor gets it unconverted. Clicked
 * links go the other way, as askPage() requests resolved against currentUrl.
 */
#include "browser/browserwidget.h"

#include "audio/soundengine.h"
#include "browser/diffpage.h"
#include "browser/historypage.h"
#include "browser/languagenames.h"
#include "browser/pagekinds.h"
#include "browser/pageframe.h"
#include "browser/searchpages.h"
#include "level/level.h"
#include "level/levelreader.h"
#include "markup/metafields.h"
#include "markup/wikimarkup.h"
#include "net/connection.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextStream>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const QString tvkScheme = QStringLiteral("tvk");
const QString diffWithItem = QStringLiteral("diffWith");

// A file that cannot be opened reads as empty text, so callers treat a page absent from the store
// like an empty one.
QString readUtf8(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    return in.readAll();
}

// Addresses on the web leave the program exactly as they were written.
bool isWebLink(const QUrl &link)
{
    // QUrl keeps the scheme in lower case, so these exact comparisons also match an address
    // written with "HTTP:".
    const QString scheme = link.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl withUnderscores(const QUrl &link)
{
    return QUrl(spacesToUnderscores(link.toString()));
}

// The path with a first "trash/" component and the copy mark after it taken out, with a
// leading "/".
QString outsideTrash(const QString &path)
{
    const QString name = withoutLeadingSlash(path);
    const QString outside = withoutTrashPrefix(name);
    // When no prefix was removed the path goes back untouched, with or without its leading "/";
    // the "/" is added only to a shortened name.
    return outside == name ? path : QLatin1Char('/') + outside;
}

// The name that tells what a page is: an old revision is the kind of its page.
QString kindPathOf(const QString &path)
{
    // Cutting at the last ">" brings the file ending back to the end of the name, so that tests
    // such as endsWith(".wav") also work for old revisions.
    return isOldRevision(path) ? path.left(path.lastIndexOf(QLatin1Char('>'))) : path;
}

// Revision n of a page, or of the page an old revision belongs to.
QString oldRevisionPageName(const QString &path, int revision)
{
    const int old = path.indexOf(PageNames::oldSuffix);
    // A path that already holds the suffix is cut right after it, so its own number is replaced
    // rather than a second suffix added: revision 7 of a page, asked for revision 4, gives the
    // same name as the page itself asked for 4.
    const QString stem = old >= 0 ? path.left(old + PageNames::oldSuffix.size()) : path + PageNames::oldSuffix;
    return QDir::cleanPath(stem + QString::number(revision));
}

// The server images shown by a page text; built-in resources (":/...") are left out.
QStringList imageTargets(const QString &text)
{
    // The lookahead (?!:) drops targets that begin with a colon. The capture runs to the first
    // "]", and the part from the first "|" on is cut off below: "[[Image:/a.png|left]]" gives
    // "/a.png".
    static const QRegularExpression imageLink(QStringLiteral("\\[\\[Image:(?!:)([^]]*)\\]\\]"));
    QStringList targets;
    QRegularExpressionMatchIterator matches = imageLink.globalMatch(text);
    while (matches.hasNext())
        targets.append(matches.next().captured(1).section(QLatin1Char('|'), 0, 0));
    return targets;
}

// The images of a level's kinds, which the pictures of a level diff show.
QStringList kindImages(const QString &levelFile)
{
    Level level;
    QStringList images;
    // A level that cannot be read adds no images; the diff's other files are still listed.
    if (!LevelReader(levelFile).read(level))
        return images;
    for (const SpriteKind &kind : level.data.kinds)
        if (!kind.pixmapName.isEmpty() && !images.contains(QString::fromLatin1(kind.pixmapName)))
            images.append(QString::fromLatin1(kind.pixmapName));
    return images;
}

// The server as the user names it: its host, and its port when it is not the default one.
QString serverText(const QUrl &url)
{
    const QString host = url.host();
    // QUrl gives -1 when the address names no port, which counts as the default port here.
    const int port = url.port();
    if (port < 0 || port == Connection::defaultPort)
        return host;
    // QUrl::host() returns an IPv6 address without its brackets. They are put back before a port,
    // whose colon would otherwise look like part of the address: "::1" with a non-default port
    // 7000 becomes "[::1]:7000".
    const bool isIpv6 = host.contains(QLatin1Char(':'));
    return (isIpv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}

} // namespace

// The three child widgets belong to this widget through Qt's parent ownership, whereas the cache
// is held by reference and must outlive it. The leading "::" reaches the free functions, which the
// members of the same name hide.
BrowserWidget::BrowserWidget(LocalStore &pageCache, QWidget *parent)
    : QWidget(parent),
      offlineBar(new QLabel(this)),
      viewer(new QTextBrowser(this)),
      editor(new NoticeTextEdit(this)),
      metaFieldKeys(::metaFieldKeys()),
      metaFieldLabels(::metaFieldLabels()),
      cache(pageCache)
{
    setUpWidgets();
}

void BrowserWidget::setUpWidgets()
{
    offlineBar->setObjectName(QStringLiteral("offlineBar"));
    offlineBar->setFrameShape(QFrame::StyledPanel);
    offlineBar->setWordWrap(true);
    offlineBar->setMargin(4);
    // A label does not paint its Window colour by itself as a child widget; without this the
    // notice colour set below would not show.
    offlineBar->setAutoFillBackground(true);
    QPalette barPalette = offlineBar->palette();
    barPalette.setColor(QPalette::Window, QColor(NoticeTextEdit::noticeBackground()));
    offlineBar->setPalette(barPalette);
    offlineBar->hide();

    viewer->setObjectName(QStringLiteral("viewer"));
    viewer->setReadOnly(true);
    // Keeps the viewer from navigating by itself; anchorClicked is still emitted, and openLink()
    // decides what happens.
    viewer->setOpenLinks(false);
    viewer->setMinimumSize(700, 225);

    editor->setObjectName(QStringLiteral("editor"));
    editor->setReadOnly(false);
    QFont editorFont = editor->font();
    editorFont.setPointSize(11);
    editor->setFont(editorFont);
    editor->setMinimumSize(700, 225);
    editor->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(offlineBar);
    layout->addWidget(viewer);
    layout->addWidget(editor);

    // This also fires when showPlainText() fills the editor, so textChanged() does not by itself
    // mean that the user typed.
    connect(editor, &QTextEdit::textChanged, this, &BrowserWidget::textChanged);
    connect(viewer, &QTextBrowser::anchorClicked, this, &BrowserWidget::openLink);
    connect(viewer, &QTextBrowser::highlighted, this, &BrowserWidget::highlightLink);
}

// Example: base path "/en/Home" and link "../fr/Page" give the folder "/en/", then
// "/en/../fr/Page", which cleanPath() shortens to "/fr/Page". A link path that starts with "/"
// skips these steps and is taken as it is.
QUrl BrowserWidget::resolveLink(const QUrl &base, const QUrl &link)
{
    QString path = link.path();
    if (!path.startsWith(QLatin1Char('/'))) {
        QString folder = outsideTrash(base.path());
        const int lastSlash = folder.lastIndexOf(QLatin1Char('/'));
        if (lastSlash >= 0)
            folder.truncate(lastSlash + 1);
        path = QDir::cleanPath(folder + path);
    }
    // Below a host a path must start with "/", or the address is not valid.
    if (!base.host().isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));

    QUrl resolved = base;
    resolved.setPath(path);
    // Replaces base's query even when the link has none, so a "diffWith" of the current page does
    // not leak into the next one. The fully encoded form keeps an escaped "&" inside a value from
    // becoming a separator.
    resolved.setQuery(link.query(QUrl::FullyEncoded));
    return resolved;
}

void BrowserWidget::setLevelFiles(const QStringList &files)
{
    levelFiles = files;
}

QStringList BrowserWidget::pageResourceFiles(const QUrl &url) const
{
    const QString path = withoutLeadingSlash(url.path());
    // A log is shown from its own file alone, so its lines are not searched for images.
    if (path.endsWith(PageNames::logSuffix))
        return QStringList();

    QStringList files;
    const QUrlQuery query(url);
    bool isNumber = false;
    const int revision = query.queryItemValue(diffWithItem).toInt(&isNumber);
    // Without a numeric value there is no older revision to name, and the address is handled like
    // a plain page.
    if (query.hasQueryItem(diffWithItem) && isNumber) {
        files.append(oldRevisionPageName(path, revision));
        if (path.endsWith(QLatin1String(".tvk")))
            files.append(kindImages(cache.localPath(path, PathOnly)));
    }
    // The images are found by reading the page's local copy, so the page must be in the store
    // before this is called; otherwise none are listed.
    files.append(imageTargets(readUtf8(cache.localPath(path, PathOnly))));
    return files;
}

void BrowserWidget::loadLanguageNames(const QString &pageName)
{
    readLanguageNames(cache.localPath(pageName, PathOnly), languageNames);
}

QString BrowserWidget::creditsText() const
{
    // Sounds and images are gathered apart, so that sounds come first whatever the order of
    // levelFiles. Whatever isSoundPage() does not accept goes under images.
    QString sounds;
    QString images;
    QSet<QString> credited;
    for (const QString &entry : levelFiles) {
        // A file used twice is credited once; an empty name names no file.
        if (entry.isEmpty() || entry.endsWith(PageNames::metaSuffix) || credited.contains(entry))
            continue;
        credited.insert(entry);
        // The file name becomes a heading with the text of its meta page below; if that page
        // cannot be read, the heading stands alone.
        QString credit = QStringLiteral("===") + entry + QStringLiteral("===\n")
                         + readUtf8(cache.localPath(entry + PageNames::metaSuffix, PathOnly)) + QLatin1Char('\n');
        if (entry.endsWith(QLatin1String(".png")))
            credit += QStringLiteral("[[Image:/") + withoutLeadingSlash(entry) + QStringLiteral("]]\n");
        (isSoundPage(entry) ? sounds : images) += credit;
    }

    QString text = QStringLiteral("Credits of the file used in this level");
    if (!sounds.isEmpty())
        text += QStringLiteral("==Music and sounds==\n") + sounds;
    if (!images.isEmpty())
        text += QStringLiteral("==Images==\n") + images;
    return text;
}

QString BrowserWidget::extractLanguageLinks(QString &text) const
{
    // The leading "::" calls the free function; the plain name would find this member instead.
    return ::extractLanguageLinks(text, languageNames);
}

void BrowserWidget::wikiToHtml(QString &text, WrittenHtml writtenHtml) const
{
    ::wikiToHtml(text, metaFieldKeys, metaFieldLabels, cache, writtenHtml);
}

void BrowserWidget::framePage(QString &text, const QString &languages, bool isMessagePage) const
{
    ::framePage(text, languages, isMessagePage, currentUrl);
}

QString BrowserWidget::historyPage(const QString &localFile, const QString &path) const
{
    return ::historyPage(localFile, path, currentUrl);
}

QString BrowserWidget::diffPage(const QString &olderLocalFile, const QString &newerLocalFile) const
{
    return ::diffPage(olderLocalFile, newerLocalFile, currentUrl, metaFieldKeys, metaFieldLabels, cache);
}

void BrowserWidget::openLink(const QUrl &link)
{
    if (isWebLink(link)) {
        QDesktopServices::openUrl(link);
        return;
    }
    // A link with the tvk scheme is requested as it stands and one without a scheme is resolved
    // against the current page. Other schemes, such as "mailto:", request nothing.
    const QUrl page = withUnderscores(link);
    if (page.scheme() == tvkScheme)
        emit askPage(page);
    else if (page.scheme().isEmpty())
        emit askPage(resolveLink(currentUrl, page));
}

void BrowserWidget::highlightLink(const QUrl &link)
{
    // QTextBrowser reports an empty link when the mouse leaves one; passing the empty text on
    // clears the status message.
    if (link.toString().isEmpty() || isWebLink(link)) {
        emit statusMessage(link.toString());
        return;
    }
    const QUrl page = withUnderscores(link);
    emit statusMessage(page.scheme().isEmpty() ? resolveLink(currentUrl, page).toString() : page.toString());
}

void BrowserWidget::downloadEnd(const QUrl &url)
{
    offlineBar->hide();
    // The address and both flags must be set before setContent(), because rendering reads
    // currentUrl for the frame and pageFromTemplate for the notice.
    currentUrl = url;
    pageExists = true;
    pageFromTemplate = cache.isTemplateCopy(url.path());
    setContent(url, true);
}

void BrowserWidget::showOfflineCopy(const QUrl &url, const QDateTime &since)
{
    // Must come first: it hides the offline bar, which is filled and shown again afterwards.
    downloadEnd(url);
    offlineBar->setText(tr("Offline copy from %1; the server cannot be reached.")
                            .arg(QLocale().toString(since, QLocale::ShortFormat)));
    offlineBar->show();
}

void BrowserWidget::connectionError(Message::errors errorCode, const QUrl &url, bool isEditable)
{
    offlineBar->hide();
    currentUrl = url;
    // Makes startEditing() open an empty editor and stopEditing() return to an error page instead
    // of reading a file.
    pageExists = false;
    pageFromTemplate = false;
    QString text = errorText(errorCode, url, isEditable);
    wikiToHtml(text);
    framePage(text, QString(), true);
    showHtml(text);
}

QString BrowserWidget::errorText(Message::errors errorCode, const QUrl &url, bool isEditable) const
{
    switch (errorCode) {
    case Message::unknownError:
        return tr("Unknown network error.");
    case Message::hostNotFound:
        return tr("The host %1 was not found.").arg(serverText(url));
    case Message::connectionRefused:
        return tr("%1 refused the connection.").arg(serverText(url));
    case Message::connectionTimedOut:
        return tr("The connection timed out.");
    case Message::pageNotFound: {
        // Both values go into one arg() call, so a "%2" inside the page's path is not mistaken for
        // the second place marker.
        QString text = tr("The page %1 does not exist yet on %2.\n").arg(url.path(), serverText(url));
        if (isEditable)
            text += tr("You can create it by starting the edition.");
        return text;
    }
    // Other codes give an empty text, which leaves a message page with nothing but its frame.
    default:
        return QString();
    }
}

void BrowserWidget::startEditing()
{
    // A creation template counts as existing, so editing starts from its text; only a page that
    // failed to load starts empty.
    if (pageExists)
        setContent(currentUrl, false);
    else
        showPlainText(QString());
}

void BrowserWidget::stopEditing()
{
    // Renders the stored file again, not the editor's text, so unsaved changes do not appear in
    // the view.
    if (pageExists)
        setContent(currentUrl, true);
    else
        connectionError(Message::pageNotFound, currentUrl, true);
}

void BrowserWidget::startPreview()
{
    setContentPreview(currentUrl);
}

void BrowserWidget::setContentPreview(const QUrl &)
{
    // Renders the text as it stands in the editor, without touching a file. The address parameter
    // is ignored: renderedPage() works with currentUrl.
    const QString html = renderedPage(editor->toPlainText());
    // The preview above shows the notice already.
    editor->setNotice(QString());
    // Unlike showHtml(), this leaves the editor visible, so that writing can go on below the
    // preview.
    editor->show();
    viewer->show();
    viewer->setHtml(html);
}

void BrowserWidget::saveTemporaryFile()
{
    QFile file(cache.temporaryFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << editor->toPlainText();
    // Pushes the text still buffered in the stream into the file before it is closed.
    out.flush();
    file.close();
}

void BrowserWidget::setContent(const QUrl &url, bool htmlActive)
{
    const QString content = pageContent(url, htmlActive);
    if (!htmlActive) {
        showPlainText(content);
        return;
    }
    // Image names in the page are looked up in these folders, so they must be set before the HTML
    // is handed to the viewer.
    viewer->setSearchPaths(QStringList(cache.currentServerFolder()));
    showHtml(content);
}

QString BrowserWidget::pageContent(const QUrl &url, bool htmlActive)
{
    const QString path = url.path();
    const QString localFile = cache.localPath(path, PathOnly);
    // Histories and diffs are built as HTML directly and returned whatever htmlActive says; they
    // have no wiki text to edit.
    if (path.endsWith(PageNames::logSuffix))
        return historyPage(localFile, path);

    const QString diffWith = QUrlQuery(url).queryItemValue(diffWithItem);
    if (!diffWith.isEmpty()) {
        // With "diffWith=3" the left side is revision 3 of the page and the right side is the file
        // of the address itself, which may be an old revision too.
        const QString older = oldRevisionPageName(withoutLeadingSlash(path), diffWith.toInt());
        return diffPage(cache.localPath(older, PathOnly), localFile);
    }

    // The kind comes from the path without its revision mark, while localFile still names the
    // exact revision to read.
    const QString text = pageText(url, kindPathOf(path), localFile);
    return htmlActive ? renderedPage(text) : text;
}

// The first matching kind wins, so an image or sound address is never treated as credits or search
// results. The result is wiki text, or generated HTML, that still has to pass through
// renderedPage().
QString BrowserWidget::pageText(const QUrl &url, const QString &kindPath, const QString &localFile)
{
    // The link uses the full path of the address, so an old revision shows its own picture.
    if (isImagePage(kindPath))
        return QStringLiteral("[[Image:") + url.path() + QStringLiteral("]]\n");
    if (kindPath.endsWith(QLatin1String(".wav")))
        return soundPageText(localFile);
    if (QUrlQuery(url).queryItemValue(QStringLiteral("action")) == QLatin1String("credits"))
        return creditsText();
    if (isSearchPage(kindPath))
        return withCreationOffer(readUtf8(localFile), searchTerms(kindPath), newPageLanguage);
    return readUtf8(localFile);
}

QString BrowserWidget::soundPageText(const QString &localFile)
{
    // The engine is null until it has been set from outside; the page then shows its text without
    // playing.
    if (soundEngine) {
        // The list holds one file, which is why index 0 is played below. Enabling comes before
        // playing because it also ends a pause.
        soundEngine->loadWavFiles(QStringList(localFile));
        soundEngine->enableSound(true);
        soundEngine->playSound(0, 1);
    }
    return tr("Wav sound file") + QLatin1Char('\n');
}

QString BrowserWidget::renderedPage(QString text) const
{
    // Must run on the wiki text, before the conversion to HTML; the result is kept aside for the
    // frame.
    const QString languages = extractLanguageLinks(text);
    // The server writes its generated pages (search results, status) as HTML.
    const bool generated = isVirtualPage(withoutLeadingSlash(currentUrl.path()));
    wikiToHtml(text, generated ? WrittenHtml::Kept : WrittenHtml::Escaped);
    // Added after the conversion, which would escape its tags, and before framing, so that it lies
    // inside the frame.
    if (pageFromTemplate)
        text.prepend(templateNoticeHtml());
    framePage(text, languages, false);
    return text;
}

QString BrowserWidget::templateNoticeHtml() const
{
    // The translated text is escaped because it is placed in HTML. The "%" of "100%" is followed
    // by a quote, not a digit, so arg() leaves it alone.
    return QStringLiteral("<table width=\"100%\" cellpadding=\"6\" bgcolor=\"%1\"><tr><td>%2</td></tr></table>")
        .arg(NoticeTextEdit::noticeBackground(), templateNoticeText().toHtmlEscaped());
}

// Translated when shown, so that a translation installed after start-up applies.
QString BrowserWidget::templateNoticeText() const
{
    return tr("This page does not exist yet: this is the template for new pages. Saving it creates the page.");
}

void BrowserWidget::showHtml(const QString &html)
{
    editor->hide();
    viewer->show();
    viewer->setHtml(html);
}

void BrowserWidget::showPlainText(const QString &text)
{
    viewer->hide();
    // Set on every call, so that the notice of an earlier template does not stay above an ordinary
    // page.
    editor->setNotice(pageFromTemplate ? templateNoticeText() : QString());
    editor->show();
    // Replacing the whole text also clears the undo history, so undo cannot bring back the page
    // edited before.
    editor->setPlainText(text);
    editor->setFocus();
}
