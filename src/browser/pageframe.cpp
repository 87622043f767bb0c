/*
 * Builds the HTML around a page from nothing but its address, the language block and whether it is
 * a message. The path is first taken apart into the page, the page it belongs to and the article
 * behind both. From these come the tabs, the title and the choice of a licence line, gathered in
 * one head that the tab functions fill in turn, so their call order is the order of the tabs. The
 * frame's top ends inside an open table cell, the page text goes there, and the bottom closes it.
 */
#include "browser/pageframe.h"

#include "browser/relatedpages.h"
#include "store/pagenames.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString link(const QString &address, const QString &label)
{
    return QLatin1String("<a href=\"") + address + QLatin1String("\">") + label + QLatin1String("</a>");
}

const QString separator = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");

// The names a frame is derived from.
struct FramedPage
{
    // Each step takes off at most one suffix: "/en/Foo>talk>log" has the parent "en/Foo>talk" and
    // the article "en/Foo", while for "/en/Foo" both are "en/Foo". The members are initialised in
    // the order of their declaration, so path, parent and article must stay declared in this
    // order.
    explicit FramedPage(const QUrl &url)
        : url(url), path(url.path()), parent(basePageName(path)), article(basePageName(parent))
    {
    }

    QString address(const QString &pagePath) const { return pageAddress(url, pagePath); }
    bool pathEndsWith(const QString &suffix) const { return path.endsWith(suffix); }
    bool isCompanion(const QString &suffix) const
    {
        // The second test catches the history and the old revisions of the companion, whose own
        // path ends otherwise.
        return path.endsWith(suffix) || parent.endsWith(suffix);
    }
    // The page whose history a companion history tab shows: the companion itself, or
    // the companion an old revision or history belongs to.
    QString companionOf(const QString &suffix) const
    {
        // Both "/en/Foo>talk" and "/en/Foo>talk>log" give "en/Foo>talk", without a leading slash.
        return path.endsWith(suffix) ? withoutLeadingSlash(path) : parent;
    }

    QUrl url;
    QString path;
    QString parent;
    QString article;
};

// What the tab functions collect for the top and bottom of the frame. An empty title means that no
// heading row is written.
struct FrameHead
{
    QString tabs;
    QString title;
    bool footer = true;
};

// An extension of at most four characters after the article's last dot.
bool hasShortExtension(const QString &article)
{
    const int dot = article.lastIndexOf(QLatin1Char('.'));
    // The 5 counts the dot too: in "a.jpeg" the dot is at 1 and the size is 6, so it just passes.
    // The test for a dot is needed because -1 would pass for names of up to four characters.
    return dot >= 0 && dot >= article.size() - 5;
}

QString articleTitle(const QString &article)
{
    // Without a slash the search gives -1 and the whole name is taken; "en/Main_Page" becomes
    // "Main Page".
    QString title = article.mid(article.lastIndexOf(QLatin1Char('/')) + 1);
    return title.replace(QLatin1Char('_'), QLatin1Char(' '));
}

void addArticleTabs(const FramedPage &page, FrameHead &head)
{
    // The article comes without a leading slash but the path may have one, so both forms are
    // tried. Only on the article itself is the tab plain text and the title set here.
    if (page.path == page.article || page.path == QLatin1Char('/') + page.article) {
        head.tabs += QCoreApplication::translate("BrowserWidget", "Article");
        head.title = articleTitle(page.article);
    } else {
        head.tabs += link(page.address(QLatin1Char('/') + page.article), QCoreApplication::translate("BrowserWidget", "Article"));
    }
    head.tabs += separator;

    head.tabs += page.pathEndsWith(PageNames::talkSuffix)
                     ? QCoreApplication::translate("BrowserWidget", "Talk")
                     : link(page.address(QLatin1Char('/') + page.article + PageNames::talkSuffix), QCoreApplication::translate("BrowserWidget", "Talk"));
    head.tabs += separator;

    // Histories of the talk and meta pages end with the same suffix, so they are ruled out; on
    // them this tab has to stay a link to the article's history.
    const bool articleHistory = page.pathEndsWith(PageNames::logSuffix)
                                && !page.pathEndsWith(PageNames::talkSuffix + PageNames::logSuffix)
                                && !page.pathEndsWith(PageNames::metaSuffix + PageNames::logSuffix);
    head.tabs += articleHistory
                     ? QCoreApplication::translate("BrowserWidget", "Article history")
                     : link(page.address(QDir::cleanPath(page.article + PageNames::logSuffix)),
                            QCoreApplication::translate("BrowserWidget", "Article history"));
    head.tabs += separator;
}

void addTalkHistoryTab(const FramedPage &page, FrameHead &head)
{
    if (!page.isCompanion(PageNames::talkSuffix))
        return;
    const QString talkTitle = QCoreApplication::translate("BrowserWidget", "Talk about %1").arg(page.article);
    if (page.pathEndsWith(PageNames::talkSuffix))
        head.title = talkTitle;
    // On the history itself the tab is plain text and no title is set. On the talk page or an old
    // revision of it, the link is built from the talk page, not from the shown path.
    if (page.pathEndsWith(PageNames::logSuffix)) {
        head.tabs += QCoreApplication::translate("BrowserWidget", "Talk history");
    } else {
        const QString history = QDir::cleanPath(page.companionOf(PageNames::talkSuffix) + PageNames::logSuffix);
        head.tabs += link(page.address(history), QCoreApplication::translate("BrowserWidget", "Talk history"));
        head.title = talkTitle;
    }
    head.tabs += separator;
}

void addMetaTabs(const FramedPage &page, FrameHead &head)
{
    // The meta page itself shows the tab whatever the article's name; other pages show it only if
    // the name looks like a file's.
    if (page.pathEndsWith(PageNames::metaSuffix))
        head.tabs += QCoreApplication::translate("BrowserWidget", "Meta") + separator;
    else if (hasShortExtension(page.article))
        head.tabs += link(page.address(QLatin1Char('/') + page.article + PageNames::metaSuffix), QCoreApplication::translate("BrowserWidget", "Meta"))
                     + separator;

    if (!page.isCompanion(PageNames::metaSuffix))
        return;
    if (page.pathEndsWith(PageNames::metaSuffix))
        head.title = QCoreApplication::translate("BrowserWidget", "Meta information of file %1").arg(page.article);
    if (page.pathEndsWith(PageNames::logSuffix)) {
        head.tabs += QCoreApplication::translate("BrowserWidget", "Meta history");
    } else {
        const QString history = QDir::cleanPath(page.companionOf(PageNames::metaSuffix) + PageNames::logSuffix);
        head.tabs += link(page.address(history), QCoreApplication::translate("BrowserWidget", "Meta history"));
    }
    head.tabs += separator;
}

FrameHead frameHead(const FramedPage &page, bool isMessagePage)
{
    FrameHead head;
    head.footer = !isMessagePage;
    // Virtual pages and contribution lists have no article behind them, so they get neither tabs
    // nor the licence line.
    if (page.article.startsWith(PageNames::virtualPrefix) || page.pathEndsWith(PageNames::contribLogSuffix)) {
        head.footer = false;
    } else {
        addArticleTabs(page, head);
        addTalkHistoryTab(page, head);
        addMetaTabs(page, head);
        if (page.pathEndsWith(PageNames::logSuffix))
            head.footer = false;
    }
    // Looks at the last suffix only and tests its beginning, as the revision follows it. This
    // comes after the tabs because it must replace the title that an old talk revision was given
    // there.
    const int last = page.path.lastIndexOf(QLatin1Char('>'));
    if (last >= 0 && QStringView(page.path).mid(last).startsWith(PageNames::oldSuffix))
        head.title = QCoreApplication::translate("BrowserWidget", "Old revision of %1").arg(page.parent);
    return head;
}

QString leftColumn(const FramedPage &page)
{
    const QString lineBreak = QStringLiteral("<br/>");
    // The address is translated as well as the label, so a translation can lead to a home page of
    // its own.
    QString left = link(QCoreApplication::translate("BrowserWidget", "/en/Homepage"), QCoreApplication::translate("BrowserWidget", "Home page")) + lineBreak;
    left += link(page.address(QDir::cleanPath(PageNames::recentChangesLog)), QCoreApplication::translate("BrowserWidget", "Recent changes")) + lineBreak;
    left += link(page.address(PageNames::statusPage), QCoreApplication::translate("BrowserWidget", "Server status")) + lineBreak;
    left += link(page.address(PageNames::allPagesPage), QCoreApplication::translate("BrowserWidget", "All pages list")) + lineBreak;
    // Empty for a page that belongs to no user, which then gets no link to contributions.
    const QString user = userOfPage(page.path);
    if (!user.isEmpty())
        left += lineBreak
                + link(QLatin1Char('/') + PageNames::userPrefix + user + PageNames::contribLogSuffix,
                       QCoreApplication::translate("BrowserWidget", "User contributions"))
                + lineBreak;
    return left;
}

QString languageColumn(const QString &languages)
{
    if (languages.isEmpty())
        return languages;
    return QLatin1String("<hr width=\"90%\">") + QCoreApplication::translate("BrowserWidget", "Languages") + QLatin1String("<br/>") + languages;
}

// The left cell spans all rows of the table. The page text takes one and the licence part two,
// which makes 3; the tabs add a fourth and the title a fifth. A new row here or in frameBottom
// means new rowspan values. Every variant ends in an open cell for the page text.
QString frameTop(const QString &left, const QString &languages, const FrameHead &head)
{
    // One pass of arg(), so that a '%' followed by digits inside a filled-in text (an
    // encoded address, a page name) is never taken for a place marker.
    if (head.tabs.isEmpty())
        return QStringLiteral("<table><tr><td width=\"140\" bgcolor=\"#F3F8F4\" rowspan=\"3\">%1%2</td> <td>")
            .arg(left, languages);
    if (head.title.isEmpty())
        return QStringLiteral("<table><tr><td width=\"140\" bgcolor=\"#F3F8F4\" rowspan=\"4\">%1%2</td> "
                              "<td>%3<br/>&nbsp;</td></tr> <tr><td>")
            .arg(left, languages, head.tabs);
    return QStringLiteral("<table><tr><td width=\"140\" bgcolor=\"#F3F8F4\" rowspan=\"5\">%1%2</td> "
                          "<td>%3<br/>&nbsp;</td></tr> <tr><td><h1>%4</h1></td></tr> <tr><td><br/>")
        .arg(left, languages, head.tabs, head.title);
}

// Closes the cell and row that frameTop left open, so the two must be changed together.
QString frameBottom(bool footer)
{
    QString bottom = QStringLiteral("</td></tr>");
    if (footer)
        bottom += QStringLiteral("<tr><td>&nbsp;<br/>&nbsp;</td></tr><tr><td style=\"font-size:small; "
                                 "vertical-align:bottom\">")
                  + QCoreApplication::translate("BrowserWidget", "Text is available under CC BY-SA Licence.") + QStringLiteral("</td></tr>");
    return bottom + QStringLiteral("</table>");
}

} // namespace

QString pageAddress(const QUrl &currentUrl, const QString &path)
{
    // Starts from a copy to keep the scheme and server. The query has to go, or that of the shown
    // page would be carried into every link. The slash matters because QUrl treats an address with
    // a server and a path without one as invalid.
    QUrl address = currentUrl;
    address.setQuery(QString());
    // A path without its leading "/" is still the path on the same server.
    if (!address.authority().isEmpty() && !path.startsWith(QLatin1Char('/')))
        address.setPath(QLatin1Char('/') + path);
    else
        address.setPath(path);
    return address.toString();
}

void framePage(QString &text, const QString &languages, bool isMessagePage, const QUrl &currentUrl)
{
    const FramedPage page(currentUrl);
    const FrameHead head = frameHead(page, isMessagePage);
    // The new text is put together completely from the old one before it is assigned, so writing
    // to the same string is possible.
    text = QStringLiteral("<html><head></head><body><font size=4>")
           + frameTop(leftColumn(page), languageColumn(languages), head) + text + frameBottom(head.footer)
           + QStringLiteral("</font></body></html>");
}
