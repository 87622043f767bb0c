#include "game/gamewidget.h"

#include "audio/quicktimer.h"
#include "audio/soundengine.h"
#include "game/energybar.h"
#include "game/gamefonts.h"
#include "game/resultscene.h"
#include "game/scoreitem.h"
#include "game/windowrect.h"
#include "level/level.h"
#include "level/levelreader.h"
#include "level/levelwriter.h"
#include "store/localstore.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

const int frameInterval = 10;
const QSize gameViewSize(610, 610);
const QSize editViewSize(620, 610);
enum SoundIndex { musicSound = 0 };
const int repeatWithoutEnd = -1;

}

GameWidget::GameWidget(LocalStore &pageCache, QWidget *parent)
    : QGraphicsView(parent), cache(pageCache), level(std::make_unique<Level>()),
      play(std::make_unique<GamePlay>(*level))
{
    level->setPageFiles(&cache);
    createPlayScene();
    connectPlay();
    createResultScene();
    setUpView();
    createTimer();
    fillKeyMap();
    createPauseLabel();
}

// The scenes go first: their sprites leave the collision grid as they are deleted.
GameWidget::~GameWidget()
{
    timer->stop();
    editor.reset();
    play.reset();
    delete resultScene;
}

void GameWidget::openLevel(const QString &pageName)
{
    play->setLevelName(pageName);
    LevelReader(cache.localPath(pageName)).read(*level);
}

// The layout gives the view this size; the play field must never be cut.
QSize GameWidget::sizeHint() const
{
    return editMode ? editViewSize : gameViewSize;
}

QStringList GameWidget::getLevelFiles(bool withMeta) const
{
    return level->neededFiles(withMeta);
}

void GameWidget::startGameTest(const QList<SpriteParameter> &items, double viewTop)
{
    const double levelEnd = level->setInstancesForTest(items, viewTop);
    testMode = true;
    startPlay(levelEnd);
}

GameWidget::GameState GameWidget::getGameState() const
{
    return play->state();
}

bool GameWidget::isPaused() const
{
    return gamePaused;
}

QLabel *GameWidget::getPauseLabel() const
{
    return pauseLabel;
}

int GameWidget::getScore() const
{
    return play->score();
}

bool GameWidget::isTestMode() const
{
    return testMode;
}

bool GameWidget::isEditMode() const
{
    return editMode;
}

Sprite *GameWidget::getPlayerSprite() const
{
    return play->player();
}

Level *GameWidget::getLevel() const
{
    return level.get();
}

GamePlay *GameWidget::getGamePlay() const
{
    return play.get();
}

QGraphicsScene *GameWidget::getPlayScene() const
{
    return play->scene();
}

ResultScene *GameWidget::getResultScene() const
{
    return resultScene;
}

ScoreItem *GameWidget::getScoreItem() const
{
    return scoreItem;
}

EnergyBar *GameWidget::getEnergyBar() const
{
    return energyBar.get();
}

QuickTimer *GameWidget::getTimer() const
{
    return timer;
}

void GameWidget::setEditor(std::unique_ptr<LevelEditor> levelEditor)
{
    editor = std::move(levelEditor);
}

LevelEditor *GameWidget::getEditor() const
{
    return editor.get();
}

QWidget *GameWidget::getParameterWidget() const
{
    return editor ? editor->parameterPanel() : nullptr;
}

// A game started again during a test game still ends where the test's level ends.
void GameWidget::startGame()
{
    startPlay(testMode ? play->levelEnd() : level->data.levelLength);
}

// No sprite exists when this returns: the first frame spawns those already in the window.
void GameWidget::startPlay(double levelEnd)
{
    endPause();
    viewport()->setCursor(Qt::OpenHandCursor);
    play->start(levelEnd);
    if (soundEngine)
        soundEngine->loadWavFiles(level->soundFilePaths());
    editMode = false;
    resetTransform();
    setSceneRect(windowRect);
    setBackgroundColor(QString::fromLatin1(level->data.backgroundColor));
    setScene(play->scene());
    setFocus(Qt::OtherFocusReason);
    // A fixed size: a layout can neither cut the field nor stretch the view around it.
    setFixedSize(gameViewSize);
    if (soundEngine)
        soundEngine->enableSound(true);
    if (soundEngine)
        soundEngine->playSound(musicSound, repeatWithoutEnd);
    framesRunning = true;
    timer->start(frameInterval);
}

// Outside the editor and its test there is no edited level to test.
void GameWidget::toggleTestPlay()
{
    if (testMode) {
        stopGame();
        startEdit();
        return;
    }
    if (!editMode)
        return;
    editor->beginTest();
    testScrollPosition = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    startGameTest(editor->spriteRecords(), mapToScene(QPoint(0, 0)).y());
}

void GameWidget::stopGame()
{
    if (play->state() != GamePlay::running)
        return;
    haltFrames();
    play->stop();
}

void GameWidget::haltFrames()
{
    framesRunning = false;
    timer->stop();
    if (soundEngine) {
        soundEngine->stopAllSounds();
        soundEngine->enableSound(false);
    }
    endPause();
}

// Coming back from a test game, the edit scene still holds the sprites as they were
// before it, and the view returns to where the test started.
void GameWidget::startEdit()
{
    if (!editor)
        return;
    editMode = true;
    editor->prepareTools();
    setMinimumSize(editViewSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(editViewSize);
    const bool returningFromTest = testMode;
    testMode = false;
    editor->showSprites(returningFromTest);
    setBackgroundColor(QString::fromLatin1(level->data.backgroundColor));
    setScene(editor->scene());
    if (returningFromTest) {
        horizontalScrollBar()->setValue(testScrollPosition.x());
        verticalScrollBar()->setValue(testScrollPosition.y());
    }
    editor->showTools();
}

// A test still running is ended first, so that the level gets its edited instances back.
void GameWidget::closeEditMode()
{
    if (!editor)
        return;
    if (testMode) {
        stopGame();
        testMode = false;
        editor->endTest();
    }
    editor->close();
    resetTransform();
    setMinimumSize(0, 0);
    resize(gameViewSize);
    setSceneRect(windowRect);
    editMode = false;
}

// During a test the level holds the test's shifted instances, which the running game
// still reads: the file is written from a copy.
bool GameWidget::saveTemporaryFile()
{
    if (testMode && editor) {
        Level edited(*level);
        edited.setInstancesFromItems(editor->spriteRecords());
        return LevelWriter(cache.temporaryFilePath()).write(edited);
    }
    if (editMode)
        level->setInstancesFromItems(editor->spriteRecords());
    return LevelWriter(cache.temporaryFilePath()).write(*level);
}

void GameWidget::markLevelSaved()
{
    if (editor)
        editor->markSaved();
}

void GameWidget::playSound(int index)
{
    if (soundEngine)
        soundEngine->playSound(index, 0);
}

void GameWidget::playFinished(GamePlay::GameState)
{
    haltFrames();
    displayResult();
}

// A test game shows no result screen: the editor takes the view back.
void GameWidget::displayResult()
{
    if (testMode) {
        emit gameTestFinished();
        startEdit();
        return;
    }
    updateResultText();
    updateScoreText();
    setBackgroundBrush(QBrush(Qt::gray));
    setScene(resultScene);
}

void GameWidget::updateResultText()
{
    resultScene->setQuitButtonText(tr("Quit"));
    const GamePlay::GameState gameState = play->state();
    if (gameState == notRunning) {
        resultScene->setTitle(tr("  Game over"));
        resultScene->setPlayButtonText(tr("Try again"));
        resultScene->setPlayButtonVisible(true);
    } else if (gameState == levelCompleted && level->hasNextLevel()) {
        resultScene->setTitle(tr("  Level completed"));
        resultScene->setPlayButtonText(tr("Next level"));
        resultScene->setPlayButtonVisible(true);
    } else if (gameState == levelCompleted) {
        resultScene->setTitle(tr("  Game completed"));
        resultScene->setPlayButtonVisible(false);
    }
}

void GameWidget::updateScoreText()
{
    resultScene->setScoreText(tr("  Score: %1").arg(play->score()));
}

// From the result screen: try the same level again, or ask for the next one and carry
// the score into it (and into its retries).
void GameWidget::playLevel()
{
    if (play->state() == notRunning)
        startGame();
    else if (play->state() == levelCompleted)
        emit askPage(play->carryScoreToNextLevel());
}

void GameWidget::quitGameWidget()
{
    emit askPage(QString());
}

void GameWidget::updateScoreLabel(int score)
{
    scoreItem->showScore(score);
}

void GameWidget::setEnergyBarFull(int fullValue)
{
    energyBar->setFull(fullValue);
}

void GameWidget::setEnergyBarCurrent(int currentValue)
{
    energyBar->setCurrent(currentValue);
}

// Pausing stops the frames and the sound where they are; resuming goes on from there.
// The timer's signals stay blocked while paused, so that ticks already queued when it
// stopped do not move the scene.
void GameWidget::setPaused(bool pause)
{
    if (pause == gamePaused || !isPlaying())
        return;
    gamePaused = pause;
    if (pause) {
        timer->stop();
        timer->blockSignals(true);
    } else {
        timer->blockSignals(false);
        timer->start(frameInterval);
    }
    if (soundEngine)
        soundEngine->setPaused(pause);
    showPauseLabel(pause);
    emit paused(pause);
}

void GameWidget::togglePause()
{
    setPaused(!gamePaused);
}

// In adding mode a press adds a sprite of the selected kind and never reaches the view:
// no selection, no scrolling.
void GameWidget::mousePressEvent(QMouseEvent *event)
{
    if (!isAdding()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    editor->addSpriteAt(mapToScene(event->position().toPoint()));
    event->accept();
}

void GameWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isAdding()) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    editor->restoreAddCursor();
    event->accept();
}

// The second press of a quick double click adds a sprite like the first one.
void GameWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!isAdding()) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    mousePressEvent(event);
}

// Auto-repeated keys and keys outside the map are ignored; the view's own key handling
// never runs, so the result screen's buttons take no keys.
void GameWidget::keyPressEvent(QKeyEvent *event)
{
    if (handleZoomKey(event))
        return;
    if (isPauseKey(event) && isPlaying()) {
        togglePause();
        event->accept();
        return;
    }
    handleKey(event, true);
}

// In the editor the Delete key removes the current sprite.
void GameWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (editMode && !event->isAutoRepeat() && keyMap.value(event->key()) == Qt::Key_Delete) {
        editor->removeCurrentSprite();
        event->accept();
        return;
    }
    handleKey(event, false);
}

namespace {

constexpr double zoomStep = 1.25;
constexpr double smallestZoom = 0.1;
constexpr double largestZoom = 8.0;

} // namespace

bool GameWidget::handleZoomKey(QKeyEvent *event)
{
    if (!editMode || testMode || !(event->modifiers() & Qt::ControlModifier))
        return false;
    const QPoint centre = viewport()->rect().center();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomEdit(zoomStep, centre);
        break;
    case Qt::Key_Minus:
        zoomEdit(1 / zoomStep, centre);
        break;
    case Qt::Key_0:
        zoomEdit(1 / transform().m11(), centre);
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

// Ctrl+wheel zooms the edit view about the cursor; a plain wheel scrolls as before.
void GameWidget::wheelEvent(QWheelEvent *event)
{
    if (!editMode || testMode || !(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomEdit(std::pow(zoomStep, steps), event->position().toPoint());
    event->accept();
}

void GameWidget::zoomEdit(double factor, const QPoint &viewportPoint)
{
    const double zoom = qBound(smallestZoom, transform().m11() * factor, largestZoom);
    const QPointF anchor = mapToScene(viewportPoint);
    setTransform(QTransform::fromScale(zoom, zoom));
    const QPoint drift = mapFromScene(anchor) - viewportPoint;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
}

// The score and the energy bar lie over the play's sprites.
void GameWidget::createPlayScene()
{
    scoreItem = new ScoreItem;
    updateScoreLabel(play->score());
    play->scene()->addItem(scoreItem);
    energyBar = std::make_unique<EnergyBar>(play->scene());
}

void GameWidget::connectPlay()
{
    connect(play.get(), &GamePlay::scoreChanged, this, &GameWidget::updateScoreLabel);
    connect(play.get(), &GamePlay::energyFilled, this, &GameWidget::setEnergyBarFull);
    connect(play.get(), &GamePlay::energyChanged, this, &GameWidget::setEnergyBarCurrent);
    connect(play.get(), &GamePlay::soundRequested, this, &GameWidget::playSound);
    connect(play.get(), &GamePlay::finished, this, &GameWidget::playFinished);
}

// Built while the state is notRunning, so it shows "Game over" until the first game.
void GameWidget::createResultScene()
{
    resultScene = new ResultScene;
    connect(resultScene->playButton(), &QPushButton::clicked, this, &GameWidget::playLevel);
    connect(resultScene->quitButton(), &QPushButton::clicked, this, &GameWidget::quitGameWidget);
    updateResultText();
}

void GameWidget::setUpView()
{
    setScene(resultScene);
    setSceneRect(windowRect);
    setRenderHint(QPainter::Antialiasing, true);
    setBackgroundBrush(QBrush(Qt::gray));
    // The background is one colour: filling it is cheaper than copying a cached picture.
    setCacheMode(QGraphicsView::CacheNone);
    // Every item of the scenes sets up the painter as it needs it.
    setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setDragMode(QGraphicsView::ScrollHandDrag);
    resize(gameViewSize);
}

void GameWidget::createTimer()
{
    timer = new QuickTimer(this);
    connect(timer, &QuickTimer::timeout, play.get(), &GamePlay::step);
}

void GameWidget::fillKeyMap()
{
    keyMap.insert(Qt::Key_Up, Qt::Key_Up);
    keyMap.insert(Qt::Key_Down, Qt::Key_Down);
    keyMap.insert(Qt::Key_Left, Qt::Key_Left);
    keyMap.insert(Qt::Key_Right, Qt::Key_Right);
    keyMap.insert(Qt::Key_Space, Qt::Key_Space);
    keyMap.insert(Qt::Key_Z, Qt::Key_Space);
    keyMap.insert(Qt::Key_Delete, Qt::Key_Delete);
}

// A plain widget over the viewport rather than a scene item: the play scene holds only
// the sprites and their two overlays.
void GameWidget::createPauseLabel()
{
    pauseLabel = new QLabel(viewport());
    pauseLabel->setObjectName(QStringLiteral("pauseLabel"));
    pauseLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    pauseLabel->setFont(GameFonts::pause());
    pauseLabel->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background-color: rgba(0, 0, 0, 160); padding: 12px 32px; }"));
    pauseLabel->hide();
}

void GameWidget::setBackgroundColor(const QString &colorName)
{
    const QColor color = QColor::fromString(colorName);
    setBackgroundBrush(QBrush(color.isValid() ? color : QColor(Qt::gray)));
}

bool GameWidget::isPlaying() const
{
    return framesRunning && play->state() == running && scene() == play->scene();
}

bool GameWidget::isAdding() const
{
    return editor && editor->isAddingMode();
}

bool GameWidget::isPauseKey(const QKeyEvent *event) const
{
    return !event->isAutoRepeat()
           && (event->key() == Qt::Key_P || event->key() == Qt::Key_Escape);
}

// Centred on the field; the text is set here so that it follows the installed language.
void GameWidget::showPauseLabel(bool show)
{
    if (!show) {
        pauseLabel->hide();
        return;
    }
    pauseLabel->setText(tr("Paused"));
    pauseLabel->adjustSize();
    QRect place = pauseLabel->rect();
    place.moveCenter(mapFromScene(windowRect.center()));
    pauseLabel->move(place.topLeft());
    pauseLabel->raise();
    pauseLabel->show();
}

void GameWidget::endPause()
{
    if (!gamePaused)
        return;
    gamePaused = false;
    timer->blockSignals(false);
    if (soundEngine)
        soundEngine->setPaused(false);
    showPauseLabel(false);
    emit paused(false);
}

void GameWidget::handleKey(QKeyEvent *event, bool pressed)
{
    if (event->isAutoRepeat() || !keyMap.contains(event->key())) {
        event->ignore();
        return;
    }
    if (play->handleKey(keyMap.value(event->key()), pressed))
        event->accept();
    else
        event->ignore();
}
