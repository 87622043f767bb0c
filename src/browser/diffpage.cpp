#include "browser/diffpage.h"

#include "browser/pageframe.h"
#include "browser/relatedpages.h"
#include "diff/revisiondiff.h"
#include "markup/wikimarkup.h"
#include "store/pagenames.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrlQuery>

namespace {

QString readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString revisionTitle(const QString &address, int revision, const QString &name)
{
    return QCoreApplication::translate("BrowserWidget", "<a href=\"%1\">Revision %2</a> of %3")
        .arg(address, QString::number(revision), name);
}

QString cell(const QString &content)
{
    return QStringLiteral("<td width=\"50%\">") + content + QStringLiteral("</td>");
}

} // namespace

QString diffPage(const QString &olderLocalFile, const QString &newerLocalFile, const QUrl &currentUrl,
                 const QStringList &metaFieldKeys, const QStringList &metaFieldLabels,
                 const LocalStore &images)
{
    const QString path = currentUrl.path();
    const int olderRevision = QUrlQuery(currentUrl).queryItemValue(QStringLiteral("diffWith")).toInt();
    const QString name = isOldRevision(path) ? basePageName(path) : withoutLeadingSlash(path);
    const QString olderLink = oldRevisionLink(name, olderRevision);

    QString older;
    QString newer;
    if (name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".jpg"))) {
        older = QStringLiteral("[[Image:") + olderLink + QStringLiteral("]]\n");
        newer = QStringLiteral("[[Image:") + path + QStringLiteral("]]\n");
        wikiToHtml(older, metaFieldKeys, metaFieldLabels, images);
        wikiToHtml(newer, metaFieldKeys, metaFieldLabels, images);
    } else {
        older = readUtf8(olderLocalFile);
        newer = readUtf8(newerLocalFile);
        diffTexts(older, newer);
    }

    const QString olderTitle = revisionTitle(olderLink, olderRevision, name);
    const int newerRevision = revisionOfPage(path);
    const QString newerTitle =
        newerRevision == -1
            ? QCoreApplication::translate("BrowserWidget", "<a href=\"%1\">Latest Revision</a> of %2")
                  .arg(QLatin1Char('/') + name, name)
            : revisionTitle(oldRevisionLink(name, newerRevision), newerRevision, name);
    const QString revert =
        QCoreApplication::translate("BrowserWidget", "<a href=\"%1?revert=%2\">Revert to this revision</a>")
            .arg(QLatin1Char('/') + name, QString::number(olderRevision));

    QString page = QStringLiteral("<table><tr>");
    page += cell(QStringLiteral("<b>") + olderTitle + QStringLiteral("</b><br />"));
    page += cell(QStringLiteral("<b>") + newerTitle + QStringLiteral("</b><br />"));
    page += QStringLiteral("</tr><tr>");
    page += cell(revert + QStringLiteral("<br />"));
    page += cell(QStringLiteral(" <br />"));
    page += QStringLiteral("</tr><tr>");
    page += cell(older);
    page += cell(newer);
    page += QStringLiteral("</tr></table>");
    framePage(page, QString(), false, currentUrl);
    return page;
}
