/*
 * Builds the HTML of a two-revision comparison in three stages. diffPage first works out the page
 * name and the two revision numbers from currentUrl, then fills one string for the left column and
 * one for the right by the kind of page, and last sets both into a table and frames it. Levels go
 * through readLevel and compareLevels, which also return a block for below the table; pictures go
 * through wiki markup and other text through diffTexts. The helpers return strings and keep no
 * state between calls, so the order of steps inside diffPage and compareLevels is what matters.
 */
#include "browser/diffpage.h"

#include "browser/leveldiffpicture.h"
#include "browser/levelcomparison.h"
#include "browser/pageframe.h"
#include "browser/relatedpages.h"
#include "diff/revisiondiff.h"
#include "level/level.h"
#include "level/levelreader.h"
#include "markup/wikimarkup.h"
#include "store/pagenames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QUrlQuery>

namespace {

// A file that cannot be opened reads as empty text, so the diff still runs, with nothing on that
// side.
QString readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString revisionTitle(const QString &address, int revision, const QString &name)
{
    // The three values go in by one arg() call, which does not scan inserted text again; with
    // chained calls a percent sign and digit in the address could be taken for a place marker.
    return QCoreApplication::translate("BrowserWidget", "<a href=\"%1\">Revision %2</a> of %3")
        .arg(address, QString::number(revision), name);
}

QString cell(const QString &content)
{
    // Joined with + and not arg(), so page text that holds "%1" comes through unchanged.
    return QStringLiteral("<td width=\"50%\">") + content + QStringLiteral("</td>");
}

QString translated(const char *text)
{
    return QCoreApplication::translate("BrowserWidget", text);
}

// A level is compared as pictures unless its text diff is asked for.
bool comparesAsLevel(const QString &name, const QUrl &currentUrl)
{
    // The ending is matched case-sensitively, and a diffAs value other than exactly "text" still
    // gives the pictures.
    return name.endsWith(QLatin1String(".tvk"))
           && QUrlQuery(currentUrl).queryItemValue(QStringLiteral("diffAs")) != QLatin1String("text");
}

QString textDiffLink(const QUrl &currentUrl)
{
    // Starting from the current query keeps diffWith: "?diffWith=3" becomes
    // "?diffWith=3&diffAs=text", so the link compares the same two revisions.
    QUrlQuery query(currentUrl);
    query.addQueryItem(QStringLiteral("diffAs"), QStringLiteral("text"));
    return QStringLiteral("<a href=\"%1?%2\">%3</a>")
        .arg(currentUrl.path(), query.toString(QUrl::FullyEncoded), translated("Text diff of the level file"));
}

// The picture inside the page itself, so that it needs no file of its own.
QString imageTag(const QImage &image)
{
    QByteArray png;
    // QBuffer writes straight into png, so the bytes can be read below without closing it first.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1(png.toBase64()));
}

QString place(const SpriteParameter &sprite)
{
    return QStringLiteral("(%1, %2)").arg(sprite.x).arg(sprite.y);
}

QString spriteText(const SpriteParameter &sprite)
{
    return translated("kind %1 at %2").arg(QString::number(sprite.shapeIndex), place(sprite));
}

QString spriteList(const QList<SpriteParameter> &sprites)
{
    // An empty list gives an empty string, which legendEntry relies on to drop its line.
    QStringList texts;
    for (const SpriteParameter &sprite : sprites)
        texts.append(spriteText(sprite));
    return texts.join(QStringLiteral("; "));
}

QString movedList(const QList<LevelComparison::Move> &moves)
{
    QStringList texts;
    // The kind is taken from the newer sprite alone, the two positions from both: "kind 5 from (1,
    // 2) to (3, 2)".
    for (const LevelComparison::Move &move : moves)
        texts.append(translated("kind %1 from %2 to %3")
                         .arg(QString::number(move.newer.shapeIndex), place(move.older), place(move.newer)));
    return texts.join(QStringLiteral("; "));
}

QString legendEntry(const QColor &colour, const char *label, const QString &sprites)
{
    // Without this a label would stand there with no sprites after it.
    if (sprites.isEmpty())
        return QString();
    return QStringLiteral("<font color=\"%1\"><b>%2</b></font> %3<br />")
        .arg(colour.name(), translated(label), sprites);
}

QString legend(const LevelComparison &comparison)
{
    // The colours are read from LevelDiffPicture, so a change made there reaches the legend as
    // well.
    return legendEntry(LevelDiffPicture::addedColour, "Added sprites:", spriteList(comparison.added()))
           + legendEntry(LevelDiffPicture::removedColour, "Removed sprites:", spriteList(comparison.removed()))
           + legendEntry(LevelDiffPicture::movedColour, "Moved sprites:", movedList(comparison.moved()));
}

QString changeTable(const LevelComparison &comparison, const QString &olderTitle, const QString &newerTitle)
{
    if (comparison.changes().isEmpty())
        return translated("No parameter changed.");
    QString table = QStringLiteral("<table border=\"1\" cellpadding=\"2\"><tr><th>%1</th><th>%2</th>"
                                   "<th>%3</th><th>%4</th></tr>")
                        .arg(translated("Record"), translated("Parameter"), olderTitle, newerTitle);
    // Names and values are escaped because a "<" in them would otherwise be read as markup; the
    // column titles go in as they are, so callers must pass them ready for HTML.
    for (const LevelComparison::ParameterChange &change : comparison.changes())
        table += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                     .arg(change.record.toHtmlEscaped(), change.parameter.toHtmlEscaped(),
                          QString::fromUtf8(change.olderValue).toHtmlEscaped(),
                          QString::fromUtf8(change.newerValue).toHtmlEscaped());
    return table + QStringLiteral("</table>");
}

Level readLevel(const QString &localFile, const LocalStore &images)
{
    Level level;
    LevelReader(localFile).read(level);
    level.setPageFiles(&images);
    return level;
}

// Puts the pictures of the two levels into older and newer; returns what the page shows
// below them.
QString compareLevels(const QString &olderLocalFile, const QString &newerLocalFile, const LocalStore &images,
                      QString &older, QString &newer, const QString &olderHeading, const QString &newerHeading)
{
    const Level olderLevel = readLevel(olderLocalFile, images);
    const Level newerLevel = readLevel(newerLocalFile, images);
    // One comparison feeds the pictures, the legend and the table, so the three describe the same
    // changes. The older level goes first here and in the pictures.
    const LevelComparison comparison(olderLevel, newerLevel);
    const LevelDiffPicture pictures(olderLevel, newerLevel, comparison);
    older = imageTag(pictures.olderPicture());
    newer = imageTag(pictures.newerPicture());
    return QStringLiteral("<p>") + legend(comparison) + QStringLiteral("</p><p>")
           + changeTable(comparison, olderHeading, newerHeading) + QStringLiteral("</p>");
}

} // namespace

QString diffPage(const QString &olderLocalFile, const QString &newerLocalFile, const QUrl &currentUrl,
                 const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                 const LocalStore &images)
{
    const QString path = currentUrl.path();
    // A missing or non-numeric diffWith becomes 0.
    const int olderRevision = QUrlQuery(currentUrl).queryItemValue(QStringLiteral("diffWith")).toInt();
    // The kind of page is told by how name ends, so an old revision's address must first be cut
    // back to its page; its revision suffix would hide the ".tvk" or ".png".
    const QString name = isOldRevision(path) ? basePageName(path) : withoutLeadingSlash(path);
    const QString olderLink = oldRevisionLink(name, olderRevision);
    const int newerRevision = revisionOfPage(path);

    QString older;
    QString newer;
    QString below;
    // A level whose text diff is asked for fails this test and the picture test, and so ends in
    // the text branch.
    if (comparesAsLevel(name, currentUrl)) {
        const QString olderHeading = translated("Revision %1").arg(olderRevision);
        const QString newerHeading = newerRevision == -1 ? translated("Latest revision")
                                                         : translated("Revision %1").arg(newerRevision);
        below = compareLevels(olderLocalFile, newerLocalFile, images, older, newer, olderHeading, newerHeading)
                + QStringLiteral("<p>") + textDiffLink(currentUrl) + QStringLiteral("</p>");
    } else if (name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".jpg"))) {
        older = QStringLiteral("[[Image:") + olderLink + QStringLiteral("]]\n");
        // path still carries its revision, so comparing revision 5 with 4 shows picture 5 and not
        // the latest one.
        newer = QStringLiteral("[[Image:") + path + QStringLiteral("]]\n");
        wikiToHtml(older, metaFieldKeys, metaFieldLabels, images);
        wikiToHtml(newer, metaFieldKeys, metaFieldLabels, images);
    } else {
        older = readUtf8(olderLocalFile);
        newer = readUtf8(newerLocalFile);
        // Both strings are changed in place, so the two files must be read before this call.
        diffTexts(older, newer);
    }

    const QString olderTitle = revisionTitle(olderLink, olderRevision, name);
    // A newer revision of -1 means the address names none, and the title then links to the page
    // itself.
    const QString newerTitle =
        newerRevision == -1
            ? QCoreApplication::translate("BrowserWidget", "<a href=\"%1\">Latest Revision</a> of %2")
                  .arg(QLatin1Char('/') + name, name)
            : revisionTitle(oldRevisionLink(name, newerRevision), newerRevision, name);
    // The link goes to the page's own address even when an old revision is on the right: comparing
    // 5 with 4 gives "?revert=4" on the page.
    const QString revert =
        QCoreApplication::translate("BrowserWidget", "<a href=\"%1?revert=%2\">Revert to this revision</a>")
            .arg(QLatin1Char('/') + name, QString::number(olderRevision));

    QString page = QStringLiteral("<table><tr>");
    page += cell(QStringLiteral("<b>") + olderTitle + QStringLiteral("</b><br />"));
    page += cell(QStringLiteral("<b>") + newerTitle + QStringLiteral("</b><br />"));
    page += QStringLiteral("</tr><tr>");
    page += cell(revert + QStringLiteral("<br />"));
    // An empty cell keeps the row at two columns, as the revert link belongs to the left side
    // only.
    page += cell(QStringLiteral(" <br />"));
    page += QStringLiteral("</tr><tr>");
    page += cell(older);
    page += cell(newer);
    page += QStringLiteral("</tr></table>");
    page += below;
    // Framing comes last because it works on the finished page in place; what is added after it
    // would fall outside the frame.
    framePage(page, QString(), false, currentUrl);
    return page;
}
