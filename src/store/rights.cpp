#include "store/rights.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"

namespace {

constexpr int levelToRename = 2;
constexpr int levelToDelete = 3;
constexpr int lowestReadingLevel = -1;
constexpr int lowestWritingLevel = 0;

bool isPrivileged(int level)
{
    return level > 2;
}

bool leavesStore(const QString &cleanName)
{
    return cleanName.startsWith(QLatin1String(".."));
}

bool containsSpace(const QString &cleanName)
{
    return spacesToUnderscores(cleanName) != cleanName;
}

bool hasWritableForm(const QString &cleanName)
{
    return !leavesStore(cleanName) && !containsSpace(cleanName);
}

bool isNeverWritable(const QString &cleanName)
{
    return isOldRevision(cleanName) || cleanName.endsWith(PageNames::logSuffix)
           || cleanName.startsWith(PageNames::protectedPrefix)
           || cleanName.startsWith(PageNames::virtualPrefix) || !hasValidSuffix(cleanName);
}

// Below "user/" a user writes only his own pages and their companions, and every talk page.
bool mayWriteUserPage(const QString &cleanName, const QString &user)
{
    const QString ownPage = PageNames::userPrefix + user;
    return cleanName == ownPage || cleanName.startsWith(ownPage + QLatin1Char('/'))
           || cleanName.startsWith(ownPage + QLatin1Char('>'))
           || cleanName.endsWith(PageNames::talkSuffix);
}

} // namespace

bool canRead(const QString &name, const QString &user)
{
    if (!isServerStore())
        return false;
    const QString n = cleanPageName(name);
    if (leavesStore(n) || n.startsWith(PageNames::protectedPrefix) || !hasValidSuffix(n))
        return false;
    if (isPrivileged(userLevel(user)))
        return true;
    return !n.startsWith(PageNames::trashPrefix) && userLevel(user) >= lowestReadingLevel;
}

bool canWrite(const QString &name, const QString &user)
{
    if (!isServerStore())
        return hasWritableForm(cleanPageName(name));
    return canWriteAtLevel(name, user, userLevel(user));
}

bool canRename(const QString &oldName, const QString &newName, const QString &user)
{
    return isServerStore() && canRenameAtLevel(oldName, newName, user, userLevel(user));
}

bool canDelete(const QString &name, const QString &user)
{
    return isServerStore() && canDeleteAtLevel(name, user, userLevel(user));
}

bool canWriteAtLevel(const QString &name, const QString &user, int level)
{
    const QString n = cleanPageName(name);
    if (!hasWritableForm(n) || isNeverWritable(n))
        return false;
    if (isPrivileged(level))
        return true;
    if (n.startsWith(PageNames::trashPrefix))
        return false;
    if (n.startsWith(PageNames::userPrefix) && !mayWriteUserPage(n, user))
        return false;
    return level >= lowestWritingLevel;
}

bool canRenameAtLevel(const QString &oldName, const QString &newName, const QString &user,
                      int level)
{
    return level >= levelToRename && canWriteAtLevel(oldName, user, level)
           && canWriteAtLevel(newName, user, level);
}

bool canDeleteAtLevel(const QString &name, const QString &user, int level)
{
    return level >= levelToDelete && canWriteAtLevel(name, user, level);
}
