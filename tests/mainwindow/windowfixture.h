#ifndef TAVIK_WINDOWFIXTURE_H
#define TAVIK_WINDOWFIXTURE_H

#include "client/commitwidget.h"
#include "mainwindow/tavikwidget.h"
#include "serverprocess.h"
#include "temporaryhome.h"

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

// What the main-window tests share: pages committed to a real server, a window started
// against that server in a fresh HOME and working directory, and answers to the modal
// dialogs the window opens.
namespace WindowFixture {

// Commits to the server by hand, as an anonymous user unless a user is given.
class ServerSeeder
{
public:
    explicit ServerSeeder(quint16 port) : serverPort(port) {}

    bool commit(const QString &name, const QByteArray &content, const QString &user = QString(),
                const QString &password = QString()) const;
    bool createUser(const QString &name, const QString &password) const;

private:
    quint16 serverPort;
};

// The file of a page in the server's data directory ("main", "log", "old3", ...).
QString serverFile(const ServerProcess &server, const QString &name, const QString &file = QStringLiteral("main"));
QByteArray pngBytes(const QSize &size, const QColor &colour);
QByteArray languageNamesFile();
// A short, fast level: the player ("en/ship.png") and `enemies` harmless sprites
// ("en/enemy.png"); it ends after about thirty frames.
QByteArray levelFile(int enemies, const QByteArray &nextLevel);
// Commits the demo content with the tavikdemo program at that path; an empty text when
// it did, else what went wrong.
QString seedDemoContent(const QString &tavikdemo, quint16 serverPort);

// A fresh HOME, page cache folder and working directory, and TAVIK_SERVER naming the
// server, for as long as it lives; the window it starts keeps its pages in that cache
// folder and is deleted first.
class WindowSession
{
public:
    explicit WindowSession(quint16 serverPort);
    ~WindowSession();
    WindowSession(const WindowSession &) = delete;
    WindowSession &operator=(const WindowSession &) = delete;

    TavikWidget *start();
    void destroyWindow();
    TavikWidget *window() const { return mainWindow.get(); }
    QString serverName() const { return server; }
    QString workingDirectory() const { return directory.path(); }
    QString address(const QString &pageName) const;

private:
    TemporaryHome home;
    QTemporaryDir cacheFolder;
    QTemporaryDir directory;
    QString previousDirectory;
    QByteArray previousServer;
    QString server;
    std::unique_ptr<TavikWidget> mainWindow;
};

// True once the window shows the page (or its error page) and nothing is downloaded.
bool waitForPage(TavikWidget *window, const QString &path, int timeoutMs = 20000);
bool waitForMode(TavikWidget *window, int mode, int timeoutMs = 20000);

bool sameIcon(const QIcon &icon, const QString &resourceName);

// Rejects the dialog if it is still open after timeoutMs, so that a dialog that waits
// for an answer that never comes fails the test instead of hanging it.
void closeIfStillOpen(QDialog *dialog, int timeoutMs);

// Runs action on the next modal dialog of type Dialog as soon as it is the active modal
// widget; *done becomes true then. A dialog still open timeoutMs after the action is
// rejected. Looks at once, then every 5 ms, and gives up after
// timeoutMs.
template <typename Dialog>
void answerNextModal(std::function<void(Dialog *)> action, bool *done = nullptr, int timeoutMs = 20000)
{
    if (done)
        *done = false;
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto look = std::make_shared<std::function<void()>>();
    *look = [action, done, deadline, look, timeoutMs]() {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            if (done)
                *done = true;
            action(dialog);
            closeIfStillOpen(dialog, timeoutMs);
            *look = nullptr;
            return;
        }
        if (deadline->hasExpired()) {
            *look = nullptr;
            return;
        }
        QTimer::singleShot(5, *look);
    };
    QTimer::singleShot(0, *look);
}

QPushButton *buttonWithText(QWidget *dialog, const QString &text);

// Answers the next commit dialog with the comment and its commit button; *accepted
// becomes true when the dialog then closes accepted.
void answerNextCommit(const QString &comment, bool *answered, bool *accepted = nullptr);

} // namespace WindowFixture

#endif
