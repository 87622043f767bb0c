/*
 * Plays a level in a GameWidget with live frames and sound, and checks that a pause holds the
 * sprites, the scrolling and the mixer until the game is resumed or stopped. The fixture writes
 * pictures, sounds and a level into a temporary store and opens the level. Tests start it, send
 * keys straight to the widget, and compare snapshots of the scene taken before and after some time
 * has passed. The widget uses the sound engine through a plain pointer, so the engine has to
 * outlive it.
 */
#include "audio/audioout.h"
#include "audio/internaltimer.h"
#include "audio/quicktimer.h"
#include "audio/soundengine.h"
#include "editor/editscene.h"
#include "game/gamewidget.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "level/levelwriter.h"
#include "gamefixture.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace GameFixture;

// Pausing a game with P or Escape, with the frame timer and the sound engine running for
// real.
namespace {

// The values follow the order in which movingLevel() lists the kinds; the two have to be changed
// together.
enum Kind { playerKind, enemyKind };

const QString levelName = QStringLiteral("levels/pause.tvk");

// A long level with a player and a drifting enemy, so that every frame moves something.
Level movingLevel()
{
    Level level;
    // Scrolling counts downwards. From -300 at 0.5 a frame this end is 199400 frames away, so no
    // test reaches it.
    level.data.levelLength = -100000;
    level.data.scrollingSpeed = 0.5;
    level.data.backgroundColor = "black";
    // These names have to match the wave files that init() saves.
    level.data.soundFiles = {"music.wav", "boom.wav", "hit.wav"};
    SpriteParameter player = parameter(playerKind, 0, 0, 1, 5);
    player.xSpeed = 3;
    player.ySpeed = 3;
    SpriteParameter enemy = parameter(enemyKind, 0, 0, 1, 3);
    level.data.kinds = {kind(playerKind, "player.png", {20, 20}, player),
                        kind(enemyKind, "enemy.png", {20, 20}, enemy)};
    // The same parameter first served as the defaults of its kind and now, with a place, becomes
    // the instance.
    player.x = 0;
    player.y = 200;
    level.addSprite(player);
    enemy.x = -100;
    enemy.y = -250;
    // The drift is set after the kinds were built, so it belongs to this instance and not to the
    // defaults of the kind.
    enemy.xSpeed = 0.25;
    level.addSprite(enemy);
    return level;
}

// What a frame changes: the scroll position and every sprite's place.
struct SceneState
{
    double scrollPos = 0;
    // The places stand in the order the scene lists its items, so two states are equal only if
    // that order is the same as well.
    QList<QPointF> places;

    bool operator==(const SceneState &other) const
    {
        return scrollPos == other.scrollPos && places == other.places;
    }
};

// QCOMPARE finds this overload through its argument type and prints the text when two states
// differ. It frees the result with delete[], which is why the string comes from qstrdup().
char *toString(const SceneState &state)
{
    QString text = QString("scroll %1, sprites").arg(state.scrollPos);
    for (const QPointF &place : state.places)
        text += QString(" (%1, %2)").arg(place.x()).arg(place.y());
    return qstrdup(text.toUtf8().constData());
}

} // namespace

class TestGamePause : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pauseKeyHoldsTheGameAndTheSound_data();
    void pauseKeyHoldsTheGameAndTheSound();
    void autoRepeatedPauseKeyIsIgnored();
    void onlyARunningGamePauses();
    void stoppingAPausedGameEndsThePause();
    void testGameInTheEditorPauses();

private:
    void startGame();
    bool sendKey(int key, bool autoRepeat = false);
    SceneState sceneState() const;
    // Lets the time of `ticks` frames pass, with one more frame tick already queued.
    void letFramesPass(int ticks);
    // The number of samples the engine's mixer gives for a few frames.
    int mixedSamples();

    LocalStore &cache() { return **store; }

    // The declaration order is also the order of construction, so the reverse destruction takes
    // the widget before the engine and the store.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<SoundEngine> engine;
    std::unique_ptr<GameWidget> widget;
};

void TestGamePause::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImage(cache(), "player.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "enemy.png", opaqueImage(20, 20)));
    QVERIFY(saveWave(cache(), "music.wav"));
    QVERIFY(saveWave(cache(), "boom.wav"));
    QVERIFY(saveWave(cache(), "hit.wav"));
    QVERIFY(LevelWriter(cache().localPath(levelName, CreatePath)).write(movingLevel()));
    engine = std::make_unique<SoundEngine>();
    widget = std::make_unique<GameWidget>(cache());
    // The editor is handed over to the widget, which owns it from here on. It is needed by the
    // tests that enter edit mode.
    widget->setEditor(std::make_unique<EditScene>(widget->getLevel(), widget.get()));
    // The widget gets the engine without owning it; the fixture keeps and deletes it.
    widget->soundEngine = engine.get();
    widget->openLevel(levelName);
}

void TestGamePause::cleanup()
{
    // The widget goes first because it still points to the engine and refers to the store.
    widget.reset();
    engine.reset();
    store.reset();
    home.reset();
}

// The frame timer runs: the first frames spawn the player and the enemy.
void TestGamePause::startGame()
{
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->startGame();
    // The waiting macros run the event loop, which lets the frame timer tick. A failure here
    // returns from this helper alone, so callers have to look at currentTestFailed() before they
    // go on.
    QTRY_VERIFY(widget->getPlayerSprite());
    QTRY_COMPARE(sceneState().places.size(), 2);
}

// Delivers the key synchronously and tells whether the widget took it. QWidget's own handler
// ignores a key it has no use for, so a key left to the parents comes back unaccepted.
bool TestGamePause::sendKey(int key, bool autoRepeat)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(widget.get(), &event);
    return event.isAccepted();
}

SceneState TestGamePause::sceneState() const
{
    SceneState state;
    state.scrollPos = widget->getGamePlay()->scrollPosition();
    const QList<QGraphicsItem *> items = widget->getPlayScene()->items();
    for (QGraphicsItem *item : items)
        if (dynamic_cast<Sprite *>(item))
            state.places.append(item->pos());
    return state;
}

void TestGamePause::letFramesPass(int ticks)
{
    // This tick is already on its way when the waiting starts, and a paused game must not turn it
    // into a frame. The event queue takes ownership of the event.
    QCoreApplication::postEvent(widget->getTimer(), new QEvent(InternalTimer::tickEventType));
    // A timer separate from the game's measures the time, so the wait also ends while the game's
    // timer is held.
    QuickTimer clock;
    QSignalSpy clockTicks(&clock, &QuickTimer::timeout);
    clock.start(10);
    // Several ticks may arrive between two checks, hence "at least" and not "exactly".
    QTRY_VERIFY(clockTicks.count() >= ticks);
    clock.stop();
}

// Asks the mixer directly for up to 64 samples, so the result does not depend on when the audio
// device wants data. It is 0 when the mixer gives nothing.
int TestGamePause::mixedSamples()
{
    std::vector<qint16> target(64, 0);
    return engine->audioMixer().fillSamples(target.data(), int(target.size()));
}

void TestGamePause::pauseKeyHoldsTheGameAndTheSound_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("P") << int(Qt::Key_P);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestGamePause::pauseKeyHoldsTheGameAndTheSound()
{
    QFETCH(int, key);
    startGame();
    if (QTest::currentTestFailed())
        return;
    // Created after the start, so the count begins with the first pause.
    QSignalSpy paused(widget.get(), &GameWidget::paused);
    QVERIFY(!widget->getPauseLabel()->isVisible());
    QVERIFY(mixedSamples() > 0);   // the music

    QVERIFY(sendKey(key));
    QVERIFY(widget->isPaused());
    QCOMPARE(paused.count(), 1);
    QCOMPARE(paused.at(0).at(0).toBool(), true);
    QLabel *label = widget->getPauseLabel();
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QString("Paused"));
    QVERIFY(widget->viewport()->rect().contains(label->geometry()));
    const QPoint fieldCentre = widget->mapFromScene(windowRect.center());
    // Mapping and halving round to whole pixels, so the centres may differ by 2 pixels in all.
    QVERIFY((label->geometry().center() - fieldCentre).manhattanLength() <= 2);
    QVERIFY(engine->isPaused());
    QCOMPARE(mixedSamples(), 0);
    // The source stays in the mixer although it gives no samples, which lets the same music go on
    // after the pause.
    QCOMPARE(engine->audioMixer().sourceCount(), 1);   // the music waits

    const SceneState held = sceneState();
    letFramesPass(20);
    QCOMPARE(sceneState(), held);

    QVERIFY(sendKey(key));
    QVERIFY(!widget->isPaused());
    QCOMPARE(paused.count(), 2);
    QCOMPARE(paused.at(1).at(0).toBool(), false);
    QVERIFY(!label->isVisible());
    QVERIFY(!engine->isPaused());
    QVERIFY(mixedSamples() > 0);
    // Scroll positions shrink as the game advances, so a smaller value proves that frames run
    // again.
    QTRY_VERIFY(widget->getGamePlay()->scrollPosition() < held.scrollPos);
    QVERIFY(sceneState().places != held.places);
}

// A key held down sends repeated presses. If they counted, the pause would flip on and off for as
// long as the key is down, so they are refused and the first press stands.
void TestGamePause::autoRepeatedPauseKeyIsIgnored()
{
    startGame();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(sendKey(Qt::Key_P));
    QVERIFY(!sendKey(Qt::Key_P, true));
    QVERIFY(widget->isPaused());
    QVERIFY(!sendKey(Qt::Key_Escape, true));
    QVERIFY(widget->isPaused());
}

// The result screen, a game stopped from outside (its state stays running) and the
// editor have nothing to pause; their keys are left to the parents.
void TestGamePause::onlyARunningGamePauses()
{
    QSignalSpy paused(widget.get(), &GameWidget::paused);
    QVERIFY(!sendKey(Qt::Key_P));
    widget->togglePause();
    QVERIFY(!widget->isPaused());

    startGame();
    if (QTest::currentTestFailed())
        return;
    widget->stopGame();
    // The state still says running here, so it cannot decide alone whether a pause is possible.
    QCOMPARE(widget->getGameState(), int(GameWidget::running));
    QVERIFY(!sendKey(Qt::Key_Escape));
    // Asking for the pause directly is refused just as the key is, and the engine is not touched
    // either.
    widget->setPaused(true);
    QVERIFY(!widget->isPaused());
    QVERIFY(!engine->isPaused());

    widget->startEdit();
    QVERIFY(!sendKey(Qt::Key_Escape));
    QVERIFY(!sendKey(Qt::Key_P));
    widget->togglePause();
    QVERIFY(!widget->isPaused());
    // Refused requests emit nothing, so listeners do not see a pause that did not happen.
    QCOMPARE(paused.count(), 0);
}

void TestGamePause::stoppingAPausedGameEndsThePause()
{
    startGame();
    if (QTest::currentTestFailed())
        return;
    QSignalSpy paused(widget.get(), &GameWidget::paused);
    widget->togglePause();
    QVERIFY(widget->isPaused());
    widget->stopGame();
    QVERIFY(!widget->isPaused());
    // One signal comes from togglePause() and one from stopGame(), which announces the end of the
    // pause itself.
    QCOMPARE(paused.count(), 2);
    QCOMPARE(paused.at(1).at(0).toBool(), false);
    QVERIFY(!widget->getPauseLabel()->isVisible());
    QVERIFY(!engine->isPaused());
    // Ending the pause must not let the sound of the stopped game go on: the output is halted, not
    // merely resumed.
    QVERIFY(!engine->audioOut()->isRunning());

    // The next game runs from its first frame, with its music.
    widget->startGame();
    // Read right after the start, so the next line needs at least one new frame to pass.
    const double start = widget->getGamePlay()->scrollPosition();
    QTRY_VERIFY(widget->getGamePlay()->scrollPosition() < start);
    QVERIFY(mixedSamples() > 0);
}

// A test game runs in the same view; ending the test ends its pause.
void TestGamePause::testGameInTheEditorPauses()
{
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    // The test game is started through the editor, so the startGame() helper is not used and the
    // window is shown here.
    widget->startEdit();
    widget->toggleTestPlay();
    QVERIFY(widget->isTestMode());
    QTRY_VERIFY(widget->getPlayerSprite());

    QVERIFY(sendKey(Qt::Key_Escape));
    QVERIFY(widget->isPaused());
    QVERIFY(widget->getPauseLabel()->isVisible());
    const SceneState held = sceneState();
    letFramesPass(20);
    QCOMPARE(sceneState(), held);
    QVERIFY(sendKey(Qt::Key_Escape));
    QVERIFY(!widget->isPaused());
    QTRY_VERIFY(widget->getGamePlay()->scrollPosition() < held.scrollPos);

    QVERIFY(sendKey(Qt::Key_P));
    QVERIFY(widget->isPaused());
    // The toggle leaves the test game while it is paused; the label and the engine have to be
    // released along with it.
    widget->toggleTestPlay();
    QVERIFY(widget->isEditMode());
    QVERIFY(!widget->isTestMode());
    QVERIFY(!widget->isPaused());
    QVERIFY(!widget->getPauseLabel()->isVisible());
    QVERIFY(!engine->isPaused());
}

// Provides a main() with the QApplication that the widget, its timer events and its key events
// need.
QTEST_MAIN(TestGamePause)
#include "tst_gamepause.moc"
