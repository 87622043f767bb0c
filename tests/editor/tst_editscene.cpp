#include "audio/quicktimer.h"
#include "editor/editrect.h"
#include "editor/editscene.h"
#include "editor/parameterwidget.h"
#include "editor/simpledialogwidget.h"
#include "editor/spritebar.h"
#include "game/gamewidget.h"
#include "game/sprite.h"
#include "level/levelreader.h"
#include "level/levelwriter.h"
#include "gamefixture.h"
#include "resources/resources.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "messagecapture.h"
#include "testfiles.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace GameFixture;

namespace {

enum Kind { playerKind, enemyKind, rockKind, shotKind };

// Rows of the table's value column.
enum SpriteRow { shapeRow = 0, xRow = 1, yRow = 2, zRow = 3, xSpeedRow = 4, ySpeedRow = 5,
                 collisionRow = 7, lifeRow = 10 };
enum LevelRow { lengthRow = 0, speedRow = 1, colorRow = 2 };
enum KindRow { idRow = 0, pixmapRow = 1, kindXSpeedRow = 5 + xSpeedRow };

const QString levelName = QStringLiteral("levels/edit.tvk");
const QByteArray errorLine = "Error : GameWidget::parameterChanged called without any selected sprite";
const int valueColumn = 2;

// Four kinds (player 20 x 20, enemy 32 x 16, rock 40 x 40, shot 4 x 8) over 1000 pixels.
Level editLevel()
{
    Level level;
    level.data.levelLength = -1000;
    level.data.scrollingSpeed = 0.5;
    level.data.backgroundColor = "black";
    SpriteParameter player = parameter(playerKind, 0, 0, 1, 5);
    player.xSpeed = 3;
    player.ySpeed = 3;
    player.fireIndex = shotKind;
    player.fireDelay = 4;
    SpriteParameter enemy = parameter(enemyKind, 0, 0, 1, 3);
    enemy.ySpeed = 1;
    SpriteParameter shot = parameter(shotKind, 0, 0, 2, 1);
    shot.ySpeed = -5;
    shot.limitPolicy = 1;
    level.data.kinds = {kind(playerKind, "player.png", {20, 20}, player),
                        kind(enemyKind, "enemy.png", {32, 16}, enemy),
                        kind(rockKind, "rock.png", {40, 40}, parameter(rockKind, 0, 0, 0, 5)),
                        kind(shotKind, "shot.png", {4, 8}, shot)};
    return level;
}

// Records compared without their instance numbers, in a fixed order.
QList<SpriteParameter> normalised(QList<SpriteParameter> records)
{
    for (SpriteParameter &record : records) {
        record.instanceId = 0;
        record.firedBy = -1;
    }
    std::sort(records.begin(), records.end(), [](const SpriteParameter &a, const SpriteParameter &b) {
        return a.toText() < b.toText();
    });
    return records;
}

QList<SpriteParameter> instanceRecords(const Level &level)
{
    QList<SpriteParameter> records;
    for (const auto &entry : level.instances)
        records.append(entry.second);
    return normalised(records);
}

// Answers the next modal widget from inside its event loop.
void answerModal(std::function<void(QWidget *)> answer, int attempts = 100)
{
    QTimer::singleShot(0, [answer, attempts] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            answer(modal);
        else if (attempts > 0)
            answerModal(answer, attempts - 1);
    });
}

} // namespace

class TestEditScene : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startEditShowsTheWholeLevel();
    void zoomKeepsThePointUnderTheCursor();
    void clickAddsACentredSprite_data();
    void clickAddsACentredSprite();
    void playerButtonAddsNothing();
    void doubleClickAddsTwice();
    void dragMovesOnlyThePressedSprite();
    void dragKeepsTheSpriteInTheEditRect();
    void deleteKeepsThePlayer();
    void deleteRemovesAnEnemyAtOnce();
    void deleteAfterDeselectingRemovesNothing();
    void spriteTableEdit();
    void spriteTableEditWithoutSprite();
    void levelTableEdit();
    void levelLengthResizesTheScene();
    void kindTableEditKeepsExistingSprites();
    void pixmapNameChangeUpdatesTheKind();
    void missingImagesShowTheBrokenFile();
    void addKindFromACopy();
    void addKindRefusals_data();
    void addKindRefusals();
    void kindEditAfterCancelledDialog();
    void testGameFromAScrolledView();
    void testGameEndsByItselfAndReturns();
    void saveDuringATestKeepsTheTestRunning();
    void saveTemporaryFileReadsBack();
    void closeAndReopen();
    void undoAndRedoLeadBackToTheSameBytes_data();
    void undoAndRedoLeadBackToTheSameBytes();
    void removedSpriteComesBackInItsPlace();
    void oneDragIsOneUndoStep();
    void twoDragsAreTwoUndoSteps();
    void cleanStateFollowsTheSave();
    void undoButtonsNameTheCommand();
    void testGameStaysOutOfTheStack();
    void reopeningEmptiesTheStack();
    void keysChooseTheToolModes_data();
    void keysChooseTheToolModes();
    void modeKeysRestDuringATestGame();
    void modifierClicksBuildASelectionThatMovesTogether();
    void bandSelectsAndDeleteKeepsThePlayer();

private:
    void openAndEdit(const Level &level);
    EditScene *edit() const { return widget->findChild<EditScene *>(); }
    ParameterWidget *table() const { return edit()->parameterTable(); }
    QString cell(int row) const;
    void setCell(int row, const QString &text);
    QList<Sprite *> sprites() const { return edit()->sprites(); }
    QList<Sprite *> spritesOfKind(int kind) const;
    QPoint viewPoint(const QPointF &scenePosition) const;
    void click(const QPointF &scenePosition, Qt::KeyboardModifiers modifiers = {});
    void clickSprite(Sprite *sprite);
    void clickBar(int id);
    QAction *barAction(int id) const;
    QStringList barTexts() const;
    double viewTop() const;
    void frame();
    QByteArray savedBytes();
    void activate();
    void drag(const QPointF &from, const QList<QPoint> &moves);
    void addKindCopyOf(const QString &base);

    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<GameWidget> widget;
};

void TestEditScene::initTestCase()
{
    initResources();
}

void TestEditScene::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImage(cache(), "player.png", opaqueImage(20, 20)));
    QVERIFY(saveImage(cache(), "enemy.png", opaqueImage(32, 16)));
    QVERIFY(saveImage(cache(), "rock.png", opaqueImage(40, 40)));
    QVERIFY(saveImage(cache(), "shot.png", opaqueImage(4, 8)));
    QVERIFY(saveImage(cache(), "enemytwo.png", opaqueImage(24, 12)));
    widget = std::make_unique<GameWidget>(cache());
    widget->setEditor(std::make_unique<EditScene>(widget->getLevel(), widget.get()));
}

void TestEditScene::cleanup()
{
    widget.reset();
    flushDeletes();
    store.reset();
    home.reset();
}

// The player at the bottom, an enemy in the middle and a rock near the top.
void TestEditScene::openAndEdit(const Level &level)
{
    QVERIFY(LevelWriter(cache().localPath(levelName, CreatePath)).write(level));
    widget->openLevel(levelName);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->startEdit();
}

QString TestEditScene::cell(int row) const
{
    return table()->table->item(row, valueColumn)->text();
}

// What the user's edit of a value cell ends in.
void TestEditScene::setCell(int row, const QString &text)
{
    table()->table->item(row, valueColumn)->setText(text);
}

QList<Sprite *> TestEditScene::spritesOfKind(int kind) const
{
    QList<Sprite *> result;
    const QList<Sprite *> all = sprites();
    for (Sprite *sprite : all)
        if (sprite->getShapeIndex() == kind)
            result.append(sprite);
    return result;
}

QPoint TestEditScene::viewPoint(const QPointF &scenePosition) const
{
    return widget->mapFromScene(scenePosition);
}

void TestEditScene::click(const QPointF &scenePosition, Qt::KeyboardModifiers modifiers)
{
    widget->centerOn(scenePosition);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, modifiers, viewPoint(scenePosition));
}

void TestEditScene::clickSprite(Sprite *sprite)
{
    const SpriteParameter parameter = sprite->getParameter();
    click(QPointF(parameter.x + 5, parameter.y + 5));
}

QAction *TestEditScene::barAction(int id) const
{
    return edit()->spriteBar()->actionOf(id);
}

void TestEditScene::clickBar(int id)
{
    QAction *action = barAction(id);
    QVERIFY(action);
    QWidget *button = edit()->spriteBar()->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

QStringList TestEditScene::barTexts() const
{
    QStringList texts;
    const QList<QAction *> actions = edit()->spriteBar()->actionGroup()->actions();
    for (QAction *action : actions)
        texts.append(action->text());
    return texts;
}

double TestEditScene::viewTop() const
{
    return widget->mapToScene(QPoint(0, 0)).y();
}

void TestEditScene::frame()
{
    widget->getPlayScene()->advance();
    widget->getGamePlay()->scrollOneStep();
}

// Ctrl+wheel zooms about the cursor: the scene point under it stays where it was on the
// screen. Ctrl+minus zooms out about the middle, Ctrl+0 goes back to 100 %, and a test
// game is drawn at 100 % whatever the editor's zoom.
void TestEditScene::zoomKeepsThePointUnderTheCursor()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    const QPoint cursor(200, 300);
    const QPointF under = widget->mapToScene(cursor);
    QWheelEvent wheel(QPointF(cursor), widget->viewport()->mapToGlobal(QPointF(cursor)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget->viewport(), &wheel);
    QCOMPARE(widget->transform().m11(), 1.25);
    QVERIFY2((widget->mapFromScene(under) - cursor).manhattanLength() <= 1,
             qPrintable(QString("moved to %1,%2").arg(widget->mapFromScene(under).x()).arg(widget->mapFromScene(under).y())));

    QTest::keyClick(widget.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(widget->transform().m11(), 1.0);
    QTest::keyClick(widget.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(widget->transform().m11(), 0.8);
    QTest::keyClick(widget.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(widget->transform().m11(), 1.0);

    QTest::keyClick(widget.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(widget->transform().m11(), 1.25);
    widget->toggleTestPlay();
    QCOMPARE(widget->transform().m11(), 1.0);
}

void TestEditScene::startEditShowsTheWholeLevel()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, rockKind, 100, -600));
    openAndEdit(level);

    QVERIFY(widget->isEditMode());
    QCOMPARE(widget->scene(), static_cast<QGraphicsScene *>(edit()));
    QCOMPARE(normalised(edit()->spriteRecords()), instanceRecords(level));
    const QRectF whole(-300, -1000, 600, 1300);
    QCOMPARE(edit()->sceneRect(), whole);
    QCOMPARE(widget->sceneRect(), whole);
    QCOMPARE(edit()->editBounds().top, -1000.0);
    QCOMPARE(edit()->editBounds().bottom, 300.0);
    QCOMPARE(widget->size(), QSize(620, 610));
    QCOMPARE(widget->minimumSize(), QSize(620, 610));
    QCOMPARE(widget->backgroundBrush(), QBrush(QColor("black")));
    QCOMPARE(widget->dragMode(), QGraphicsView::ScrollHandDrag);

    SpriteBar *bar = edit()->spriteBar();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->parentWidget(), static_cast<QWidget *>(widget.get()));
    QCOMPARE(bar->windowTitle(), QString("Sprites"));
    QCOMPARE(bar->pos(), QPoint(0, 0));
    QCOMPARE(barTexts(), (QStringList{"Select and Move", "Player sprite", "Add: enemy.png",
                                      "Add: rock.png", "Add: shot.png",
                                      "Add a new kind of sprite..."}));
    QVERIFY(barAction(EditScene::selectAndMove)->isChecked());
    QCOMPARE(barAction(rockKind)->data(), QVariant(int(rockKind)));

    QVERIFY(table()->isVisible());
    QVERIFY(!table()->parentWidget());
    QCOMPARE(table()->windowTitle(), QString("Level global Parameters"));
    QCOMPARE(cell(lengthRow), QString("-1000"));
    QCOMPARE(cell(colorRow), QString("black"));
    QCOMPARE(edit()->getSelectedKind(), int(EditScene::selectAndMove));
    QVERIFY(!edit()->isAddingMode());
    QCOMPARE(widget->viewport()->cursor().shape(), Qt::OpenHandCursor);
}

void TestEditScene::clickAddsACentredSprite_data()
{
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("position");
    QTest::newRow("inside") << QPointF(10, -500) << QPointF(-6, -508);
    QTest::newRow("bottom edge") << QPointF(50, 296) << QPointF(34, 284);   // ends at y 300
    QTest::newRow("top edge") << QPointF(50, -996) << QPointF(34, -1000);
    QTest::newRow("left edge") << QPointF(-290, 0) << QPointF(-300, -8);
    QTest::newRow("right edge") << QPointF(290, 0) << QPointF(268, -8);
}

// The 32 x 16 enemy is centred on the click; at an edge it is pushed inside.
void TestEditScene::clickAddsACentredSprite()
{
    QFETCH(QPointF, target);
    QFETCH(QPointF, position);
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    clickBar(enemyKind);
    QVERIFY(edit()->isAddingMode());
    QCOMPARE(edit()->getSelectedKind(), int(enemyKind));
    QCOMPARE(table()->windowTitle(), QString("Sprite Kind Default Parameters"));
    QCOMPARE(cell(idRow), QString("1"));
    QCOMPARE(cell(pixmapRow), QString("enemy.png"));
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), QSize(32, 16));

    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    click(target);
    QCOMPARE(changed.size(), 1);
    const QList<Sprite *> added = spritesOfKind(enemyKind);
    QCOMPARE(added.size(), 1);
    QCOMPARE(widget->mapToScene(viewPoint(target)), target);   // the view maps whole pixels
    const SpriteParameter parameter = added.first()->getParameter();
    QCOMPARE(QPointF(parameter.x, parameter.y), position);
    QCOMPARE(parameter.ySpeed, 1.0);   // the kind's defaults
    QCOMPARE(parameter.lifePoints, 3);
    // Not passed to the view: nothing selected, the table still shows the kind.
    QVERIFY(edit()->selectedItems().isEmpty());
    QCOMPARE(edit()->getParameterMode(), int(EditScene::kindParameters));
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), QSize(32, 16));
}

void TestEditScene::playerButtonAddsNothing()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    clickBar(playerKind);
    QVERIFY(edit()->isAddingMode());
    QCOMPARE(cell(idRow), QString("0"));
    QCOMPARE(cell(pixmapRow), QString("player.png"));
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    click(QPointF(0, 0));
    QCOMPARE(sprites().size(), 1);
    QCOMPARE(changed.size(), 0);

    // Back in select and move, a click on empty space adds nothing either.
    clickBar(EditScene::selectAndMove);
    QVERIFY(!edit()->isAddingMode());
    QCOMPARE(table()->windowTitle(), QString("Level global Parameters"));
    QCOMPARE(widget->viewport()->cursor().shape(), Qt::OpenHandCursor);
    click(QPointF(0, 0));
    QCOMPARE(sprites().size(), 1);
}

void TestEditScene::doubleClickAddsTwice()
{
    openAndEdit(editLevel());
    clickBar(rockKind);
    // A quick double click: press, release, double click, release.
    click(QPointF(0, -400));
    const QPoint point = viewPoint(QPointF(0, -400));
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(spritesOfKind(rockKind).size(), 2);
    QVERIFY(edit()->selectedItems().isEmpty());
    QCOMPARE(edit()->getParameterMode(), int(EditScene::kindParameters));
}

void TestEditScene::dragMovesOnlyThePressedSprite()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, rockKind, -40, -220));
    openAndEdit(level);
    Sprite *enemy = spritesOfKind(enemyKind).first();
    Sprite *rock = spritesOfKind(rockKind).first();
    rock->setSelected(true);

    widget->centerOn(QPointF(-80, -200));
    const QPoint start = viewPoint(QPointF(-95, -195));
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, start);
    QCOMPARE(edit()->getCurrentSprite(), enemy);
    QCOMPARE(table()->windowTitle(), QString("Sprite Parameters"));
    QTest::mouseMove(widget->viewport(), start + QPoint(10, 20));
    QTest::mouseMove(widget->viewport(), start + QPoint(30, 40));
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, start + QPoint(30, 40));

    QCOMPARE(enemy->getParameter().x, -70.0);
    QCOMPARE(enemy->getParameter().y, -160.0);
    QCOMPARE(rock->getParameter().x, -40.0);
    QCOMPARE(rock->getParameter().y, -220.0);
    QVERIFY(changed.size() >= 1);
    QCOMPARE(cell(xRow), QString("-70"));
    QCOMPARE(cell(yRow), QString("-160"));
}

void TestEditScene::dragKeepsTheSpriteInTheEditRect()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, 100, 200));
    openAndEdit(level);
    Sprite *enemy = sprites().first();
    widget->centerOn(QPointF(100, 200));
    const QPoint start = viewPoint(QPointF(105, 205));
    QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(widget->viewport(), start + QPoint(0, 150));
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, start + QPoint(0, 150));
    // The selectable sprite is one pixel larger than its image.
    QCOMPARE(enemy->getParameter().y, 300.0 - enemy->getHeight());
    QCOMPARE(enemy->getParameter().x, 100.0);
}

void TestEditScene::deleteKeepsThePlayer()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    clickSprite(sprites().first());
    QCOMPARE(edit()->getCurrentSprite(), sprites().first());
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    flushDeletes();
    QCOMPARE(sprites().size(), 1);
    QCOMPARE(changed.size(), 0);
}

void TestEditScene::deleteRemovesAnEnemyAtOnce()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    clickSprite(spritesOfKind(enemyKind).first());
    QVERIFY(!edit()->selectedItems().isEmpty());
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.get(), &release);
    QVERIFY(release.isAccepted());
    QCOMPARE(changed.size(), 1);
    // Gone from the scene before the deferred deletion.
    QVERIFY(spritesOfKind(enemyKind).isEmpty());
    QVERIFY(!edit()->getCurrentSprite());
    QCOMPARE(table()->windowTitle(), QString("Level global Parameters"));
    flushDeletes();
    QCOMPARE(sprites().size(), 1);
}

void TestEditScene::deleteAfterDeselectingRemovesNothing()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    clickSprite(sprites().first());
    QCOMPARE(table()->windowTitle(), QString("Sprite Parameters"));
    click(QPointF(100, -400));   // empty space
    QVERIFY(edit()->selectedItems().isEmpty());
    QCOMPARE(table()->windowTitle(), QString("Level global Parameters"));
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    QCOMPARE(sprites().size(), 1);
}

void TestEditScene::spriteTableEdit()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, rockKind, 100, -600));
    openAndEdit(level);
    Sprite *enemy = spritesOfKind(enemyKind).first();
    clickSprite(enemy);
    QCOMPARE(edit()->getParameterMode(), int(EditScene::spriteParameters));
    QCOMPARE(table()->table->rowCount(), 11);
    QCOMPARE(cell(shapeRow), QString("1"));
    QCOMPARE(cell(xRow), QString("-100"));
    QVERIFY(table()->table->item(xRow, valueColumn)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(table()->table->item(shapeRow, valueColumn)->flags() & Qt::ItemIsEditable));

    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    setCell(xRow, "-1000");   // left of the edit rectangle
    QCOMPARE(changed.size(), 1);
    QCOMPARE(enemy->getParameter().x, -300.0);
    QCOMPARE(cell(xRow), QString("-300"));
    setCell(zRow, "99");
    QCOMPARE(enemy->getParameter().z, 20.0);
    QCOMPARE(cell(zRow), QString("20"));
    setCell(xSpeedRow, "1e3");
    QCOMPARE(enemy->getParameter().xSpeed, 10.0);
    QCOMPARE(cell(xSpeedRow), QString("10"));
    setCell(collisionRow, "7");
    QCOMPARE(enemy->getParameter().collisionPolicy, 0);
    setCell(lifeRow, "abc");
    QCOMPARE(enemy->getParameter().lifePoints, 1);
    QCOMPARE(cell(lifeRow), QString("1"));
    setCell(yRow, "290");   // the kind is 16 high
    QCOMPARE(enemy->getParameter().y, 284.0);
    QCOMPARE(cell(yRow), QString("284"));
    QCOMPARE(changed.size(), 6);
    // The other sprite is untouched.
    QCOMPARE(normalised({spritesOfKind(rockKind).first()->getParameter()}),
             normalised({instance(level, rockKind, 100, -600)}));
}

void TestEditScene::spriteTableEditWithoutSprite()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    Sprite *enemy = sprites().first();
    // A press that reached the sprite without selecting it, then Delete.
    emit enemy->spriteSelected(enemy->getParameter());
    QCOMPARE(edit()->getParameterMode(), int(EditScene::spriteParameters));
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    QVERIFY(sprites().isEmpty());
    QCOMPARE(edit()->getParameterMode(), int(EditScene::spriteParameters));

    MessageCapture output;
    setCell(xRow, "-1000");
    QCOMPARE(output.text(), QString::fromLatin1(errorLine + '\n'));
    QCOMPARE(cell(xRow), QString("-300"));
}

void TestEditScene::levelTableEdit()
{
    openAndEdit(editLevel());
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    setCell(speedRow, "100");
    QCOMPARE(widget->getLevel()->data.scrollingSpeed, 10.0);
    QCOMPARE(cell(speedRow), QString("10"));
    setCell(colorRow, "#102030");
    QCOMPARE(widget->backgroundBrush(), QBrush(QColor("#102030")));
    setCell(colorRow, "no such colour");
    QCOMPARE(cell(colorRow), QString("lightgray"));
    QCOMPARE(widget->getLevel()->data.backgroundColor, QByteArray("lightgray"));
    QCOMPARE(widget->backgroundBrush(), QBrush(QColor("lightgray")));
    QCOMPARE(changed.size(), 3);
    // The kinds are not part of the table and stay.
    QCOMPARE(widget->getLevel()->data.kinds, editLevel().data.kinds);
}

void TestEditScene::levelLengthResizesTheScene()
{
    openAndEdit(editLevel());
    setCell(lengthRow, "-2000");
    QCOMPARE(widget->getLevel()->data.levelLength, -2000.0);
    const QRectF taller(-300, -2000, 600, 2300);
    QCOMPARE(edit()->sceneRect(), taller);
    QCOMPARE(widget->sceneRect(), taller);
    QCOMPARE(edit()->editBounds().top, -2000.0);
    setCell(lengthRow, "-100");   // shorter than the shortest level
    QCOMPARE(cell(lengthRow), QString("-500"));
    QCOMPARE(widget->sceneRect(), QRectF(-300, -500, 600, 800));

    // A sprite can now be added only down to the new top.
    clickBar(rockKind);
    click(QPointF(0, -495));
    QCOMPARE(spritesOfKind(rockKind).first()->getParameter().y, -500.0);
}

void TestEditScene::kindTableEditKeepsExistingSprites()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    Sprite *old = sprites().first();
    clickBar(enemyKind);
    QCOMPARE(table()->table->rowCount(), 16);
    QVERIFY(!(table()->table->item(idRow, valueColumn)->flags() & Qt::ItemIsEditable));
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    setCell(kindXSpeedRow, "42");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(cell(kindXSpeedRow), QString("10"));
    QCOMPARE(widget->getLevel()->getSpriteDefaultParameters(enemyKind).xSpeed, 10.0);
    QCOMPARE(old->getParameter().xSpeed, 0.0);
    // The image size is read from the image itself.
    QCOMPARE(widget->getLevel()->getSpriteKindWidth(enemyKind), 32);

    click(QPointF(0, -500));
    const QList<Sprite *> enemies = spritesOfKind(enemyKind);
    QCOMPARE(enemies.size(), 2);
    QCOMPARE(enemies.last()->getParameter().xSpeed, 10.0);
    QCOMPARE(old->getParameter().xSpeed, 0.0);
}

void TestEditScene::pixmapNameChangeUpdatesTheKind()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, enemyKind, 268, 100));   // at the right edge
    level.addSprite(instance(level, rockKind, 100, -600));
    openAndEdit(level);
    clickBar(enemyKind);
    const QImage oldIcon = barAction(enemyKind)->icon().pixmap(QSize(64, 64)).toImage();

    setCell(pixmapRow, "enemy two.png");   // filtered to enemytwo.png, 24 x 12
    QCOMPARE(cell(pixmapRow), QString("enemytwo.png"));
    QCOMPARE(widget->getLevel()->getSpriteKindPixmapName(enemyKind), QString("enemytwo.png"));
    QCOMPARE(widget->getLevel()->getSpriteKindWidth(enemyKind), 24);
    QCOMPARE(widget->getLevel()->getSpriteKindHeight(enemyKind), 12);
    for (Sprite *enemy : spritesOfKind(enemyKind))
        QCOMPARE(enemy->pixmap().size(), QSize(24, 12));
    QCOMPARE(spritesOfKind(rockKind).first()->pixmap().size(), QSize(40, 40));
    // Each keeps its own place, clamped with the new size.
    QList<double> positions;
    for (Sprite *enemy : spritesOfKind(enemyKind))
        positions.append(enemy->getParameter().x);
    std::sort(positions.begin(), positions.end());
    QCOMPARE(positions, (QList<double>{-100, 268}));
    QCOMPARE(barAction(enemyKind)->icon().availableSizes().value(0), QSize(24, 12));
    QVERIFY(barAction(enemyKind)->icon().pixmap(QSize(64, 64)).toImage() != oldIcon);
    QCOMPARE(edit()->getAddCursorPixmapName(), QString("enemytwo.png"));
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), QSize(24, 12));
    QCOMPARE(widget->viewport()->cursor().hotSpot(), QPoint(12, 6));
    // The button text keeps the name it was built with until the bar is rebuilt.
    widget->startEdit();
    QVERIFY(barTexts().contains("Add: enemytwo.png"));
}

void TestEditScene::missingImagesShowTheBrokenFile()
{
    Level level = editLevel();
    level.data.kinds[rockKind].pixmapName = "missing.png";
    level.addSprite(instance(level, rockKind, 0, 0));
    openAndEdit(level);
    const QSize broken = QPixmap(":/images/file_broken.png").size();
    QVERIFY(!broken.isEmpty());
    QCOMPARE(barAction(rockKind)->icon().availableSizes().value(0), broken);
    QCOMPARE(sprites().first()->pixmap().size(), broken);
    clickBar(rockKind);
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), broken);
}

void TestEditScene::addKindFromACopy()
{
    Level level = editLevel();
    openAndEdit(level);
    QString proposed;
    QString title;
    QString messageText;
    answerModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<SimpleDialogWidget *>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        proposed = dialog->text();
        auto *line = dialog->findChild<QLineEdit *>();
        line->setText("2");
        answerModal([&](QWidget *box) {
            auto *message = qobject_cast<QMessageBox *>(box);
            QVERIFY(message);
            messageText = message->text();
            message->accept();
        });
        QTest::keyClick(line, Qt::Key_Return);
    });
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    clickBar(EditScene::addNewKind);

    QCOMPARE(title, QString("Add a new kind of sprite"));
    QCOMPARE(proposed, QString("3"));
    QCOMPARE(messageText, QString("We have added a copy of the asked sprite kind.\n"
                                  "Please edit the parameters of this new sprite kind."));
    QVERIFY(changed.size() >= 1);
    const Level *edited = widget->getLevel();
    QCOMPARE(edited->data.kinds.size(), 5);
    SpriteKind expected = level.data.kinds.at(rockKind);
    expected.id = 4;
    expected.defaults.shapeIndex = 4;
    QCOMPARE(edited->data.kinds.at(4), expected);

    QCOMPARE(barTexts().last(), QString("Add: rock.png"));
    QAction *added = barAction(4);
    QVERIFY(added && added->isChecked());
    QCOMPARE(edit()->getSelectedKind(), 4);
    QVERIFY(edit()->isAddingMode());
    QCOMPARE(cell(idRow), QString("4"));
    QCOMPARE(edit()->getAddCursorPixmapName(), QString("rock.png"));
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), QSize(40, 40));

    click(QPointF(0, -500));
    QCOMPARE(spritesOfKind(4).size(), 1);
}

void TestEditScene::addKindRefusals_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancelled") << "2" << false;
    QTest::newRow("not a number") << "two" << true;
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("beyond the kinds") << "4" << true;
}

// The editor was adding rocks; afterwards nothing is added and no kind appears.
void TestEditScene::addKindRefusals()
{
    QFETCH(QString, answer);
    QFETCH(bool, accept);
    openAndEdit(editLevel());
    clickBar(rockKind);
    bool answered = false;
    answerModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<SimpleDialogWidget *>(modal);
        QVERIFY(dialog);
        dialog->setText(answer);
        answered = true;
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    clickBar(EditScene::addNewKind);
    QVERIFY(answered);
    QCOMPARE(widget->getLevel()->data.kinds.size(), 4);
    QCOMPARE(barTexts().size(), 6);
    QCOMPARE(edit()->getSelectedKind(), int(EditScene::addNewKind));
    click(QPointF(0, -500));
    QVERIFY(sprites().isEmpty());
}

void TestEditScene::kindEditAfterCancelledDialog()
{
    openAndEdit(editLevel());
    clickBar(rockKind);
    answerModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    clickBar(EditScene::addNewKind);
    QCOMPARE(cell(idRow), QString("2"));
    MessageCapture output;
    setCell(kindXSpeedRow, "4");
    QCOMPARE(widget->getLevel()->getSpriteDefaultParameters(rockKind).xSpeed, 4.0);
    QVERIFY(output.text().isEmpty());
}

void TestEditScene::testGameFromAScrolledView()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, rockKind, 100, -900));      // above the view
    level.addSprite(instance(level, enemyKind, -100, -400));    // in the view, collides
    level.addSprite(instance(level, rockKind, -200, -400));     // in the view, no collisions
    openAndEdit(level);
    clickSprite(spritesOfKind(enemyKind).first());
    widget->centerOn(QPointF(0, -500));
    const double top = viewTop();
    QVERIFY(top < -700 && top > -900);
    const QList<SpriteParameter> before = edit()->spriteRecords();

    widget->toggleTestPlay();
    widget->getTimer()->stop();
    QVERIFY(widget->isTestMode());
    QVERIFY(!widget->isEditMode());
    QCOMPARE(widget->getGameState(), int(GameWidget::running));
    QCOMPARE(widget->scene(), widget->getPlayScene());
    QVERIFY(!edit()->spriteBar()->isVisible());
    QVERIFY(!table()->isEnabled());
    QVERIFY(!edit()->isAddingMode());

    const double shift = -300 - top;
    const Level *tested = widget->getLevel();
    QCOMPARE(widget->getGamePlay()->levelEnd(), -1000 + shift);
    QList<SpriteParameter> expected = {instance(level, playerKind, 0, 250),
                                       instance(level, rockKind, 100, -900 + shift),
                                       instance(level, rockKind, -200, -400 + shift)};
    QCOMPARE(instanceRecords(*tested), normalised(expected));
    frame();
    QVERIFY(widget->getPlayerSprite());

    // The second trigger ends the test: the editor is back as it was.
    widget->toggleTestPlay();
    flushDeletes();
    QVERIFY(!widget->isTestMode());
    QVERIFY(widget->isEditMode());
    QCOMPARE(widget->scene(), static_cast<QGraphicsScene *>(edit()));
    QCOMPARE(normalised(edit()->spriteRecords()), normalised(before));
    QVERIFY(edit()->spriteBar()->isVisible());
    QVERIFY(table()->isEnabled());
    QCOMPARE(viewTop(), top);
    QCOMPARE(instanceRecords(*widget->getLevel()), normalised(before));
    QCOMPARE(widget->getPlayScene()->items().size(), 3);   // score and energy bar only
}

void TestEditScene::testGameEndsByItselfAndReturns()
{
    Level level = editLevel();
    level.data.scrollingSpeed = 10;
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    QSignalSpy finished(widget.get(), &GameWidget::gameTestFinished);
    widget->toggleTestPlay();
    widget->getTimer()->stop();
    int frames = 0;
    while (widget->isTestMode() && frames < 1000) {
        frame();
        ++frames;
    }
    QCOMPARE(frames, 71);   // from -300 past -1000 at 10 pixels a frame
    QCOMPARE(finished.size(), 1);
    QVERIFY(widget->isEditMode());
    QCOMPARE(widget->scene(), static_cast<QGraphicsScene *>(edit()));
    QCOMPARE(sprites().size(), 1);
    QVERIFY(table()->isEnabled());
    QVERIFY(edit()->spriteBar()->isVisible());
}

void TestEditScene::saveDuringATestKeepsTheTestRunning()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, rockKind, 100, -900));
    openAndEdit(level);
    widget->centerOn(QPointF(0, -500));
    const QList<SpriteParameter> edited = edit()->spriteRecords();
    widget->toggleTestPlay();
    widget->getTimer()->stop();
    const QList<SpriteParameter> tested = instanceRecords(*widget->getLevel());
    QVERIFY(widget->saveTemporaryFile());
    QCOMPARE(instanceRecords(*widget->getLevel()), tested);
    Level written;
    QVERIFY(LevelReader(cache().temporaryFilePath()).read(written));
    QCOMPARE(instanceRecords(written), normalised(edited));
    // The running test still spawns its instances: the rock comes into the window.
    int frames = 0;
    const auto spritesInPlay = [this] {
        const QList<QGraphicsItem *> items = widget->getPlayScene()->items();
        return std::count_if(items.begin(), items.end(),
                             [](QGraphicsItem *item) { return dynamic_cast<Sprite *>(item); });
    };
    while (spritesInPlay() < 2 && frames < 1000) {
        frame();
        ++frames;
    }
    QVERIFY(frames > 1 && frames < 1000);
    QVERIFY(widget->getPlayerSprite());
    widget->toggleTestPlay();
}

void TestEditScene::saveTemporaryFileReadsBack()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, rockKind, 100, -600));
    openAndEdit(level);
    // Add a shot, move the rock by the table, delete the enemy, change a kind and the level.
    clickBar(shotKind);
    click(QPointF(20, -300));
    clickBar(EditScene::selectAndMove);
    setCell(speedRow, "2");
    clickSprite(spritesOfKind(rockKind).first());
    setCell(xRow, "-20");
    clickSprite(spritesOfKind(enemyKind).first());
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    clickBar(rockKind);
    setCell(kindXSpeedRow, "2");

    QVERIFY(widget->saveTemporaryFile());
    QCOMPARE(cache().temporaryFilePath(), cache().localPath("protected/temporaryFile.tvk"));
    Level written;
    QVERIFY(LevelReader(cache().temporaryFilePath()).read(written));
    QCOMPARE(instanceRecords(written), normalised(edit()->spriteRecords()));
    QCOMPARE(written.instances.size(), size_t(3));
    QCOMPARE(written.data.scrollingSpeed, 2.0);
    QCOMPARE(written.data.kinds, widget->getLevel()->data.kinds);
    QCOMPARE(written.getSpriteDefaultParameters(rockKind).xSpeed, 2.0);
    QCOMPARE(instanceRecords(*widget->getLevel()), instanceRecords(written));
    const QByteArray file = readWholeFile(cache().temporaryFilePath());
    QVERIFY(file.startsWith("[Tavik File]\n0\n"));
}

void TestEditScene::closeAndReopen()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    clickBar(rockKind);
    widget->closeEditMode();
    QVERIFY(!widget->isEditMode());
    QVERIFY(!edit()->isAddingMode());
    QVERIFY(sprites().isEmpty());
    QVERIFY(!edit()->spriteBar()->isVisible());
    QVERIFY(!table()->isVisible());
    QCOMPARE(widget->size(), QSize(610, 610));
    QCOMPARE(widget->sceneRect(), QRectF(-300, -300, 600, 600));
    // Outside the editor there is nothing to test.
    widget->toggleTestPlay();
    QVERIFY(!widget->isTestMode());

    widget->startEdit();
    widget->startEdit();   // twice: the sprites are not doubled
    flushDeletes();
    QCOMPARE(normalised(edit()->spriteRecords()), instanceRecords(level));
    QCOMPARE(barTexts().size(), 6);
}

QByteArray TestEditScene::savedBytes()
{
    if (!widget->saveTemporaryFile())
        return QByteArray();
    return readWholeFile(cache().temporaryFilePath());
}

// Shortcuts reach only the active window.
void TestEditScene::activate()
{
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget.get()));
}

// A press at from, the moves by view offsets, the release after the last one.
void TestEditScene::drag(const QPointF &from, const QList<QPoint> &moves)
{
    widget->centerOn(from);
    const QPoint start = viewPoint(from);
    QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, start);
    for (const QPoint &move : moves)
        QTest::mouseMove(widget->viewport(), start + move);
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, start + moves.last());
}

void TestEditScene::addKindCopyOf(const QString &base)
{
    answerModal([base](QWidget *modal) {
        auto *dialog = qobject_cast<SimpleDialogWidget *>(modal);
        QVERIFY(dialog);
        dialog->setText(base);
        answerModal([](QWidget *box) { box->close(); });
        dialog->accept();
    });
    clickBar(EditScene::addNewKind);
}

void TestEditScene::undoAndRedoLeadBackToTheSameBytes_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("command");
    QTest::newRow("add a sprite") << 0 << "add a sprite";
    QTest::newRow("remove a sprite") << 1 << "remove a sprite";
    QTest::newRow("move a sprite") << 2 << "move a sprite";
    QTest::newRow("change a sprite") << 3 << "change a sprite's values";
    QTest::newRow("change the level") << 4 << "change the level's values";
    QTest::newRow("change a kind") << 5 << "change a kind's values";
    QTest::newRow("add a kind") << 6 << "add a kind of sprite";
}

// Each edit made with the mouse or the table, undone with Ctrl+Z and redone with
// Ctrl+Shift+Z and Ctrl+Y: the level is written byte for byte as before and after it.
void TestEditScene::undoAndRedoLeadBackToTheSameBytes()
{
    QFETCH(int, edit);
    const int steps = edit == 4 ? 2 : 1;
    QFETCH(QString, command);
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, enemyKind, 50, -200));
    level.addSprite(instance(level, rockKind, 100, -600));
    openAndEdit(level);
    EditScene *scene = this->edit();
    activate();
    const QByteArray original = readWholeFile(cache().localPath(levelName));
    QCOMPARE(savedBytes(), original);

    switch (edit) {
    case 0:
        clickBar(shotKind);
        click(QPointF(20, -300));
        break;
    case 1:
        clickSprite(spritesOfKind(enemyKind).first());
        QTest::keyClick(widget.get(), Qt::Key_Delete);
        break;
    case 2:
        drag(QPointF(105, -595), {QPoint(10, 10), QPoint(20, 30)});
        break;
    case 3:
        clickSprite(spritesOfKind(enemyKind).last());
        setCell(xRow, "-20");
        break;
    case 4:
        clickBar(EditScene::selectAndMove);
        setCell(lengthRow, "-1500");
        setCell(colorRow, "white");
        break;
    case 5:
        clickBar(rockKind);
        setCell(kindXSpeedRow, "2");
        break;
    case 6:
        addKindCopyOf("2");
        QCOMPARE(widget->getLevel()->data.kinds.size(), 5);
        activate();   // the dialogs were the active windows
        break;
    }
    QCOMPARE(scene->undoStack()->count(), steps);
    QCOMPARE(scene->undoStack()->undoText(), command);
    const QByteArray edited = savedBytes();
    QVERIFY(edited != original);

    for (int step = steps; step > 0; --step)
        QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    flushDeletes();
    QCOMPARE(savedBytes(), original);
    QCOMPARE(widget->getLevel()->data.kinds.size(), 4);
    QCOMPARE(barTexts().size(), 6);
    if (edit == 4)
        QCOMPARE(scene->sceneRect().top(), -1000.0);

    for (int step = steps; step > 0; --step)
        QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(savedBytes(), edited);
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(widget.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(savedBytes(), edited);
}

// Among sprites of equal stacking value the order is the order of insertion: the undone
// removal puts the sprite back between its neighbours.
void TestEditScene::removedSpriteComesBackInItsPlace()
{
    Level level = editLevel();
    for (int x = -200; x <= 200; x += 100)
        level.addSprite(instance(level, enemyKind, x, -200));
    openAndEdit(level);
    const QList<SpriteParameter> before = edit()->spriteRecords();
    Sprite *middle = sprites().at(2);
    clickSprite(middle);
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    QCOMPARE(sprites().size(), 4);
    edit()->undoStack()->undo();
    QCOMPARE(sprites().at(2), middle);
    QCOMPARE(edit()->spriteRecords(), before);
}

void TestEditScene::oneDragIsOneUndoStep()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    Sprite *enemy = sprites().first();
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    drag(QPointF(-95, -195), {QPoint(5, 0), QPoint(10, 10), QPoint(20, 30), QPoint(30, 40)});
    QCOMPARE(enemy->getParameter().x, -70.0);
    QCOMPARE(enemy->getParameter().y, -160.0);
    QVERIFY(changed.size() >= 1);
    QCOMPARE(edit()->undoStack()->count(), 1);
    edit()->undoStack()->undo();
    QCOMPARE(enemy->getParameter().x, -100.0);
    QCOMPARE(enemy->getParameter().y, -200.0);
    // The table shows where the sprite is now.
    QCOMPARE(cell(xRow), QString("-100"));
    edit()->undoStack()->redo();
    QCOMPARE(enemy->getParameter().x, -70.0);
    QCOMPARE(enemy->getParameter().y, -160.0);
}

void TestEditScene::twoDragsAreTwoUndoSteps()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    Sprite *enemy = sprites().first();
    drag(QPointF(-95, -195), {QPoint(10, 10)});
    drag(QPointF(-85, -185), {QPoint(10, 10)});
    QCOMPARE(enemy->getParameter().x, -80.0);
    QCOMPARE(edit()->undoStack()->count(), 2);
    edit()->undoStack()->undo();
    QCOMPARE(enemy->getParameter().x, -90.0);
    QCOMPARE(enemy->getParameter().y, -190.0);
}

// Undoing back to the saved state leaves nothing to save; a save makes the present
// state the saved one.
void TestEditScene::cleanStateFollowsTheSave()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    QUndoStack *stack = edit()->undoStack();
    QVERIFY(stack->isClean());
    QSignalSpy clean(widget.get(), &GameWidget::editsCleanChanged);
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);

    clickSprite(sprites().first());
    setCell(xRow, "0");
    QCOMPARE(clean.size(), 1);
    QCOMPARE(clean.last().first().toBool(), false);
    QCOMPARE(changed.size(), 1);
    stack->undo();
    QCOMPARE(clean.size(), 2);
    QCOMPARE(clean.last().first().toBool(), true);
    QCOMPARE(changed.size(), 1);
    stack->redo();
    QCOMPARE(clean.last().first().toBool(), false);

    widget->markLevelSaved();
    QVERIFY(stack->isClean());
    QCOMPARE(clean.last().first().toBool(), true);
    setCell(xRow, "10");
    QVERIFY(!stack->isClean());
    stack->undo();
    QVERIFY(stack->isClean());
    QCOMPARE(sprites().first()->getParameter().x, 0.0);
    stack->undo();
    QVERIFY(!stack->isClean());
    QCOMPARE(clean.last().first().toBool(), false);
}

void TestEditScene::undoButtonsNameTheCommand()
{
    Level level = editLevel();
    openAndEdit(level);
    QAction *undo = edit()->undoAction();
    QAction *redo = edit()->redoAction();
    QVERIFY(edit()->spriteBar()->widgetForAction(undo));
    QVERIFY(edit()->spriteBar()->widgetForAction(redo));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    QVERIFY(undo->shortcuts().contains(QKeySequence("Ctrl+Z")));
    QVERIFY(redo->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
    QVERIFY(redo->shortcuts().contains(QKeySequence("Ctrl+Y")));

    clickBar(enemyKind);
    click(QPointF(0, -500));
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->toolTip(), QString("Undo add a sprite"));
    QTest::mouseClick(edit()->spriteBar()->widgetForAction(undo), Qt::LeftButton);
    QVERIFY(sprites().isEmpty());
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    QCOMPARE(redo->toolTip(), QString("Redo add a sprite"));
    QTest::mouseClick(edit()->spriteBar()->widgetForAction(redo), Qt::LeftButton);
    QCOMPARE(sprites().size(), 1);
}

// A test game changes the level's instances for the play; none of it is an edit, and
// the stack cannot be undone while the test runs.
void TestEditScene::testGameStaysOutOfTheStack()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    activate();
    clickBar(enemyKind);
    click(QPointF(0, -500));
    QCOMPARE(edit()->undoStack()->count(), 1);

    widget->toggleTestPlay();
    widget->getTimer()->stop();
    QVERIFY(widget->isTestMode());
    QVERIFY(!edit()->undoAction()->isEnabled());
    frame();
    edit()->undoAction()->trigger();
    QCOMPARE(edit()->undoStack()->index(), 1);
    widget->toggleTestPlay();
    flushDeletes();

    QVERIFY(widget->isEditMode());
    QCOMPARE(edit()->undoStack()->count(), 1);
    QCOMPARE(edit()->undoStack()->index(), 1);
    QVERIFY(edit()->undoAction()->isEnabled());
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(spritesOfKind(enemyKind).size(), 0);
    QCOMPARE(sprites().size(), 1);
}

void TestEditScene::reopeningEmptiesTheStack()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    clickSprite(sprites().first());
    setCell(xRow, "0");
    QCOMPARE(edit()->undoStack()->count(), 1);
    widget->closeEditMode();
    widget->openLevel(levelName);
    widget->startEdit();
    flushDeletes();
    QCOMPARE(edit()->undoStack()->count(), 0);
    QVERIFY(edit()->undoStack()->isClean());
    QCOMPARE(sprites().first()->getParameter().x, -100.0);
}

void TestEditScene::keysChooseTheToolModes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("adding");
    QTest::newRow("select and move") << int(Qt::Key_S) << int(EditScene::selectAndMove)
                                     << "Select and Move (S)" << false;
    QTest::newRow("player") << int(Qt::Key_0) << int(playerKind) << "Player sprite (0)" << true;
    QTest::newRow("enemy") << int(Qt::Key_1) << int(enemyKind) << "Add: enemy.png (1)" << true;
    QTest::newRow("shot") << int(Qt::Key_3) << int(shotKind) << "Add: shot.png (3)" << true;
}

void TestEditScene::keysChooseTheToolModes()
{
    QFETCH(int, key);
    QFETCH(int, id);
    QFETCH(QString, toolTip);
    QFETCH(bool, adding);
    openAndEdit(editLevel());
    activate();
    clickBar(rockKind);
    if (id == rockKind)
        clickBar(EditScene::selectAndMove);
    QCOMPARE(barAction(id)->toolTip(), toolTip);
    QCOMPARE(barAction(EditScene::addNewKind)->toolTip(),
             QString("Add a new kind of sprite... (N)"));

    QTest::keyClick(widget.get(), Qt::Key(key));
    QCOMPARE(edit()->getSelectedKind(), id);
    QVERIFY(barAction(id)->isChecked());
    QCOMPARE(edit()->isAddingMode(), adding);
}

void TestEditScene::modeKeysRestDuringATestGame()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    activate();
    widget->toggleTestPlay();
    widget->getTimer()->stop();
    QTest::keyClick(widget.get(), Qt::Key_2);
    QCOMPARE(edit()->getSelectedKind(), int(EditScene::selectAndMove));
    QVERIFY(!edit()->isAddingMode());
    widget->toggleTestPlay();
    QVERIFY(widget->isEditMode());
    QTest::keyClick(widget.get(), Qt::Key_2);
    QCOMPARE(edit()->getSelectedKind(), int(rockKind));
}

void TestEditScene::modifierClicksBuildASelectionThatMovesTogether()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, rockKind, 50, -220));
    level.addSprite(instance(level, rockKind, 150, -100));
    openAndEdit(level);
    Sprite *enemy = spritesOfKind(enemyKind).first();
    Sprite *rock = nullptr;
    Sprite *other = nullptr;
    for (Sprite *sprite : spritesOfKind(rockKind))
        (sprite->getParameter().x == 50 ? rock : other) = sprite;
    QVERIFY(rock && other);

    clickSprite(enemy);
    click(QPointF(55, -215), Qt::ShiftModifier);
    QVERIFY(enemy->isSelected() && rock->isSelected());
    click(QPointF(55, -215), Qt::ControlModifier);
    QVERIFY(!rock->isSelected());
    click(QPointF(55, -215), Qt::ControlModifier);
    QVERIFY(enemy->isSelected() && rock->isSelected() && !other->isSelected());

    widget->centerOn(QPointF(-40, -200));
    drag(QPointF(-95, -195), {QPoint(5, 5), QPoint(10, 20)});
    QCOMPARE(enemy->getParameter().x, -90.0);
    QCOMPARE(enemy->getParameter().y, -180.0);
    QCOMPARE(rock->getParameter().x, 60.0);
    QCOMPARE(rock->getParameter().y, -200.0);
    QCOMPARE(other->getParameter().x, 150.0);
    QCOMPARE(edit()->undoStack()->count(), 1);
    edit()->undoStack()->undo();
    QCOMPARE(enemy->getParameter().x, -100.0);
    QCOMPARE(rock->getParameter().x, 50.0);
    QCOMPARE(rock->getParameter().y, -220.0);
}

// A drag with Ctrl on empty space selects what the band touches; Delete takes the
// selection but the player away, in one step.
void TestEditScene::bandSelectsAndDeleteKeepsThePlayer()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, 200));
    level.addSprite(instance(level, enemyKind, 100, 200));
    level.addSprite(instance(level, rockKind, 100, -300));
    openAndEdit(level);
    const QByteArray original = savedBytes();
    widget->centerOn(QPointF(0, 150));
    const QPoint from = viewPoint(QPointF(-200, 150));
    const QPoint to = viewPoint(QPointF(200, 295));
    QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(widget->viewport(), (from + to) / 2);
    QTest::mouseMove(widget->viewport(), to);
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, to);
    QCOMPARE(edit()->selectedItems().size(), 3);
    QVERIFY(!spritesOfKind(rockKind).first()->isSelected());

    QTest::keyClick(widget.get(), Qt::Key_Delete);
    QCOMPARE(spritesOfKind(enemyKind).size(), 0);
    QCOMPARE(sprites().size(), 2);
    QCOMPARE(edit()->undoStack()->count(), 1);
    edit()->undoStack()->undo();
    QCOMPARE(savedBytes(), original);
}

QTEST_MAIN(TestEditScene)
#include "tst_editscene.moc"
