#ifndef TAVIK_PAGENAMES_H
#define TAVIK_PAGENAMES_H

#include <QString>

// Page names are "/"-separated paths, written with or without one leading "/".
// Companions of a page (log, old revisions, talk, meta) are addressed by a suffix
// after the separator ">".

namespace PageNames {
inline const QString statusPage = QStringLiteral("virtual/status");
inline const QString allPagesPage = QStringLiteral("virtual/allpages");
inline const QString recentChangesLog = QStringLiteral("virtual/recent>log");
inline const QString recentChangesName = QStringLiteral("virtual/recent");
// A search: the prefix, then the terms as typed, percent-encoded (QUrl::toPercentEncoding).
inline const QString searchPrefix = QStringLiteral("virtual/search/");
// The line of a search's answer that says nothing matched.
inline const QString searchNothingFoundLine = QStringLiteral("No page matches these terms.");
inline const QString notFixedHash = QStringLiteral("notFixed");
// The last line of a revision log served without its oldest entries.
inline const QString leftOutEntriesLine = QStringLiteral("(older entries left out)");
inline const QString notFoundHash = QStringLiteral("notFound");
inline const QString invalidHash = QStringLiteral("invalidHash");
inline const QString userPrefix = QStringLiteral("user/");
inline const QString trashPrefix = QStringLiteral("trash/");
inline const QString protectedPrefix = QStringLiteral("protected/");
inline const QString langPrefix = QStringLiteral("lang/");
inline const QString virtualPrefix = QStringLiteral("virtual/");
inline const QString valuePrefix = QStringLiteral("value/");
inline const QString logSuffix = QStringLiteral(">log");
inline const QString oldSuffix = QStringLiteral(">old");
inline const QString talkSuffix = QStringLiteral(">talk");
inline const QString metaSuffix = QStringLiteral(">meta");
inline const QString contribLogSuffix = QStringLiteral(">contrib>log");
}

// The name without one leading "/", if it has one.
QString withoutLeadingSlash(const QString &name);

QString cleanPageName(const QString &name);
// The name a client asks, caches and commits a page under: spaces are no part of a page's
// name ("en/My Page" is en/MyPage).
QString storedPageName(const QString &name);
QString spacesToUnderscores(const QString &name);
QString logName(const QString &name);
QString oldRevisionName(const QString &name, int revision);
QString contributionsLogName(const QString &user);
bool isVirtualPage(const QString &name);
bool isOldRevision(const QString &name);
bool isEditablePage(const QString &name);
bool hasValidSuffix(const QString &name);
QString canonicalUserName(const QString &name);

// Where a deleted page goes: its first copy in the trash is "trash/<name>" (copy 1), a
// later one, while that name holds an earlier copy, the first of "trash/>2/<name>",
// "trash/>3/<name>", ... with room for it. A ">" that starts no companion suffix is in no
// name a user can write, so a copy never takes the trash name of another page; the name
// keeps its ending, which tells an image, a sound or a level, and each copy is restored
// by renaming it out of the trash.
QString trashName(const QString &name, int copy);
// The name with its first "trash/" and the copy mark after it taken off; a name outside
// the trash as it is.
QString withoutTrashPrefix(const QString &name);

#endif
