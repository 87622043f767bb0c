/*
 * Finds double-bracket links by index searches over a view of the text and replaces them by HTML
 * or their label, or cuts images out. Namespaced links come from the scanner, which pairs a cached
 * search for the first colon with one for the closing bracket; the plain and labelled passes run
 * cached searches of their own. Apart from the in-place image rule, a pass gathers unchanged
 * stretches and replacements in a second string, copied marking how much input is used up. The
 * text is assigned last, because the views read it until then.
 */
#include "markup/markuplinks.h"

#include "store/localstore.h"

namespace {

const QLatin1String openBrackets("[[");

bool closesAt(QStringView text, int position)
{
    return position + 1 < text.size() && text.at(position) == u']' && text.at(position + 1) == u']';
}

// A colon with fewer than two characters after it cannot be followed by "//", so it counts as a
// prefix colon.
bool webAddressColon(QStringView text, int colon)
{
    return colon + 2 < text.size() && text.at(colon + 1) == u'/' && text.at(colon + 2) == u'/';
}

void appendLink(QString &html, QStringView address, QStringView label, LinkForm form = LinkForm::Html)
{
    if (form == LinkForm::Label) {
        html += label;
        return;
    }
    html += QLatin1String("<a href=\"");
    html += address;
    html += QLatin1String("\">");
    html += label;
    html += QLatin1String("</a>");
}

// The text that escaped HTML stands for, so that a target is looked up as written.
QString htmlUnescaped(QStringView html)
{
    QString text = html.toString();
    if (!text.contains(u'&'))
        return text;
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // The ampersand comes last: "&amp;lt;" stands for a written "&lt;", and reading "&amp;" first
    // would turn it into "<".
    return text.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString imageHtml(QStringView linkText, const LocalStore &images)
{
    const int bar = linkText.indexOf(u'|');
    const QStringView target = bar < 0 ? linkText : linkText.left(bar);
    bool setApart = false;
    if (bar >= 0) {
        const QStringView second = linkText.mid(bar + 1);
        const int nextBar = second.indexOf(u'|');
        // Just the field right after the target counts: "/a.png|none|x" is set apart,
        // "/a.png|x|none" is not.
        setApart = (nextBar < 0 ? second : second.left(nextBar)) == QLatin1String("none");
    }
    QString source;
    const bool resource = target.startsWith(u':');
    // The lookup takes the target as written, so its result is escaped again for the attribute. A
    // target starting with ':' is used as it stands and gets no link around it.
    if (target.startsWith(u'/'))
        source = images.localPath(htmlUnescaped(target), PathOnly).toHtmlEscaped();
    else if (resource)
        source = target.toString();
    QString html = QLatin1String("<img src=\"") + source + QLatin1String("\">");
    if (!resource) {
        QString link;
        appendLink(link, target, html);
        html = link;
    }
    if (setApart)
        html = QLatin1String("<p>") + html + QLatin1String("</p>");
    return html;
}

bool isImageLink(QStringView text, const NamespacedLink &link)
{
    return link.prefix(text) == QLatin1String("Image");
}

// The rule as written: the image element replaces the link in the text itself and the
// search goes on one character after the link's start, inside the new element.
void replaceImagesInPlace(QString &text, int from, const LocalStore &images)
{
    while (true) {
        // Built anew each round, because the views and remembered positions no longer fit once the
        // text is changed below.
        NamespacedLinkScanner scanner(text);
        NamespacedLink link = scanner.next(from);
        while (link.isValid() && !isImageLink(text, link))
            link = scanner.next(link.start + 1);
        if (!link.isValid())
            return;
        text.replace(link.start, link.end() - link.start, imageHtml(link.rest(text), images));
        from = link.start + 1;
    }
}

} // namespace

int CharacterSearch::from(int position)
{
    // Nothing lies between askedFrom and found, so a question in that range has the same answer.
    // With ':' and ']' in "ab:cd]", asking from 0 finds 2; asking from 1 or 2 repeats it, and
    // asking from 3 scans on to 5. After a failed search every later position fails too.
    if (askedFrom >= 0 && position >= askedFrom && (found < 0 || position <= found))
        return found;
    askedFrom = position;
    found = -1;
    for (int i = position; i < text.size(); ++i) {
        if (text.at(i) == first || text.at(i) == second) {
            found = i;
            break;
        }
    }
    return found;
}

// The views must not outlive the text or see it change. The second search wants one character, so
// it is given ']' twice.
NamespacedLinkScanner::NamespacedLinkScanner(QStringView text)
    : text(text), colonOrBracket(text, u':', u']'), bracket(text, u']', u']')
{
}

NamespacedLink NamespacedLinkScanner::next(int from)
{
    for (int start = text.indexOf(openBrackets, from); start >= 0;
         start = text.indexOf(openBrackets, start + 1)) {
        const int colon = colonOrBracket.from(start + 2);
        if (colon < 0)
            return {};
        if (text.at(colon) != u':' || webAddressColon(text, colon))
            continue;
        const int close = bracket.from(colon + 1);
        if (close < 0)
            return {};
        // In "[[a:b]]" start is 0, colon 3 and close 5. A single ']' here ends this start's
        // chance, as the part after the colon cannot contain one.
        if (closesAt(text, close))
            return {start, colon, close};
    }
    return {};
}

void replaceImages(QString &text, const LocalStore &images)
{
    NamespacedLinkScanner scanner(text);
    const QStringView view(text);
    QString result;
    int copied = 0;
    for (NamespacedLink link = scanner.next(0); link.isValid();) {
        if (!isImageLink(view, link)) {
            link = scanner.next(link.start + 1);
            continue;
        }
        const QString html = imageHtml(link.rest(view), images);
        // The part after the colon may hold opening brackets: "[[Image:a[[b]]" gives "a[[b", which
        // lands in the link address.
        if (QStringView(html).mid(1).contains(openBrackets)) {
            // The search would go on inside the new element: do the rest as written.
            const int from = int(result.size()) + link.start - copied + 1;
            QString whole = result;
            whole += view.mid(copied, link.start - copied);
            whole += html;
            whole += view.mid(link.end());
            // from is the second character of the new element: its offset in whole is the length
            // of result plus the text not yet copied before the link.
            replaceImagesInPlace(whole, from, images);
            text = whole;
            return;
        }
        result += view.mid(copied, link.start - copied);
        result += html;
        copied = link.end();
        // The element ends with '>', so no link can start inside it or across its end.
        link = scanner.next(copied);
    }
    // The shortest link, "[[:]]", ends at 5, so zero means that nothing was replaced.
    if (copied == 0)
        return;
    result += view.mid(copied);
    text = result;
}

void removeImages(QString &text)
{
    NamespacedLinkScanner scanner(text);
    const QStringView view(text);
    QString result;
    int copied = 0;
    for (NamespacedLink link = scanner.next(0); link.isValid();) {
        if (!isImageLink(view, link)) {
            link = scanner.next(link.start + 1);
            continue;
        }
        // Nothing takes the link's place: "a[[Image:x]]b" becomes "ab".
        result += view.mid(copied, link.start - copied);
        copied = link.end();
        link = scanner.next(copied);
    }
    if (copied == 0)
        return;
    result += view.mid(copied);
    text = result;
}

void replacePlainLinks(QString &text, LinkForm form)
{
    const QStringView view(text);
    CharacterSearch barOrBracket(view, u'|', u']');
    QString result;
    int copied = 0;
    for (int start = text.indexOf(openBrackets); start >= 0;) {
        const int close = barOrBracket.from(start + 2);
        if (close < 0)
            break;
        // A '|' or a single ']' stops here, which leaves labelled links to replaceLabelledLinks.
        if (!closesAt(view, close)) {
            start = text.indexOf(openBrackets, start + 1);
            continue;
        }
        const QStringView target = view.mid(start + 2, close - start - 2);
        result += view.mid(copied, start - copied);
        appendLink(result, target, target, form);
        copied = close + 2;
        start = text.indexOf(openBrackets, copied);
    }
    if (copied == 0)
        return;
    result += view.mid(copied);
    text = result;
}

void replaceLabelledLinks(QString &text, LinkForm form)
{
    const QStringView view(text);
    CharacterSearch firstEnd(view, u'|', u']');
    // A search of its own, because it is asked from beyond the bar; sharing one would lose the
    // remembered answer as the questions alternate.
    CharacterSearch secondEnd(view, u'|', u']');
    QString result;
    int copied = 0;
    for (int start = text.indexOf(openBrackets); start >= 0;) {
        const int bar = firstEnd.from(start + 2);
        if (bar < 0)
            break;
        // In "[[a|b]]" bar is 3 and close 5. A second bar, as in "[[a|b|c]]", is found before the
        // brackets and leaves the link as it is.
        const int close = view.at(bar) == u'|' ? secondEnd.from(bar + 1) : -1;
        if (!(close >= 0 && closesAt(view, close))) {
            start = text.indexOf(openBrackets, start + 1);
            continue;
        }
        result += view.mid(copied, start - copied);
        appendLink(result, view.mid(start + 2, bar - start - 2), view.mid(bar + 1, close - bar - 1), form);
        copied = close + 2;
        start = text.indexOf(openBrackets, copied);
    }
    if (copied == 0)
        return;
    result += view.mid(copied);
    text = result;
}
