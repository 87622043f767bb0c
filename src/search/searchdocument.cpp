#include "search/searchdocument.h"

#include "markup/wikimarkup.h"
#include "store/pagenames.h"

#include <QStringDecoder>

namespace {

// Pages served from these are either no pages of their own or for nobody's eyes. The
// trash is searched: the asker's read rights keep it out of everyone's results but
// those who may restore from it.
bool isLeftOutNameSpace(const PageName &name)
{
    return name.isIn(PageNames::protectedPrefix) || name.isIn(PageNames::virtualPrefix)
           || name.isIn(PageNames::valuePrefix);
}

bool hasMediaSuffix(const QString &name)
{
    static const QStringList suffixes = {
        QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".gif"),
        QStringLiteral(".bmp"), QStringLiteral(".svg"), QStringLiteral(".wav"), QStringLiteral(".ogg"),
        QStringLiteral(".mp3"), QStringLiteral(".flac"), QStringLiteral(".tvk")};
    for (const QString &suffix : suffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A level's file is a record format whose only readable part is its name; images and
// sounds are binary.
bool isTextContent(const PageName &name, const QByteArray &content)
{
    if (hasMediaSuffix(name.page()) || content.startsWith("[Tavik File]") || content.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(content);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString firstPart(const QString &name)
{
    return name.section(QLatin1Char('/'), 0, 0);
}

// "en/..." is English; a "lang/de/..." page is German; other namespaces have none.
QString languageOf(const PageName &name)
{
    if (name.isIn(PageNames::langPrefix))
        return name.name().section(QLatin1Char('/'), 1, 1);
    if (!name.nameSpace().isEmpty() || !name.name().contains(QLatin1Char('/')))
        return QString();
    return firstPart(name.name());
}

} // namespace

bool SearchDocument::isIndexed(const PageName &name)
{
    if (name.name().isEmpty() || name.leavesStore() || name.hasControlCharacter()
        || !name.hasValidSuffix() || name.isLog() || name.isOldRevision() || isLeftOutNameSpace(name))
        return false;
    return name.kind().isEmpty() || name.isTalkPage() || name.isMetaPage();
}

QStringList SearchDocument::entriesOf(const PageName &name)
{
    const QString &page = name.page();
    return {page, page + PageNames::talkSuffix, page + PageNames::metaSuffix};
}

SearchDocument SearchDocument::of(const PageName &name, const QByteArray &content)
{
    SearchDocument document;
    document.name = name.name();
    document.nameSpace = firstPart(name.name());
    document.language = languageOf(name);
    if (isTextContent(name, content))
        document.body = wikiToPlainText(QString::fromUtf8(content));
    return document;
}
