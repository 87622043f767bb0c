// Writes the seed corpus of tavik_fuzz_connection: one file per conversation, each the
// frames a client sends on one connection, together covering every message type.
//     tavik_fuzz_seeds <folder>

#include "wirebytes.h"

#include "net/message.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>

namespace {

// createAdmin() and asAdmin() share these, so that later frames of a conversation carry the
// credentials of the account its first frame creates.
const QString adminName = QStringLiteral("Admin");
const QString adminPassword = QStringLiteral("adminPassword");

Message request(qint16 type, const QString &fileName = QString())
{
    Message message(type);
    message.fileName = fileName;
    return message;
}

// The message is taken by value, so the credentials go into a copy and a message that the caller
// keeps is unchanged.
Message asUser(Message message, const QString &name, const QString &password)
{
    message.setUser(name, password);
    return message;
}

Message asAdmin(Message message)
{
    return asUser(std::move(message), adminName, adminPassword);
}

// A first commit leaves baseHash empty; an edit passes the sha1Hex of the content it starts from,
// as commitOnBase does.
Message commit(const QString &fileName, const QByteArray &content, const QString &baseHash = QString())
{
    Message message = request(Message::fileData, fileName);
    message.comment = QStringLiteral("a comment");
    message.fileHash = baseHash;
    message.fileBytes = content;
    return message;
}

Message hashRequest(const QStringList &names)
{
    Message message(Message::askFileHash);
    message.fileNames = names;
    return message;
}

// The status defaults to asked, the form of a request; passing done or failed gives the same
// operation in the form of an answer.
Message pageOperation(qint16 type, const QString &fileName, qint16 status = Message::asked)
{
    Message message = request(type, fileName);
    message.status = status;
    message.comment = QStringLiteral("why");
    // The suffix goes after the extension: "en/Fuzz.html" becomes "en/Fuzz.htmlRenamed".
    // adminOperations spells out the same suffix to reach the page after its rename, so the two
    // must change together.
    if (type == Message::renameFile)
        message.newFileName = fileName + QStringLiteral("Renamed");
    if (type == Message::revertFile)
        message.revision = 1;
    return message;
}

// The first account of a fresh server gets the highest level.
Message createAdmin()
{
    return asAdmin(Message(Message::createUser));
}

QString sha1Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// The name is the seed's file name in the corpus, so it has to be unique across singleMessages()
// and conversations(): a second seed of the same name would overwrite the first. The frames are
// sent in list order.
struct Seed
{
    QString name;
    QList<Message> frames;
};

// One frame per seed, so each message meets a server with no earlier traffic: authenticateUser,
// for one, arrives without a createUser before it. Messages in the form of an answer are included
// too, such as a createUser whose status is already done.
QList<Seed> singleMessages()
{
    Message hashList(Message::fileHashList);
    // Names and hashes are parallel lists, with one entry in each here.
    hashList.fileNames = QStringList{QStringLiteral("en/Homepage.html")};
    hashList.fileHashes = QStringList{sha1Hex("x")};
    Message answeredUser(Message::createUser);
    answeredUser.status = Message::done;
    answeredUser.comment = adminName;
    return {
        {"connectionOpened", {Message(Message::connectionOpened)}},
        {"askFileHash", {hashRequest({"en/Homepage.html", "virtual/status", "virtual/allpages",
                                      "value/user/Admin/rights", "protected/usersPasswords.txt",
                                      "en/Homepage.html>log", "fr/../en/A.html"})}},
        {"fileHashList", {hashList}},
        {"askFile", {request(Message::askFile, "en/Homepage.html")}},
        {"askFileStatus", {request(Message::askFile, "virtual/status")}},
        {"askFileAllPages", {request(Message::askFile, "virtual/allpages")}},
        {"askFileValue", {request(Message::askFile, "value/user/127.0.0.1/rights")}},
        {"askFileTemplate", {request(Message::askFile, "en/New.html>talk")}},
        {"fileData", {commit("en/Fuzz.html", "<p>A <b>page</b></p>\n")}},
        {"fileNotFound", {request(Message::fileNotFound, "en/A.html")}},
        {"fileReceived", {request(Message::fileReceived, "en/A.html")}},
        {"unassignedType", {request(Message::unassignedType, "en/A.html")}},
        {"writingForbidden", {request(Message::writingForbidden, "en/A.html")}},
        {"writingFailed", {request(Message::writingFailed, "en/A.html")}},
        {"deleteFile", {pageOperation(Message::deleteFile, "en/A.html")}},
        {"deleteFileDone", {pageOperation(Message::deleteFile, "en/A.html", Message::done)}},
        {"renameFile", {pageOperation(Message::renameFile, "en/A.html")}},
        {"renameFileFailed", {pageOperation(Message::renameFile, "en/A.html", Message::failed)}},
        {"revertFile", {pageOperation(Message::revertFile, "en/A.html")}},
        {"createUser", {createAdmin()}},
        {"createUserAnswer", {answeredUser}},
        {"authenticateUser", {asAdmin(Message(Message::authenticateUser))}},
    };
}

// Here the order of the frames matters, since later ones build on what earlier ones left in the
// store. The three conversations that use the admin account open with createAdmin(), wrongPassword
// among them: its bad password is only a mismatch if the account exists.
QList<Seed> conversations()
{
    // In commitOnBase the second frame replaces the first version and names its hash as base. The
    // third names that same hash again, which is an outdated base once the second commit has been
    // accepted.
    const QByteArray first = "First version\n";
    const QByteArray second = "Second version\n";
    const QString page = QStringLiteral("en/Fuzz.html");
    return {
        {"commitThenRead",
         {commit(page, first), request(Message::askFile, page),
          hashRequest({page, page + ">log"}), request(Message::askFile, page + ">log"),
          request(Message::askFile, "virtual/allpages")}},
        {"commitOnBase", {commit(page, first), commit(page, second, sha1Hex(first)),
                          commit(page, first, sha1Hex(first))}},
        {"adminOperations",
         {createAdmin(), asAdmin(Message(Message::authenticateUser)),
          asAdmin(commit(page, first)), asAdmin(commit(page, second)),
          asAdmin(pageOperation(Message::revertFile, page)),
          asAdmin(pageOperation(Message::renameFile, page)),
          asAdmin(request(Message::askFile, page + "Renamed>log")),
          asAdmin(pageOperation(Message::deleteFile, page + "Renamed")),
          asAdmin(request(Message::askFile, "virtual/allpages"))}},
        {"levels",
         {createAdmin(), asUser(Message(Message::createUser), "Bob", "bobPassword"),
          asAdmin(commit("value/user/Bob/rights", "3")),
          asAdmin(commit("value/user/127.0.0.1/rights", "-1")),
          asAdmin(commit("value/user/Carol/rights", "0")),
          request(Message::askFile, "value/user/Bob/rights"),
          commit("en/Banned.html", "from a banned address\n")}},
        {"wrongPassword",
         {createAdmin(), asUser(commit(page, first), adminName, "wrong"),
          request(Message::askFile, page)}},
        {"protectedPages",
         {commit("protected/usersPasswords.txt", "[Tavik User File]\n0\n"),
          request(Message::askFile, "protected/usersPasswords.txt"),
          commit("virtual/status", "x"), commit("en/Fuzz.html>meta", "meta\n")}},
    };
}

// The frames are joined with nothing between them, so a reader finds their limits from the framing
// alone.
QByteArray framesOf(const QList<Message> &messages)
{
    QByteArray bytes;
    for (const Message &message : messages)
        bytes += frameOf(message);
    return bytes;
}

// An existing file of that name is replaced. A file that cannot be opened and a short write both
// give false.
bool writeSeed(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The exit code is 2 for wrong usage, 1 when the folder or a seed could not be written, and 0
    // when all went well.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavik_fuzz_seeds <folder>\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // The path "." stands for the folder itself: it is made along with missing parents, and one
    // that already exists counts as success.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tavik_fuzz_seeds: cannot make %s\n", argv[1]);
        return 1;
    }
    const QList<Seed> seeds = singleMessages() + conversations();
    bool written = true;
    // writeSeed stands left of the && so that it runs even after a failure. With the operands
    // swapped, the first failed seed would keep the later ones from being written.
    for (const Seed &seed : seeds)
        written = writeSeed(folder, seed.name, framesOf(seed.frames)) && written;
    // A frame cut short, and one that is not a frame at all.
    const QByteArray whole = frameOf(commit("en/Fuzz.html", "content\n"));
    // The division rounds down, so a frame of 41 bytes would keep its first 20.
    written = writeSeed(folder, "halfFrame", whole.left(whole.size() / 2)) && written;
    written = writeSeed(folder, "wrongMagic", frameAround(QByteArray(4, '\0'), 0x12345678)) && written;
    return written ? 0 : 1;
}
