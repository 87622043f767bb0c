/*
 * Supplies what the window tests share: content committed to a running server, generated files, a
 * session that owns a window, and waits and dialog helpers built on the event loop. Seeding goes
 * through the server's own protocol, with a new connection for each request. A session changes the
 * working directory and an environment variable of the whole process before its window is made,
 * and restores them after the window is gone, so sessions must not overlap.
 */
#include "windowfixture.h"

#include "level/level.h"
#include "level/levelwriter.h"
#include "net/message.h"
#include "store/localstore.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryFile>

namespace {

// The id serves as shape index and z as well, so instance() can place a sprite of the kind from
// that one number.
SpriteKind spriteKind(int id, const QByteArray &pixmapName, int size)
{
    SpriteKind kind;
    kind.id = id;
    kind.pixmapName = pixmapName;
    kind.pixmapWidth = size;
    kind.pixmapHeight = size;
    kind.defaults.shapeIndex = id;
    kind.defaults.lifePoints = 5;
    // Only sprites of equal z collide: the enemies never touch the player.
    kind.defaults.z = id;
    return kind;
}

SpriteParameter instance(int kind, double x, double y)
{
    SpriteParameter parameter;
    parameter.shapeIndex = kind;
    parameter.x = x;
    parameter.y = y;
    parameter.z = kind;
    parameter.lifePoints = 5;
    return parameter;
}

} // namespace

namespace WindowFixture {

bool ServerSeeder::commit(const QString &name, const QByteArray &content, const QString &user,
                          const QString &password) const
{
    QTemporaryFile file;
    // The message names the file instead of carrying the bytes, so they must be flushed to disk
    // first. The temporary file is removed when it goes out of scope, which is after the answer
    // has come.
    if (!file.open() || file.write(content) != content.size() || !file.flush())
        return false;
    Message message(Message::fileData);
    message.fileName = name;
    message.comment = QStringLiteral("seeded");
    message.localFileName = file.fileName();
    if (!user.isEmpty())
        message.setUser(user, password);
    FrameClient peer;
    return peer.connectTo(serverPort) && peer.ask(message).type == Message::fileReceived;
}

bool ServerSeeder::createUser(const QString &name, const QString &password) const
{
    Message message(Message::createUser);
    message.setUser(name, password);
    FrameClient peer;
    return peer.connectTo(serverPort) && peer.ask(message).status == Message::done;
}

QString serverFile(const ServerProcess &server, const QString &name, const QString &file)
{
    // A page's files lie in a folder named after the SHA-1 of the page name, so slashes in the
    // name make no subfolders.
    return server.home() + QStringLiteral("/tavikServerData/") + sha1Hex(name) + QLatin1Char('/') + file;
}

QByteArray pngBytes(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray levelFile(int enemies, const QByteArray &nextLevel)
{
    Level level;
    level.data.levelLength = -600;
    level.data.scrollingSpeed = 10;
    level.data.backgroundColor = "#000040";
    level.data.nextLevel = nextLevel;
    level.data.kinds = {spriteKind(0, "en/ship.png", 32), spriteKind(1, "en/enemy.png", 16)};
    level.addSprite(instance(0, -16, 200));
    // Enemies stand in a row 40 apart: three of them get x = -250, -210 and -170. With none, the
    // level holds just the ship.
    for (int index = 0; index < enemies; ++index)
        level.addSprite(instance(1, -250 + 40 * index, -100));
    // Opened first because a temporary file has no name until then; the writer takes that name,
    // and the result is read back through it. A failure gives an empty array.
    QTemporaryFile file;
    if (!file.open() || !LevelWriter(file.fileName()).write(level))
        return QByteArray();
    return readWholeFile(file.fileName());
}

QByteArray languageNamesFile()
{
    return QStringLiteral("[Tavik Language File]\n0\nen English\nfr Français\n").toUtf8();
}

QString seedDemoContent(const QString &tavikdemo, quint16 serverPort)
{
    QProcess demo;
    demo.start(tavikdemo, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                           QString::number(serverPort)});
    // Also false when the program could not be started, so that case gets the same message.
    if (!demo.waitForFinished(120000))
        return QStringLiteral("tavikdemo did not finish");
    if (demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0)
        return QString::fromLocal8Bit(demo.readAllStandardError());
    return QString();
}

WindowSession::WindowSession(quint16 serverPort)
    : previousDirectory(QDir::currentPath()),
      previousServer(qgetenv("TAVIK_SERVER")),
      server(QStringLiteral("127.0.0.1:%1").arg(serverPort))
{
    // The previous values were saved by the initialisers, which run before this body.
    QDir::setCurrent(directory.path());
    qputenv("TAVIK_SERVER", server.toLatin1());
}

WindowSession::~WindowSession()
{
    // The window goes first, so that it is destroyed under the same directory and server setting
    // it ran with.
    destroyWindow();
    QDir::setCurrent(previousDirectory);
    // An unset variable and an empty one both read as empty; either way it is unset again.
    if (previousServer.isEmpty())
        qunsetenv("TAVIK_SERVER");
    else
        qputenv("TAVIK_SERVER", previousServer);
}

// The session keeps ownership. A second call replaces the window, and pointers to the earlier one
// become invalid.
TavikWidget *WindowSession::start()
{
    mainWindow = std::make_unique<TavikWidget>(cacheFolder.path());
    mainWindow->show();
    return mainWindow.get();
}

void WindowSession::destroyWindow()
{
    mainWindow.reset();
}

QString WindowSession::address(const QString &pageName) const
{
    // Both values are filled in at once, so a percent sign in the page name, as in "50%25AB", is
    // not taken for a place marker.
    return QStringLiteral("tvk://%1/%2").arg(server, pageName);
}

bool waitForPage(TavikWidget *window, const QString &path, int timeoutMs)
{
    // Runs the event loop until all three hold, and gives false on timeout. A page left in its
    // editor does not count as arrived.
    return QTest::qWaitFor(
        [window, path] {
            return window->getPendingDownload() == TavikWidget::noDownload
                   && window->getCurrentPath() == path && window->getMode() == TavikWidget::browsing;
        },
        timeoutMs);
}

bool waitForMode(TavikWidget *window, int mode, int timeoutMs)
{
    return QTest::qWaitFor(
        [window, mode] {
            return window->getPendingDownload() == TavikWidget::noDownload && window->getMode() == mode;
        },
        timeoutMs);
}

bool sameIcon(const QIcon &icon, const QString &resourceName)
{
    const QSize size(32, 32);
    const QImage shown = icon.pixmap(size).toImage();
    // Pixels are compared, since separately made icons are distinct objects. The null check
    // matters because two null images are equal, which would let two missing icons match.
    return !shown.isNull() && shown == QIcon(resourceName).pixmap(size).toImage();
}

void closeIfStillOpen(QDialog *dialog, int timeoutMs)
{
    // The dialog may be deleted before the timer fires; the guarded pointer is then null and
    // nothing happens.
    const QPointer<QDialog> guard(dialog);
    QTimer::singleShot(timeoutMs, [guard] {
        if (guard && guard->isVisible())
            guard->reject();
    });
}

QPushButton *buttonWithText(QWidget *dialog, const QString &text)
{
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // The text must match exactly, including any "&" that marks a shortcut key.
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Returns before the dialog appears, so both flags must outlive it. The first tells that the
// dialog was handled, the second that it closed as accepted, and the second may be null.
void answerNextCommit(const QString &comment, bool *answered, bool *accepted)
{
    if (accepted)
        *accepted = false;
    answerNextModal<CommitWidget>(
        [comment, accepted](CommitWidget *dialog) {
            dialog->commentEdit->setText(comment);
            // Connected before the click, which may accept the dialog at once.
            if (accepted)
                QObject::connect(dialog, &QDialog::accepted, dialog, [accepted] { *accepted = true; });
            dialog->commitButton->click();
        },
        answered);
}

} // namespace WindowFixture
