#ifndef TAVIK_PAGENAME_H
#define TAVIK_PAGENAME_H

#include <QString>

// A page name taken apart once: cleaned as cleanPageName does, then split into the
// article it belongs to and the file of that article's directory it names. Rights, the
// store and creation templates read these parts instead of taking the text apart again.
class PageName
{
public:
    PageName() = default;
    explicit PageName(const QString &raw);
    static PageName parse(const QString &raw) { return PageName(raw); }

    // The cleaned name: QDir::cleanPath'ed, without a leading "/".
    const QString &name() const { return m_name; }
    // The article the name belongs to: the name without its companion suffix.
    const QString &page() const { return m_page; }
    // Which page of the article's directory: empty for the article, "talk", "meta" or
    // "contrib" (the contributions log of a user page).
    const QString &kind() const { return m_kind; }
    // The named file within the article's directory: empty for the article's content,
    // else "log", "old3", "talk", "talk.log", "talk.old2", "meta", "contrib.log", ...
    const QString &companion() const { return m_companion; }
    // companion(), with "main" for the article's content.
    QString fileName() const;
    // The namespace prefix ("user/", "trash/", "protected/", "lang/", "virtual/",
    // "value/") or an empty text.
    const QString &nameSpace() const { return m_nameSpace; }
    bool isIn(const QString &nameSpacePrefix) const { return m_nameSpace == nameSpacePrefix; }
    // The text up to and including the first "/", or an empty text when there is none.
    const QString &languagePrefix() const { return m_languagePrefix; }

    // Whether the last suffix is ">old..." (isOldRevision) and its revision number,
    // -1 when it is no old revision or its number is no number.
    bool isOldRevision() const { return m_isOldRevision; }
    int oldRevision() const { return m_oldRevision; }
    // Whether the name ends with ">log".
    bool isLog() const { return m_isLog; }
    // Whether the name ends with ">talk" or ">meta": the talk or meta page itself.
    bool isTalkPage() const { return m_kind == talkKind() && m_companion == talkKind(); }
    bool isMetaPage() const { return m_kind == metaKind() && m_companion == metaKind(); }
    bool hasValidSuffix() const { return m_hasValidSuffix; }
    // Whether the cleaned name still climbs out of the store ("..").
    bool leavesStore() const { return m_name.startsWith(QLatin1String("..")); }
    // Whether the name as written holds a control character (C0, DEL or C1, U+0085
    // included): such a name would break the line-based files that record it.
    bool hasControlCharacter() const { return m_hasControlCharacter; }

    bool operator==(const PageName &other) const { return m_name == other.m_name; }
    bool operator!=(const PageName &other) const { return !(*this == other); }

private:
    static QString talkKind() { return QStringLiteral("talk"); }
    static QString metaKind() { return QStringLiteral("meta"); }
    void split();

    QString m_name;
    QString m_page;
    QString m_kind;
    QString m_companion;
    QString m_nameSpace;
    QString m_languagePrefix;
    int m_oldRevision = -1;
    bool m_isOldRevision = false;
    bool m_isLog = false;
    bool m_hasValidSuffix = true;
    bool m_hasControlCharacter = false;
};

#endif
