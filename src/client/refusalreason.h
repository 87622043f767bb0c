#ifndef TAVIK_REFUSALREASON_H
#define TAVIK_REFUSALREASON_H

#include <QString>

#include <optional>

// Why the server refused a commit, as far as the client can tell: the server's own
// rights rules applied to the page names, the user and his level. When the rules allow
// the commit, the refusal had another cause (an outdated copy, a missing page) that the
// client cannot name.
struct RefusalReason
{
    enum Right { writing, renaming, deleting };
    enum Cause {
        unknown,        // the rules allow the commit, or nothing can be said
        notLoggedIn,    // an account of a higher level than an anonymous user's is needed
        levelTooLow,    // the user's level is below neededLevel
        protectedPage,  // no level allows it
        levelUnknown    // the user's level decides, and it is not known
    };

    Cause cause = unknown;
    int userLevel = 0;
    int neededLevel = 0;

    // An empty user is an anonymous sender; level is the logged-in user's level when known.
    static RefusalReason of(Right right, const QString &name, const QString &newName,
                            const QString &user, std::optional<int> level);
    // The lowest level at which the right holds, none when no level has it.
    static std::optional<int> lowestLevelFor(Right right, const QString &name,
                                             const QString &newName, const QString &user);
};

#endif
