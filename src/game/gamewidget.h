#ifndef TAVIK_GAMEWIDGET_H
#define TAVIK_GAMEWIDGET_H

#include "game/collisiongrid.h"
#include "level/spriteparameter.h"

#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class EnergyBar;
class Level;
class QGraphicsScene;
class QKeyEvent;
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
class GameWidget : public QGraphicsView
{
    Q_OBJECT

public:
    enum GameState { notRunning = 0, running = 1, levelCompleted = 2 };

    explicit GameWidget(QWidget *parent = nullptr);
    ~GameWidget() override;

    // Reads the locally stored level page; its kinds become the sprites' currentLevel.
    void openLevel(const QString &pageName);
    // The pages to download before the level is played or edited.
    QStringList getLevelFiles(bool withMeta) const;
    // Plays the edited sprites from the editor's view position (viewTop, the scene y of
    // the view's top). The end of the game emits gameTestFinished() instead of showing
    // the result screen.
    void startGameTest(const QList<SpriteParameter> &items, double viewTop);

    int getGameState() const;
    int getScore() const;
    bool isTestMode() const;
    Sprite *getPlayerSprite() const;
    Level *getLevel() const;
    QGraphicsScene *getPlayScene() const;
    ResultScene *getResultScene() const;
    ScoreItem *getScoreItem() const;
    EnergyBar *getEnergyBar() const;
    QuickTimer *getTimer() const;

    // Set by the main window; not owned. Without it the game is silent.
    SoundEngine *soundEngine = nullptr;

Q_SIGNALS:
    void sceneChanged();
    // The next level's page, or an empty name when the player quits.
    void askPage(const QString &pageName);
    void gameTestFinished();

public Q_SLOTS:
    void startGame();
    // Stops a running game; the state stays running until the next start.
    void stopGame();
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

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void createPlayScene();
    void createResultScene();
    void setUpView();
    void createTimer();
    void fillKeyMap();

    void carryOrResetScore();
    void setBackgroundColor(const QString &colorName);
    void spawnRevealedInstances();
    void spawnSprite(const SpriteParameter &instance);
    void addToPlayScene(Sprite *sprite);
    double levelEndPosition() const;
    void completeLevel();
    void handleKey(QKeyEvent *event, bool pressed);

    std::unique_ptr<Level> level;
    QGraphicsScene *playScene = nullptr;
    ResultScene *resultScene = nullptr;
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
};

#endif
