#include "server/requesthandler.h"

#include "net/framebudget.h"
#include "search/searchindexer.h"
#include "server/logexcerpt.h"
#include "server/virtualpages.h"
#include "store/creationtemplate.h"
#include "store/pagestore.h"
#include "store/pagename.h"
#include "store/pagenames.h"
#include "store/rights.h"
#include "store/usertable.h"

#include <QDateTime>
#include <QUrl>

namespace {

// The terms of a search are percent-encoded, so the name as asked holds them whole even
// where cleaning the name would take "." or ".." terms for path steps.
bool isSearchPage(const QString &askedName)
{
    return withoutLeadingSlash(askedName).startsWith(PageNames::searchPrefix);
}

bool isGeneratedPage(const PageName &name)
{
    return name.name() == PageNames::statusPage || name.name() == PageNames::allPagesPage
           || name.isIn(PageNames::valuePrefix) || isSearchPage(name.name());
}

// The bytes of content a fileData answer can carry in one frame besides its other fields.
qint64 roomForContent(Message answer)
{
    answer.fileContent.clear();
    answer.fileBytes.clear();
    return FrameBudget::largestMessage() - FrameBudget::messageSize(answer);
}

} // namespace

RequestHandler::RequestHandler(PageStore &pageStore, UserTable &userTable, qint64 startTime)
    : pages(pageStore), users(userTable), started(startTime)
{
}

RequestHandler::Reply RequestHandler::reply(const Message &request, const QString &senderAddress) const
{
    if (!acceptsUser(request)) {
        Reply reply;
        reply.outcome = refused;
        return reply;
    }
    return answerFor(request, userOf(request, senderAddress));
}

QString RequestHandler::userOf(const Message &request, const QString &senderAddress)
{
    return request.hasUser ? request.userName : senderAddress;
}

bool RequestHandler::changesPages(const Message &request)
{
    switch (request.type) {
    case Message::fileData:
    case Message::deleteFile:
    case Message::renameFile:
    case Message::revertFile:
        return true;
    default:
        return false;
    }
}

RequestHandler::Reply RequestHandler::answerFor(const Message &request, const QString &user) const
{
    Reply reply;
    Message &answer = reply.answer;
    switch (request.type) {
    case Message::askFileHash:
        answer = hashListAnswer(request, user);
        break;
    case Message::askFile:
        answer = fileAnswer(request, user);
        break;
    case Message::fileData:
        answer = commitAnswer(request, user);
        break;
    case Message::deleteFile:
    case Message::renameFile:
    case Message::revertFile:
        answer = pageOperationAnswer(request, user);
        break;
    case Message::createUser:
        answer.type = Message::createUser;
        answer.comment = request.userName;
        answer.status = qint16(users.createUserAccount(request.userName, request.passwordHash));
        break;
    case Message::authenticateUser:
        answer.type = Message::authenticateUser;
        answer.comment = request.userName;
        answer.status = qint16(users.checkPassword(request.userName, request.passwordHash));
        break;
    default:
        return reply;
    }
    reply.outcome = answered;
    return reply;
}

// Account requests carry the password being set or checked; every other user header
// must name a user with that password.
bool RequestHandler::acceptsUser(const Message &request) const
{
    users.catchUp();
    if (!request.hasUser || request.type == Message::createUser
        || request.type == Message::authenticateUser)
        return true;
    return users.checkPassword(request.userName, request.passwordHash) == AccountDone;
}

// A name asked with a control character, or one the user may not read, gets the
// not-found hash. A list whose answer would not fit in a frame, or that names a page
// whose content cannot be read just now, is answered as failed, without any hash.
Message RequestHandler::hashListAnswer(const Message &request, const QString &user) const
{
    Message answer(Message::fileHashList);
    answer.fileNames = request.fileNames;
    Message failed(Message::fileHashList);
    failed.status = Message::failed;
    // Measured with empty hashes first, so that no page is read for a list that could
    // never be answered.
    answer.fileHashes = QStringList(request.fileNames.size(), QString());
    if (!FrameBudget::fits(answer))
        return failed;
    answer.fileHashes.clear();
    for (const QString &asked : request.fileNames) {
        QString hash;
        if (!entryHash(PageName(asked), user, &hash))
            return failed;
        answer.fileHashes << hash;
    }
    return FrameBudget::fits(answer) ? answer : failed;
}

bool RequestHandler::entryHash(const PageName &name, const QString &user, QString *hash) const
{
    if (name.hasControlCharacter() || !canRead(name, user, users)) {
        *hash = PageNames::notFoundHash;
        return true;
    }
    if (isGeneratedPage(name)) {
        *hash = PageNames::notFixedHash;
        return true;
    }
    return storedHash(name, hash);
}

// The hash of the stored content, empty for a page that does not exist; false for a
// page that exists but could not be read.
bool RequestHandler::storedHash(const PageName &name, QString *hash) const
{
    *hash = pages.hash(name);
    return !hash->isEmpty() || !pages.exists(name);
}

// A page that exists but cannot be read is answered writingFailed, which a client
// reports as a failure; fileNotFound would tell it the page is gone.
Message RequestHandler::fileAnswer(const Message &request, const QString &user) const
{
    Message answer(Message::fileData);
    answer.fileName = request.fileName;
    const PageName name(request.fileName);
    if (name.hasControlCharacter()) {
        answer.type = Message::fileNotFound;
    } else if (name.name() == PageNames::statusPage) {
        answer.fileContent = serverStatusPage(started, QDateTime::currentSecsSinceEpoch(), users.userCount());
    } else if (name.name() == PageNames::allPagesPage) {
        answer.fileContent = allPagesList(pages, roomForContent(answer));
    } else if (name.isIn(PageNames::valuePrefix)) {
        answer.fileContent = users.valuePageText(name.name());
    } else if (isSearchPage(request.fileName)) {
        answer.fileContent = searchAnswer(request.fileName, user);
    } else if (!canRead(name, user, users)) {
        answer.type = Message::fileNotFound;
    } else {
        const Reading reading = readContent(name, &answer.fileBytes);
        if (reading == Reading::missing)
            answer.type = Message::fileNotFound;
        else if (reading == Reading::failed)
            answer.type = Message::writingFailed;
    }
    return fittedToFrame(answer, name);
}

// Each page found is listed only when the asker may read it.
QString RequestHandler::searchAnswer(const QString &askedName, const QString &user) const
{
    const QString encodedTerms = withoutLeadingSlash(askedName).mid(PageNames::searchPrefix.size());
    const QString terms = QUrl::fromPercentEncoding(encodedTerms.toUtf8());
    // Past the longest wait it answers from what is indexed by then.
    if (searchIndexer)
        searchIndexer->waitForHanded();
    return searchResultsPage(search, terms, [this, &user](const QString &name) {
        return canRead(PageName(name), user, users);
    });
}

// A missing page is answered with its creation template, when there is one.
RequestHandler::Reading RequestHandler::readContent(const PageName &name, QByteArray *content) const
{
    if (pages.read(name, content))
        return Reading::content;
    if (pages.exists(name))
        return Reading::failed;
    const PageName templateName = creationTemplateName(name, pages);
    if (templateName.name().isEmpty())
        return Reading::missing;
    return pages.read(templateName, content) ? Reading::content : Reading::failed;
}

// A log too long for one frame is served with its newest entries only (the list of all
// pages is cut as it is made); any other content that does not fit is answered as a
// failure.
Message RequestHandler::fittedToFrame(Message answer, const PageName &name) const
{
    if (answer.type != Message::fileData || FrameBudget::fits(answer))
        return answer;
    if (name.isLog() && answer.fileContent.isEmpty()
        && newestEntriesWithin(answer.fileBytes, roomForContent(answer), &answer.fileBytes))
        return answer;
    Message failed(Message::writingFailed);
    failed.fileName = answer.fileName;
    return failed;
}

// The commit must be based on the copy the server has now; an empty hash asks for no
// comparison.
RequestHandler::BaseCheck RequestHandler::checkBase(const PageName &name, const QString &baseHash) const
{
    if (baseHash.isEmpty())
        return BaseCheck::matches;
    QString hash;
    if (!storedHash(name, &hash))
        return BaseCheck::unknown;
    if (hash.isEmpty()) {
        // A missing page was served with its creation template, and the client's copy,
        // the base of this edit, is that template.
        const PageName templateName = creationTemplateName(name, pages);
        if (templateName.name().isEmpty())
            return BaseCheck::differs;
        if (!storedHash(templateName, &hash))
            return BaseCheck::unknown;
    }
    return hash == baseHash ? BaseCheck::matches : BaseCheck::differs;
}

// A commit to "value/..." changes a value such as a user's rights level. A name with a
// control character and an overlong comment are refused before anything else.
Message RequestHandler::commitAnswer(const Message &request, const QString &user) const
{
    Message answer(Message::writingForbidden);
    answer.fileName = request.fileName;
    const PageName name(request.fileName);
    if (name.hasControlCharacter() || request.comment.size() > maximumCommentLength)
        return answer;
    if (name.isIn(PageNames::valuePrefix)) {
        answer.type = qint16(users.setUserLevel(name.name(), QString::fromUtf8(request.fileBytes), user));
        return answer;
    }
    if (!canWrite(name, user, users))
        return answer;
    const BaseCheck base = checkBase(name, request.fileHash);
    if (base == BaseCheck::differs)
        return answer;
    const bool written = base == BaseCheck::matches
                         && pages.commit(name, request.fileBytes, request.comment, user);
    answer.type = written ? Message::fileReceived : Message::writingFailed;
    return answer;
}

// A page operation needs its right, names without control characters and a comment of
// bounded length.
bool RequestHandler::mayOperate(const Message &request, const PageName &name, const PageName &newName,
                                const QString &user) const
{
    if (name.hasControlCharacter() || newName.hasControlCharacter()
        || request.comment.size() > maximumCommentLength)
        return false;
    if (request.type == Message::deleteFile)
        return canDelete(name, user, users);
    if (request.type == Message::renameFile)
        return canRename(name, newName, user, users);
    return canWrite(name, user, users);
}

Message RequestHandler::pageOperationAnswer(const Message &request, const QString &user) const
{
    Message answer(request.type);
    answer.fileName = request.fileName;
    const PageName name(request.fileName);
    const PageName newName(request.newFileName);
    if (!mayOperate(request, name, newName, user)) {
        answer.status = Message::failed;
    } else if (!pages.exists(name)) {
        answer.type = Message::fileNotFound;
        answer.status = Message::asked;
    } else if (request.type == Message::deleteFile) {
        PageName trashed;
        answer.status = qint16(pages.remove(name, request.comment, user, &trashed));
        answer.newFileName = trashed.name();
    } else if (request.type == Message::renameFile) {
        answer.status = qint16(pages.rename(name, newName, request.comment, user));
    } else {
        answer.status = qint16(pages.revert(name, request.revision, request.comment, user));
    }
    return answer;
}
