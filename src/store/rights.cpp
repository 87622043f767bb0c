#include "store/rights.h"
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

bool canRead(const PageName &name, const QString &user, const UserTable &users)
{
    if (name.leavesStore() || name.isIn(PageNames::protectedPrefix) || !name.hasValidSuffix())
        return false;
    const int level = users.userLevel(user);
    if (isPrivileged(level))
        return true;
    return !name.isIn(PageNames::trashPrefix) && level >= lowestReadingLevel;
}

bool canWrite(const PageName &name, const QString &user, const UserTable &users)
{
    return canWriteAtLevel(name, user, users.userLevel(user));
}

bool canRename(const PageName &oldName, const PageName &newName, const QString &user,
               const UserTable &users)
{
    return canRenameAtLevel(oldName, newName, user, users.userLevel(user));
}

bool canDelete(const PageName &name, const QString &user, const UserTable &users)
{
    return canDeleteAtLevel(name, user, users.userLevel(user));
}

bool hasWritableName(const PageName &name)
{
    return hasWritableForm(name);
}

bool hasWritableName(const QString &name)
{
    return hasWritableName(PageName(name));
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

bool canRead(const QString &name, const QString &user, const UserTable &users)
{
    return canRead(PageName(name), user, users);
}

bool canWrite(const QString &name, const QString &user, const UserTable &users)
{
    return canWrite(PageName(name), user, users);
}

bool canRename(const QString &oldName, const QString &newName, const QString &user,
               const UserTable &users)
{
    return canRename(PageName(oldName), PageName(newName), user, users);
}

bool canDelete(const QString &name, const QString &user, const UserTable &users)
{
    return canDelete(PageName(name), user, users);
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
