// Opens the client against a running server (TAVIK_SERVER) and saves pictures of its
// window into the folder given as argument: the home page, a level being played, the
// game paused, the result screen and the level editor.

#include "game/gamewidget.h"
#include "mainwindow/tavikwidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPixmap>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <cstdlib>
#include <functional>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Runs the event loop for the given time.
void runFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs the event loop until the condition holds; false after the timeout.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return condition();
}

bool save(TavikWidget &window, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (!window.grab().save(path, "PNG")) {
        err() << "cannot write " << path << Qt::endl;
        return false;
    }
    err() << "wrote " << path << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        err() << "usage: tavik_screenshots OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        err() << "cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    // The pictures show the English pages, whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    TavikWidget window;
    window.resize(1000, 800);
    window.show();

    const auto idle = [&window] { return window.getPendingDownload() == TavikWidget::noDownload; };

    // Home page.
    if (!waitFor([&] { return idle() && window.getMode() == TavikWidget::browsing
                              && window.getCurrentPath().endsWith(QLatin1String("Homepage")); },
                 30000)) {
        err() << "the home page did not come (path: " << window.getCurrentPath() << ")" << Qt::endl;
        return 1;
    }
    runFor(1500);
    if (!save(window, folder, QStringLiteral("home.png")))
        return 1;

    const QString server = TavikWidget::defaultServerHost();
    const QString level = QStringLiteral("tvk://%1/en/Level1.tvk").arg(server);

    // A level being played.
    window.pageAsked(QUrl(level));
    if (!waitFor([&] { return idle() && window.getMode() == TavikWidget::playing; }, 30000)) {
        err() << "the level did not start (mode " << window.getMode() << ")" << Qt::endl;
        return 1;
    }
    runFor(3000);
    if (!save(window, folder, QStringLiteral("game.png")))
        return 1;

    // The same game paused, then ended: the result screen.
    window.findChild<GameWidget *>("gameWidget")->togglePause();
    runFor(500);
    if (!save(window, folder, QStringLiteral("paused.png")))
        return 1;
    window.findChild<GameWidget *>("gameWidget")->togglePause();
    window.findChild<GameWidget *>("gameWidget")->stopGame();
    window.findChild<GameWidget *>("gameWidget")->displayResult();
    runFor(500);
    if (!save(window, folder, QStringLiteral("result.png")))
        return 1;

    // The level editor.
    window.pageAsked(QUrl(level + QStringLiteral("?action=edit")));
    if (!waitFor([&] { return idle() && window.getMode() == TavikWidget::levelEditing; }, 30000)) {
        err() << "the editor did not open (mode " << window.getMode() << ")" << Qt::endl;
        return 1;
    }
    runFor(1500);
    if (!save(window, folder, QStringLiteral("editor.png")))
        return 1;

    // Leaves without the unsaved-changes question.
    std::_Exit(0);
}
