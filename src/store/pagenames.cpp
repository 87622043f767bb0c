#include "store/pagenames.h"

#include <QDir>

QString withoutLeadingSlash(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? name.mid(1) : name;
}

QString cleanPageName(const QString &name)
{
    return withoutLeadingSlash(QDir::cleanPath(name));
}

QString storedPageName(const QString &name)
{
    QString stored = name;
    return stored.remove(QLatin1Char(' '));
}

QString spacesToUnderscores(const QString &name)
{
    QString result = name;
    return result.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString logName(const QString &name)
{
    return name + PageNames::logSuffix;
}

QString oldRevisionName(const QString &name, int revision)
{
    return name + PageNames::oldSuffix + QString::number(revision);
}

QString contributionsLogName(const QString &user)
{
    return PageNames::userPrefix + user + PageNames::contribLogSuffix;
}

bool isVirtualPage(const QString &name)
{
    return name.startsWith(PageNames::virtualPrefix);
}

bool isOldRevision(const QString &name)
{
    const int last = name.lastIndexOf(QLatin1Char('>'));
    return last >= 0 && QStringView(name).mid(last).startsWith(PageNames::oldSuffix);
}

bool isEditablePage(const QString &name)
{
    const QString s = withoutLeadingSlash(name);
    return !s.endsWith(PageNames::logSuffix) && !isOldRevision(s)
           && !s.startsWith(PageNames::trashPrefix) && !s.startsWith(PageNames::virtualPrefix);
}

// The text from the first ">" to the end, or an empty text when there is none.
static QString fromFirstSeparator(const QString &text)
{
    const int first = text.indexOf(QLatin1Char('>'));
    return first < 0 ? QString() : text.mid(first);
}

// The length of a trash copy's mark (">2/") at the start of the text, or 0 when none is.
static qsizetype trashCopyMarkLength(QStringView text)
{
    if (!text.startsWith(QLatin1Char('>')))
        return 0;
    qsizetype end = 1;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    const bool marked = end > 1 && end < text.size() && text.at(end) == QLatin1Char('/');
    return marked ? end + 1 : 0;
}

QString trashName(const QString &name, int copy)
{
    const QString mark = copy > 1 ? QStringLiteral(">%1/").arg(copy) : QString();
    return PageNames::trashPrefix + mark + withoutLeadingSlash(name);
}

QString withoutTrashPrefix(const QString &name)
{
    if (!name.startsWith(PageNames::trashPrefix))
        return name;
    const QStringView rest = QStringView(name).mid(PageNames::trashPrefix.size());
    return rest.mid(trashCopyMarkLength(rest)).toString();
}

// The copy marks of trashed pages are no suffixes: what follows them is checked.
bool hasValidSuffix(const QString &name)
{
    const QString outside = withoutTrashPrefix(name);
    if (outside != name)
        return hasValidSuffix(outside);
    if (!name.contains(QLatin1Char('>')))
        return true;
    QString suffix = fromFirstSeparator(name);
    if (suffix == PageNames::logSuffix || suffix == PageNames::talkSuffix
        || suffix == PageNames::metaSuffix || suffix == PageNames::contribLogSuffix)
        return true;
    if (suffix.startsWith(PageNames::talkSuffix) || suffix.startsWith(PageNames::metaSuffix)) {
        suffix = fromFirstSeparator(suffix.mid(1));
        if (suffix == PageNames::logSuffix)
            return true;
    }
    if (suffix.startsWith(PageNames::oldSuffix)) {
        bool ok = false;
        const int revision = suffix.mid(PageNames::oldSuffix.size()).toInt(&ok);
        return ok && revision >= 0;
    }
    return false;
}

QString canonicalUserName(const QString &name)
{
    QString result;
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isDigit(c)) {
            if (result.isEmpty() && !QChar::isLetter(c))
                continue;
            const bool startsWord = result.isEmpty() || result.endsWith(QLatin1Char('_'));
            const char32_t cased = startsWord ? QChar::toUpper(c) : QChar::toLower(c);
            result += QString::fromUcs4(&cased, 1);
        } else if (!result.isEmpty() && !result.endsWith(QLatin1Char('_'))) {
            result += QLatin1Char('_');
        }
    }
    return result;
}
