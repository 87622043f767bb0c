#ifndef TAVIK_GAMEWIDGET_H
#define TAVIK_GAMEWIDGET_H

#include "game/gameplay.h"
#include "game/leveleditor.h"
#include "level/spriteparameter.h"

#include <QGraphicsView>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class LocalStore;
class EnergyBar;
class Level;
class QGraphicsScene;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QuickTimer;
class ResultScene;
class ScoreItem;
class SoundEngine;
class Sprite;

// The view in which a level is played. It owns the level, the play (GamePlay), the frame
// timer and the scenes, shows one scene at a time, hands the play's sound requests to the
// sound engine, shows the score and the energy bar the play reports, translates the keys
// for the play, and shows the end-of-level screen.
//
// One frame, on every 10 ms tick: one step of the play.
//
// In edit mode it shows the level editor's scene (given with setEditor()), whose sprite bar
// sits over the view's top-left corner and whose parameter table the main window places
// beside it. Without an editor there is no edit mode.
class GameWidget : public QGraphicsView
{
    Q_OBJECT

public:
    using GameState = GamePlay::GameState;
    static constexpr GameState notRunning = GamePlay::notRunning;
    static constexpr GameState running = GamePlay::running;
    static constexpr GameState levelCompleted = GamePlay::levelCompleted;

    // Levels, their images and sounds are read from the pages in cache.
    explicit GameWidget(LocalStore &cache, QWidget *parent = nullptr);
    ~GameWidget() override;

    // 610 x 610 for the game, the editor's smallest size in edit mode.
    QSize sizeHint() const override;

    // Reads the locally stored level page; its name is the one the score is carried to.
    void openLevel(const QString &pageName);
    // The pages to download before the level is played or edited.
    QStringList getLevelFiles(bool withMeta) const;
    // Plays the edited sprites from the editor's view position (viewTop, the scene y of
    // the view's top). The end of the game emits gameTestFinished() instead of showing
    // the result screen.
    void startGameTest(const QList<SpriteParameter> &items, double viewTop);

    GameState getGameState() const;
    // A running game (or test game) stands still while paused.
    bool isPaused() const;
    // The "Paused" text over the field; visible while paused.
    QLabel *getPauseLabel() const;
    int getScore() const;
    bool isTestMode() const;
    bool isEditMode() const;
    Sprite *getPlayerSprite() const;
    Level *getLevel() const;
    GamePlay *getGamePlay() const;
    QGraphicsScene *getPlayScene() const;
    ResultScene *getResultScene() const;
    ScoreItem *getScoreItem() const;
    EnergyBar *getEnergyBar() const;
    QuickTimer *getTimer() const;
    // The view owns the editor from now on.
    void setEditor(std::unique_ptr<LevelEditor> levelEditor);
    LevelEditor *getEditor() const;
    // The editor's table, created without a parent: the main window puts it into its
    // layout. Null without an editor.
    QWidget *getParameterWidget() const;

    // Set by the main window; not owned. Without it the game is silent.
    SoundEngine *soundEngine = nullptr;

Q_SIGNALS:
    void sceneChanged();
    // The edited level is (true) or is no longer (false) the saved one; the editor's
    // undo and redo can lead back to it.
    void editsCleanChanged(bool clean);
    // The next level's page, or an empty name when the player quits.
    void askPage(const QString &pageName);
    void gameTestFinished();
    // The game stood still (true) or goes on (false).
    void paused(bool nowPaused);

public Q_SLOTS:
    void startGame();
    // Starts a test game of the edited level from the view position, or ends it.
    void toggleTestPlay();
    // Stops a running game; the state stays running until the next start.
    void stopGame();
    void startEdit();
    void closeEditMode();
    // Writes the edited level to the store's temporary file; false if it failed.
    bool saveTemporaryFile();
    // After a successful save: the editor's present state is the saved one.
    void markLevelSaved();
    // The result screen of the game that ended (or of none: "Game over").
    void displayResult();
    void updateResultText();
    void updateScoreText();
    void setEnergyBarFull(int fullValue);
    void setEnergyBarCurrent(int currentValue);
    // P and Escape call togglePause() while a game runs; outside a running game both
    // slots do nothing.
    void setPaused(bool pause);
    void togglePause();
    // An invalid colour name gives grey.
    void setBackgroundColor(const QString &colorName);

private Q_SLOTS:
    void playSound(int index);
    void playFinished(GamePlay::GameState state);
    void playLevel();
    void quitGameWidget();
    void updateScoreLabel(int score);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // In the editor: zooms by factor, keeping the scene point under viewportPoint where
    // it is; and the keys Ctrl+plus, Ctrl+minus and Ctrl+0 (100 %).
    void zoomEdit(double factor, const QPoint &viewportPoint);
    bool handleZoomKey(QKeyEvent *event);
    void createPlayScene();
    void connectPlay();
    void createResultScene();
    void setUpView();
    void createTimer();
    void fillKeyMap();
    void createPauseLabel();

    void startPlay(double levelEnd);
    // Stops the frames and the sound; the sprites are the play's.
    void haltFrames();
    void handleKey(QKeyEvent *event, bool pressed);
    bool isPlaying() const;
    bool isAdding() const;
    bool isPauseKey(const QKeyEvent *event) const;
    void showPauseLabel(bool show);
    // Leaves the pause without restarting the frames or the sound: for a game that stops
    // or starts anew.
    void endPause();

    LocalStore &cache;
    std::unique_ptr<Level> level;
    std::unique_ptr<GamePlay> play;
    ResultScene *resultScene = nullptr;
    std::unique_ptr<LevelEditor> editor;
    ScoreItem *scoreItem = nullptr;
    std::unique_ptr<EnergyBar> energyBar;
    QuickTimer *timer = nullptr;
    QMap<int, int> keyMap;
    bool editMode = false;
    bool testMode = false;
    // Between startGame() and stopGame(): the frame timer drives the play (the state
    // stays running after a stop from outside, so it cannot tell).
    bool framesRunning = false;
    bool gamePaused = false;
    QLabel *pauseLabel = nullptr;
    // The editor's scroll bar values when the test game began.
    QPoint testScrollPosition;
};

#endif
