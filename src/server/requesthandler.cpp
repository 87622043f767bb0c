#include "server/requesthandler.h"

#include "server/virtualpages.h"
#include "store/creationtemplate.h"
#include "store/pagestore.h"
#include "store/pagename.h"
#include "store/pagenames.h"
#include "store/rights.h"
#include "store/usertable.h"

#include <QDateTime>

namespace {

bool isGeneratedPage(const PageName &name)
{
    return name.name() == PageNames::statusPage || name.name() == PageNames::allPagesPage
           || name.isIn(PageNames::valuePrefix);
}

} // namespace

RequestHandler::RequestHandler(PageStore &pageStore, UserTable &userTable, qint64 startTime)
    : pages(pageStore), users(userTable), started(startTime)
{
}

RequestHandler::Reply RequestHandler::reply(const Message &request, const QString &senderAddress) const
{
    Reply reply;
    if (failsUserCheck(request)) {
        reply.outcome = refused;
        return reply;
    }
    const QString user = request.hasUser ? request.userName : senderAddress;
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
bool RequestHandler::failsUserCheck(const Message &request) const
{
    if (!request.hasUser || request.type == Message::createUser
        || request.type == Message::authenticateUser)
        return false;
    return users.checkPassword(request.userName, request.passwordHash) != AccountDone;
}

Message RequestHandler::hashListAnswer(const Message &request, const QString &user) const
{
    Message answer(Message::fileHashList);
    for (const QString &asked : request.fileNames) {
        const PageName name(asked);
        QString hash = PageNames::notFoundHash;
        if (canRead(name, user, users))
            hash = isGeneratedPage(name) ? PageNames::notFixedHash : pages.hash(name);
        answer.fileNames << asked;
        answer.fileHashes << hash;
    }
    return answer;
}

Message RequestHandler::fileAnswer(const Message &request, const QString &user) const
{
    Message answer(Message::fileData);
    answer.fileName = request.fileName;
    const PageName name(request.fileName);
    if (name.name() == PageNames::statusPage) {
        answer.fileContent = serverStatusPage(started, QDateTime::currentSecsSinceEpoch(), users.userCount());
    } else if (name.name() == PageNames::allPagesPage) {
        answer.fileContent = allPagesList(pages);
    } else if (name.isIn(PageNames::valuePrefix)) {
        answer.fileContent = users.valuePageText(name.name());
    } else if (!canRead(name, user, users)) {
        answer.type = Message::fileNotFound;
    } else if (!pages.read(name, &answer.fileBytes) && !readCreationTemplate(name, &answer.fileBytes)) {
        answer.type = Message::fileNotFound;
    }
    return answer;
}

// A missing page is answered with its creation template, when there is one.
bool RequestHandler::readCreationTemplate(const PageName &name, QByteArray *content) const
{
    const PageName templateName = creationTemplateName(name, pages);
    return !templateName.name().isEmpty() && pages.read(templateName, content);
}

// The commit must be based on the copy the server has now; an empty hash asks for no
// comparison.
bool RequestHandler::baseMatches(const PageName &name, const QString &baseHash) const
{
    if (baseHash.isEmpty())
        return true;
    const QString storedHash = pages.hash(name);
    if (!storedHash.isEmpty())
        return storedHash == baseHash;
    // A missing page was served with its creation template, and the client's copy,
    // the base of this edit, is that template.
    const PageName templateName = creationTemplateName(name, pages);
    return !templateName.name().isEmpty() && pages.hash(templateName) == baseHash;
}

// A commit to "value/..." changes a value such as a user's rights level.
Message RequestHandler::commitAnswer(const Message &request, const QString &user) const
{
    Message answer;
    answer.fileName = request.fileName;
    const PageName name(request.fileName);
    if (name.isIn(PageNames::valuePrefix)) {
        answer.type = qint16(users.setUserLevel(name.name(), QString::fromUtf8(request.fileBytes), user));
        return answer;
    }
    if (!canWrite(name, user, users) || !baseMatches(name, request.fileHash)) {
        answer.type = Message::writingForbidden;
        return answer;
    }
    answer.type = pages.commit(name, request.fileBytes, request.comment, user) ? Message::fileReceived
                                                                              : Message::writingFailed;
    return answer;
}

Message RequestHandler::pageOperationAnswer(const Message &request, const QString &user) const
{
    Message answer(request.type);
    answer.fileName = request.fileName;
    const PageName name(request.fileName);
    const PageName newName(request.newFileName);
    bool allowed = false;
    if (request.type == Message::deleteFile)
        allowed = canDelete(name, user, users);
    else if (request.type == Message::renameFile)
        allowed = canRename(name, newName, user, users);
    else
        allowed = canWrite(name, user, users);

    if (!allowed) {
        answer.status = Message::failed;
    } else if (!pages.exists(name)) {
        answer.type = Message::fileNotFound;
        answer.status = Message::asked;
    } else if (request.type == Message::deleteFile) {
        answer.status = qint16(pages.remove(name, request.comment, user));
    } else if (request.type == Message::renameFile) {
        answer.status = qint16(pages.rename(name, newName, request.comment, user));
    } else {
        answer.status = qint16(pages.revert(name, request.revision, request.comment, user));
    }
    return answer;
}
