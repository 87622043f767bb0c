/*
 * Finds the reason by trying the rights rules at one level after another until the operation is
 * allowed, then comparing that level with the user's. The steps in RefusalReason::of go from
 * causes that need no knowledge of the user to those that need his level.
 */
#include "client/refusalreason.h"

#include "store/rights.h"

namespace {

// Levels outside this range are not tried, so a right that only such a level would grant counts as
// protectedPage.
constexpr int lowestLevel = -2;
constexpr int highestLevel = 5;
// An anonymous commit is made in the name of the sender's address, which has no account.
constexpr int anonymousLevel = 0;

bool holds(RefusalReason::Right right, const QString &name, const QString &newName,
           const QString &user, int level)
{
    switch (right) {
    case RefusalReason::renaming:
        return canRenameAtLevel(name, newName, user, level);
    case RefusalReason::deleting:
        return canDeleteAtLevel(name, user, level);
    default:
        return canWriteAtLevel(name, user, level);
    }
}

RefusalReason withCause(RefusalReason::Cause cause, int userLevel = 0, int neededLevel = 0)
{
    RefusalReason reason;
    reason.cause = cause;
    reason.userLevel = userLevel;
    reason.neededLevel = neededLevel;
    return reason;
}

} // namespace

std::optional<int> RefusalReason::lowestLevelFor(Right right, const QString &name,
                                                 const QString &newName, const QString &user)
{
    // The first level that passes is treated as a threshold, which relies on higher levels keeping
    // the right.
    for (int level = lowestLevel; level <= highestLevel; ++level) {
        if (holds(right, name, newName, user, level))
            return level;
    }
    return std::nullopt;
}

RefusalReason RefusalReason::of(Right right, const QString &name, const QString &newName,
                                const QString &user, std::optional<int> level)
{
    const std::optional<int> needed = lowestLevelFor(right, name, newName, user);
    if (!needed)
        return withCause(protectedPage);
    // A needed level of 1 gives notLoggedIn, while 0 or below gives unknown, since logging in
    // would not have helped.
    if (user.isEmpty())
        return withCause(*needed > anonymousLevel ? notLoggedIn : unknown);
    // Even the lowest level has the right, so the user's level cannot be the cause and need not be
    // known.
    if (*needed == lowestLevel)
        return withCause(unknown);
    if (!level)
        return withCause(levelUnknown);
    if (*level < *needed)
        return withCause(levelTooLow, *level, *needed);
    return withCause(unknown);
}
