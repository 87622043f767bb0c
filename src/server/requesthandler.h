#ifndef TAVIK_REQUESTHANDLER_H
#define TAVIK_REQUESTHANDLER_H

#include "net/message.h"

#include <QString>

class PageName;
class PageStore;
class SearchIndex;
class SearchIndexer;
class UserTable;

// The server's rules, apart from any socket: the user check, read and write rights,
// the base of a commit, value pages, creation templates, generated pages and the page
// operations. Each request gets at most one answer. Page names are cleaned once, as
// they come ("/en/./A" is "en/A"), and every rule and the store see the clean name;
// answers name the page as it was asked. A name with a control character is refused
// in every request, and no answer is larger than one frame carries.
class RequestHandler
{
public:
    static constexpr int maximumCommentLength = Message::maximumCommentLength;

    // What the server does with a request: answer it, leave it unanswered (a type no
    // client sends), or close the connection (a user header whose password is wrong).
    enum Outcome { answered, unanswered, refused };

    struct Reply
    {
        Outcome outcome = unanswered;
        Message answer;
    };

    // The pages live in pageStore, the accounts in userTable; startTime is when the
    // server started, for its status page.
    RequestHandler(PageStore &pageStore, UserTable &userTable, qint64 startTime);

    // senderAddress names an anonymous sender in revision logs.
    Reply reply(const Message &request, const QString &senderAddress) const;

    // The two halves of reply(): the user check, then the answer for the user it
    // found, a user name or the sender's address.
    bool acceptsUser(const Message &request) const;
    static QString userOf(const Message &request, const QString &senderAddress);
    Reply answerFor(const Message &request, const QString &user) const;

    // The index that searches are answered from; none (the default) finds nothing. With
    // an indexer, a search first waits until it has indexed what it was handed so far.
    void setSearchIndex(SearchIndex *index, SearchIndexer *indexer = nullptr)
    {
        search = index;
        searchIndexer = indexer;
    }

    // Requests whose answer may change the pages: a server serializes them.
    static bool changesPages(const Message &request);

private:
    // A page that exists but cannot be read (no file descriptor left, say) is a failure,
    // never an empty page.
    enum class Reading { content, missing, failed };
    enum class BaseCheck { matches, differs, unknown };

    Message hashListAnswer(const Message &request, const QString &user) const;
    Message fileAnswer(const Message &request, const QString &user) const;
    QString searchAnswer(const QString &askedName, const QString &user) const;
    Message commitAnswer(const Message &request, const QString &user) const;
    Message pageOperationAnswer(const Message &request, const QString &user) const;
    bool mayOperate(const Message &request, const PageName &name, const PageName &newName,
                    const QString &user) const;
    bool entryHash(const PageName &name, const QString &user, QString *hash) const;
    bool storedHash(const PageName &name, QString *hash) const;
    Reading readContent(const PageName &name, QByteArray *content) const;
    Message fittedToFrame(Message answer, const PageName &name) const;
    BaseCheck checkBase(const PageName &name, const QString &baseHash) const;

    PageStore &pages;
    UserTable &users;
    SearchIndex *search = nullptr;
    SearchIndexer *searchIndexer = nullptr;
    qint64 started = 0;
};

#endif
