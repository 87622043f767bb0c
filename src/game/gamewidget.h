#ifndef TAVIK_GAMEWIDGET_H
#define TAVIK_GAMEWIDGET_H

#include "game/collisiongrid.h"
#include "level/spriteparameter.h"

#include <QGraphicsView>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class EditScene;
class LocalStore;
class EnergyBar;
class Level;
class ParameterWidget;
class QGraphicsScene;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QuickTimer;
class ResultScene;
class ScoreItem;
class SoundEngine;
class Sprite;

// The view in which a level is played. It owns the level, the frame timer and its scenes,
// shows one scene at a time, scrolls the level and spawns its sprites as they come into
// the window, creates the shots, removes the sprites that ask for it, hands the sprites'
// sound requests to the sound engine, keeps the score and the energy bar, translates the
// keys for the player's sprite, and shows the end-of-level screen.
//
// One frame, on every 10 ms tick: the play scene's advance() (the sprites move, fire,
// collide, explode and ask for removal), then readLevel().
//
// In edit mode it shows the level editor's scene (EditScene), whose sprite bar sits over
// the view's top-left corner and whose parameter table the main window places beside it.
class GameWidget : public QGraphicsView
{
    Q_OBJECT

public:
    enum GameState { notRunning = 0, running = 1, levelCompleted = 2 };

    // Levels, their images and sounds are read from the pages in cache.
    explicit GameWidget(LocalStore &cache, QWidget *parent = nullptr);
    ~GameWidget() override;

    // 610 x 610 for the game, the editor's smallest size in edit mode.
    QSize sizeHint() const override;

    // Reads the locally stored level page; its kinds become the sprites' currentLevel.
    void openLevel(const QString &pageName);
    // The pages to download before the level is played or edited.
    QStringList getLevelFiles(bool withMeta) const;
    // Plays the edited sprites from the editor's view position (viewTop, the scene y of
    // the view's top). The end of the game emits gameTestFinished() instead of showing
    // the result screen.
    void startGameTest(const QList<SpriteParameter> &items, double viewTop);

    int getGameState() const;
    // A running game (or test game) stands still while paused.
    bool isPaused() const;
    // The "Paused" text over the field; visible while paused.
    QLabel *getPauseLabel() const;
    int getScore() const;
    bool isTestMode() const;
    bool isEditMode() const;
    Sprite *getPlayerSprite() const;
    Level *getLevel() const;
    QGraphicsScene *getPlayScene() const;
    ResultScene *getResultScene() const;
    ScoreItem *getScoreItem() const;
    EnergyBar *getEnergyBar() const;
    QuickTimer *getTimer() const;
    EditScene *getEditScene() const;
    // Created without a parent; the main window puts it into its layout.
    ParameterWidget *getParameterWidget() const;

    // The editor's internal operations, carried out by the edit scene.
    void buildSpriteToolBar();
    void addSpriteBarAction(const QString &iconName, const QString &text, int id, bool checked);
    void updateSpriteBarIcon(const QString &pixmapName, int id);
    void setAddCursor(const QString &pixmapName);
    void updateEditRect();

    // Set by the main window; not owned. Without it the game is silent.
    SoundEngine *soundEngine = nullptr;

Q_SIGNALS:
    void sceneChanged();
    // The next level's page, or an empty name when the player quits.
    void askPage(const QString &pageName);
    void gameTestFinished();
    // The game stood still (true) or goes on (false).
    void paused(bool nowPaused);

public Q_SLOTS:
    void startGame();
    // Starts a test game of the edited level from the view position, or ends it.
    void trigGameTest();
    // Stops a running game; the state stays running until the next start.
    void stopGame();
    void startEdit();
    void closeEditMode();
    // Writes the edited level to the store's temporary file; false if it failed.
    bool saveTemporaryFile();
    void deleteAllSprites();
    void createFireSprite(SpriteParameter paramFire);
    void destroySprite();
    void readLevel();
    void playSound(int index, int repeatTimes);
    void playSound(int index);
    void displayResult();
    void updateResultText();
    void updateScoreText();
    void playLevel();
    void quitGameWidget();
    void createScoreSprite();
    void setScore(int newScore);
    void changeScore(int scoreVariation);
    void updateScoreLabel();
    void createEnergyBarItem();
    void setEnergyBarFull(int fullValue);
    void setEnergyBarCurrent(int currentValue);
    void setParameterMode(int mode);
    void spriteBarClicked(int spriteIndex);
    void addSpriteToEditScene(SpriteParameter parameter);
    void spriteSelected(SpriteParameter parameter);
    void spriteMoved(SpriteParameter parameter);
    void parameterChanged(const QByteArray &text);
    void removeCurrentSprite();
    void editSelectionChanged();
    // P and Escape call togglePause() while a game runs; outside a running game both
    // slots do nothing.
    void setPaused(bool pause);
    void togglePause();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void createPlayScene();
    void createEditScene();
    void createResultScene();
    void setUpView();
    void createTimer();
    void fillKeyMap();
    void createPauseLabel();

    void carryOrResetScore();
    void setBackgroundColor(const QString &colorName);
    void spawnRevealedInstances();
    void spawnSprite(const SpriteParameter &instance);
    void addToPlayScene(Sprite *sprite);
    double levelEndPosition() const;
    void completeLevel();
    void handleKey(QKeyEvent *event, bool pressed);
    bool isPlaying() const;
    bool isPauseKey(const QKeyEvent *event) const;
    void showPauseLabel(bool show);
    // Leaves the pause without restarting the frames or the sound: for a game that stops
    // or starts anew.
    void endPause();

    LocalStore &cache;
    std::unique_ptr<Level> level;
    QGraphicsScene *playScene = nullptr;
    ResultScene *resultScene = nullptr;
    EditScene *editScene = nullptr;
    CollisionGrid collisionGrid;
    QString levelName;
    QString carriedLevelName;
    Sprite *playerSprite = nullptr;
    ScoreItem *scoreItem = nullptr;
    int score = 0;
    int carriedScore = 0;
    std::unique_ptr<EnergyBar> energyBar;
    QuickTimer *timer = nullptr;
    QMap<int, int> keyMap;
    int gameState = notRunning;
    bool editMode = false;
    bool testMode = false;
    // Between startGame() and stopGame(): the frame timer drives the play scene (the
    // state stays running after a stop from outside, so it cannot tell).
    bool framesRunning = false;
    bool gamePaused = false;
    QLabel *pauseLabel = nullptr;
    // The editor's scroll bar values when the test game began.
    QPoint testScrollPosition;
};

#endif
