/*
 * Takes a raw page name apart once, in the constructor, and leaves the parts as plain fields that
 * the accessors return. The name is cleaned first, and all parts but the control character test
 * come from the cleaned text, with split() working from the end of the name towards the article.
 */
#include "store/pagename.h"
#include "store/pagenames.h"

namespace {

QString nameSpaceOf(const QString &name)
{
    for (const QString &prefix :
         {PageNames::userPrefix, PageNames::trashPrefix, PageNames::protectedPrefix,
          PageNames::langPrefix, PageNames::virtualPrefix, PageNames::valuePrefix}) {
        if (name.startsWith(prefix))
            return prefix;
    }
    return QString();
}

// The number after "old" in a revision file part, or -1 when it is none.
int revisionNumber(const QString &filePart)
{
    bool ok = false;
    const int number = filePart.mid(3).toInt(&ok);
    // "old12" gives 12, while "old" and "old-3" give -1; such names still count as old revisions.
    return ok && number >= 0 ? number : -1;
}

bool containsControlCharacter(const QString &text)
{
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

PageName::PageName(const QString &raw)
    : m_name(cleanPageName(raw))
{
    m_nameSpace = nameSpaceOf(m_name);
    const int slash = m_name.indexOf(QLatin1Char('/'));
    m_languagePrefix = slash < 0 ? QString() : m_name.left(slash + 1);
    m_hasValidSuffix = ::hasValidSuffix(m_name);
    // Tests the text as written, since cleaning could otherwise hide a character from the check.
    m_hasControlCharacter = containsControlCharacter(raw);
    split();
}

QString PageName::fileName() const
{
    return m_companion.isEmpty() ? QStringLiteral("main") : m_companion;
}

// First the log or revision suffix, then the companion it belongs to: "en/A>talk>old2"
// is the file "talk.old2" of the article "en/A".
void PageName::split()
{
    m_page = m_name;
    int last = m_page.lastIndexOf(QLatin1Char('>'));
    if (last >= 0) {
        const QString tail = m_page.mid(last);
        m_isLog = tail == PageNames::logSuffix;
        m_isOldRevision = tail.startsWith(PageNames::oldSuffix);
        if (m_isLog || m_isOldRevision) {
            m_companion = tail.mid(1);
            m_page.truncate(last);
        }
        if (m_isOldRevision)
            m_oldRevision = revisionNumber(m_companion);
    }
    // Searches again in what is left: "A>talk" was not shortened above, so the same suffix is
    // found here and becomes both kind and companion. A suffix that is not recognised stays part
    // of the article's name.
    last = m_page.lastIndexOf(QLatin1Char('>'));
    if (last >= 0) {
        const QString tail = m_page.mid(last);
        // Contributions exist only as a log: "user/A>contrib>log" becomes the file "contrib.log"
        // of "user/A", but "user/A>contrib" alone is an article of that whole name.
        if (tail == PageNames::talkSuffix || tail == PageNames::metaSuffix
            || (tail == QLatin1String(">contrib") && m_companion == QLatin1String("log"))) {
            m_kind = tail.mid(1);
            m_companion = m_companion.isEmpty() ? m_kind : m_kind + QLatin1Char('.') + m_companion;
            m_page.truncate(last);
        }
    }
}
