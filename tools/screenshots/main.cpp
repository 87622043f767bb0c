// Opens the client against a running server (TAVIK_SERVER) and saves pictures of its
// window into the folder given as argument: the home page, a level being played, the
// game paused, the result screen, the level editor, and the comparison of the level with
// the revision the editor then saves (one sprite added, one removed, one moved and the
// scrolling speed changed).

#include "client/commitwidget.h"
#include "editor/addspritecommand.h"
#include "editor/editlevelcommand.h"
#include "editor/editscene.h"
#include "editor/editspritecommand.h"
#include "editor/removespritecommand.h"
#include "game/gamewidget.h"
#include "game/sprite.h"
#include "level/level.h"
#include "mainwindow/tavikwidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPixmap>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <iterator>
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

// Commits the next commit dialog with the comment, from inside its event loop.
void answerCommitDialog(const QString &comment)
{
    QTimer::singleShot(20, [comment] {
        auto *dialog = qobject_cast<CommitWidget *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerCommitDialog(comment);
            return;
        }
        dialog->commentEdit->setText(comment);
        dialog->commitButton->click();
    });
}

// The edits a level comparison shows, near the level's end, which its picture shows
// first: a sprite removed, one moved, one added (beside another one, with more life
// points) and a faster scrolling.
bool editLevel(EditScene &scene, Level &level)
{
    QList<Sprite *> enemies;
    const QList<Sprite *> all = scene.sprites();
    for (Sprite *sprite : all) {
        if (sprite->getShapeIndex() != 0)
            enemies.append(sprite);
    }
    if (enemies.size() < 5)
        return false;
    std::sort(enemies.begin(), enemies.end(), [](Sprite *left, Sprite *right) {
        return left->getParameter().y < right->getParameter().y;
    });
    const auto across = [](double x, double distance) { return x < 300 ? x + distance : x - distance; };
    QUndoStack &edits = *scene.undoStack();
    edits.push(new RemoveSpriteCommand(scene, enemies.at(0)));
    Sprite *moved = enemies.at(2);
    SpriteParameter movedTo = moved->getParameter();
    movedTo.x = across(movedTo.x, 200);
    movedTo.y += 250;
    edits.push(new EditSpriteCommand(scene, moved, moved->getParameter(), movedTo));
    SpriteParameter added = enemies.at(4)->getParameter();
    added.x = across(added.x, 120);
    added.lifePoints += 1;
    edits.push(new AddSpriteCommand(scene, added));
    LevelData faster = level.data;
    faster.scrollingSpeed *= 1.5;
    edits.push(new EditLevelCommand(scene, level.data, faster));
    return true;
}

bool isFramedEnemy(const Sprite *sprite)
{
    return sprite->getShapeIndex() != 0 && sprite->sceneBoundingRect().width() >= 16;
}

// Scrolls to the first enemy the player meets that is big enough for its frame to show,
// then selects that many such enemies in view.
void selectSpritesInView(EditScene &scene, GameWidget &view, int count)
{
    QList<Sprite *> enemies;
    const QList<Sprite *> all = scene.sprites();
    std::copy_if(all.begin(), all.end(), std::back_inserter(enemies), isFramedEnemy);
    if (enemies.isEmpty())
        return;
    const auto nearerTheStart = [](Sprite *left, Sprite *right) {
        return left->getParameter().y > right->getParameter().y;
    };
    view.centerOn(*std::min_element(enemies.begin(), enemies.end(), nearerTheStart));
    const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
    for (Sprite *sprite : std::as_const(enemies)) {
        if (count > 0 && shown.contains(sprite->sceneBoundingRect())) {
            sprite->setSelected(true);
            --count;
        }
    }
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
    // Snapping on, and three sprites in view selected: the table shows what they share.
    GameWidget *game = window.findChild<GameWidget *>("gameWidget");
    auto *scene = game->findChild<EditScene *>();
    if (!scene) {
        err() << "the editor has no scene" << Qt::endl;
        return 1;
    }
    scene->snapAction()->trigger();
    selectSpritesInView(*scene, *game, 3);
    runFor(1500);
    if (!save(window, folder, QStringLiteral("editor.png")))
        return 1;
    scene->clearSelection();

    // The edited level saved as a new revision, then compared with the one before.
    if (!editLevel(*scene, *game->getLevel())) {
        err() << "the level could not be edited" << Qt::endl;
        return 1;
    }
    answerCommitDialog(QStringLiteral("Faster, one enemy moved"));
    window.findChild<QPushButton *>("saveButton")->click();
    if (!waitFor([&] { return idle() && scene->undoStack()->isClean(); }, 30000)) {
        err() << "the level was not saved" << Qt::endl;
        return 1;
    }
    window.pageAsked(QUrl(level + QStringLiteral("?diffWith=0")));
    if (!waitFor([&] { return idle() && window.getMode() == TavikWidget::browsing; }, 30000)) {
        err() << "the level comparison did not come (mode " << window.getMode() << ")" << Qt::endl;
        return 1;
    }
    runFor(1500);
    if (!save(window, folder, QStringLiteral("leveldiff.png")))
        return 1;

    // Leaves without the unsaved-changes question.
    std::_Exit(0);
}
