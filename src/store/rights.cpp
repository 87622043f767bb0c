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

bool containsSpace(const PageName &name)
{
    return spacesToUnderscores(name.name()) != name.name();
}

bool hasWritableForm(const PageName &name)
{
    return !name.leavesStore() && !containsSpace(name);
}

bool isNeverWritable(const PageName &name)
{
    return name.isOldRevision() || name.isLog() || name.isIn(PageNames::protectedPrefix)
           || name.isIn(PageNames::virtualPrefix) || !name.hasValidSuffix();
}

// Below "user/" a user writes only his own pages and their companions, and every talk page.
bool mayWriteUserPage(const PageName &name, const QString &user)
{
    const QString ownPage = PageNames::userPrefix + user;
    const QString &n = name.name();
    return n == ownPage || n.startsWith(ownPage + QLatin1Char('/'))
           || n.startsWith(ownPage + QLatin1Char('>')) || name.isTalkPage();
}

} // namespace

bool canRead(const PageName &name, const QString &user)
{
    if (!isServerStore())
        return false;
    if (name.leavesStore() || name.isIn(PageNames::protectedPrefix) || !name.hasValidSuffix())
        return false;
    if (isPrivileged(userLevel(user)))
        return true;
    return !name.isIn(PageNames::trashPrefix) && userLevel(user) >= lowestReadingLevel;
}

bool canWrite(const PageName &name, const QString &user)
{
    if (!isServerStore())
        return hasWritableForm(name);
    return canWriteAtLevel(name, user, userLevel(user));
}

bool canRename(const PageName &oldName, const PageName &newName, const QString &user)
{
    return isServerStore() && canRenameAtLevel(oldName, newName, user, userLevel(user));
}

bool canDelete(const PageName &name, const QString &user)
{
    return isServerStore() && canDeleteAtLevel(name, user, userLevel(user));
}

bool canWriteAtLevel(const PageName &name, const QString &user, int level)
{
    if (!hasWritableForm(name) || isNeverWritable(name))
        return false;
    if (isPrivileged(level))
        return true;
    if (name.isIn(PageNames::trashPrefix))
        return false;
    if (name.isIn(PageNames::userPrefix) && !mayWriteUserPage(name, user))
        return false;
    return level >= lowestWritingLevel;
}

bool canRenameAtLevel(const PageName &oldName, const PageName &newName, const QString &user,
                      int level)
{
    return level >= levelToRename && canWriteAtLevel(oldName, user, level)
           && canWriteAtLevel(newName, user, level);
}

bool canDeleteAtLevel(const PageName &name, const QString &user, int level)
{
    return level >= levelToDelete && canWriteAtLevel(name, user, level);
}

bool canRead(const QString &name, const QString &user)
{
    return canRead(PageName(name), user);
}

bool canWrite(const QString &name, const QString &user)
{
    return canWrite(PageName(name), user);
}

bool canRename(const QString &oldName, const QString &newName, const QString &user)
{
    return canRename(PageName(oldName), PageName(newName), user);
}

bool canDelete(const QString &name, const QString &user)
{
    return canDelete(PageName(name), user);
}

bool canWriteAtLevel(const QString &name, const QString &user, int level)
{
    return canWriteAtLevel(PageName(name), user, level);
}

bool canRenameAtLevel(const QString &oldName, const QString &newName, const QString &user,
                      int level)
{
    return canRenameAtLevel(PageName(oldName), PageName(newName), user, level);
}

bool canDeleteAtLevel(const QString &name, const QString &user, int level)
{
    return canDeleteAtLevel(PageName(name), user, level);
}
