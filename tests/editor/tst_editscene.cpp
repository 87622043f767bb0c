/*
 * Drives the level editor as a user would, with mouse, keys, dialogs and table cells, and checks
 * what the scene, the table, the undo stack and the written file hold afterwards. Before every
 * test a temporary store is filled with images and a GameWidget gets an EditScene; openAndEdit
 * then writes a level, opens it and starts editing. The helpers turn scene positions into view
 * pixels, scrolling first, so the order of centring and mapping matters. Changes are judged by the
 * sprites' records, which are compared without instance numbers, or by the bytes of the saved
 * level.
 */
#include "audio/quicktimer.h"
#include "editor/clipboardtool.h"
#include "editor/editrect.h"
#include "editor/editscene.h"
#include "editor/parameterwidget.h"
#include "editor/simpledialogwidget.h"
#include "editor/snapgrid.h"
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
#include <QClipboard>
#include <QCursor>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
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

// The values serve as the kind's id, its index in the level's list, the id of its button in the
// sprite bar and the digit key that chooses it. Their order has to match the list built in
// editLevel.
enum Kind { playerKind, enemyKind, rockKind, shotKind };

// Rows of the table's value column.
enum SpriteRow { shapeRow = 0, xRow = 1, yRow = 2, zRow = 3, xSpeedRow = 4, ySpeedRow = 5,
                 collisionRow = 7, lifeRow = 10 };
enum LevelRow { lengthRow = 0, speedRow = 1, colorRow = 2 };
// The table of a kind has 16 rows: five of its own and then the 11 rows of a sprite. The x speed
// is therefore row 5 + 4 = 9 here and row 4 in the sprite's table.
enum KindRow { idRow = 0, pixmapRow = 1, kindXSpeedRow = 5 + xSpeedRow };

const QString levelName = QStringLiteral("levels/edit.tvk");
const QByteArray errorLine = "Error : GameWidget::parameterChanged called without any selected sprite";
const int valueColumn = 2;

// Four kinds (player 20 x 20, enemy 32 x 16, rock 40 x 40, shot 4 x 8) over 1000 pixels.
Level editLevel()
{
    Level level;
    // Levels run upwards, and y grows downwards, so the length is the y of the top edge. With the
    // bottom at 300 the scene for this level is 1300 pixels high.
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
    // Kinds are looked up by position, so the entry at index n has to carry id n.
    level.data.kinds = {kind(playerKind, "player.png", {20, 20}, player),
                        kind(enemyKind, "enemy.png", {32, 16}, enemy),
                        kind(rockKind, "rock.png", {40, 40}, parameter(rockKind, 0, 0, 0, 5)),
                        kind(shotKind, "shot.png", {4, 8}, shot)};
    return level;
}

// Records compared without their instance numbers, in a fixed order.
QList<SpriteParameter> normalised(QList<SpriteParameter> records)
{
    // Instance numbers and the link to the firing sprite depend on how a record came into being,
    // not on what was edited, so they are set to fixed values before records are compared.
    for (SpriteParameter &record : records) {
        record.instanceId = 0;
        record.firedBy = -1;
    }
    // The order of the text has no meaning of its own; it just gives the same order to the same
    // records, wherever the two lists came from.
    std::sort(records.begin(), records.end(), [](const SpriteParameter &a, const SpriteParameter &b) {
        return a.toText() < b.toText();
    });
    return records;
}

// Takes the records out of the level's map, so that a level can be compared with the editor's
// spriteRecords passed through normalised.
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
    // A modal dialog keeps its caller waiting in its own event loop, so the answer has to be
    // scheduled before the click that opens it. If no dialog is there yet, a new timer looks
    // again, up to 100 more times. After that it gives up quietly, which is why a test should
    // check that its answer ran. The function is captured by value because this call returns
    // before the timer fires.
    QTimer::singleShot(0, [answer, attempts] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            answer(modal);
        else if (attempts > 0)
            answerModal(answer, attempts - 1);
    });
}

} // namespace

// Qt Test calls init before and cleanup after every test and every data row, so no sprite, file or
// undo step carries over from one to the next. A failed QVERIFY or QCOMPARE in a helper leaves
// just that helper; the test that called it goes on.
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
    void tableShowsTheSelection_data();
    void tableShowsTheSelection();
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
    void tableShowsWhatTheSelectionShares();
    void selectionEditKeepsEachSpriteInside();
    void tableFollowsTheSelection();
    void copyAndPasteAddsOneShiftedStep_data();
    void copyAndPasteAddsOneShiftedStep();
    void cutKeepsThePlayerAndPasteBringsTheRestBack();
    void pasteIntoAnotherLevelFindsKindsByImage();
    void foreignClipboardTextAddsNothing_data();
    void foreignClipboardTextAddsNothing();
    void duplicateLeavesTheClipboardAlone();
    void clipboardActionsShowKeysAndRestDuringATest();
    void snapPutsAddedAndDraggedSpritesOnTheGrid_data();
    void snapPutsAddedAndDraggedSpritesOnTheGrid();
    void arrowsNudgeTheSelection_data();
    void arrowsNudgeTheSelection();
    void gridIsDrawnOnlyWhileSnapping();

private:
    void openAndEdit(const Level &level);
    // Looks the scene up among the widget's children, where init puts it by passing the widget as
    // its parent.
    EditScene *edit() const { return widget->findChild<EditScene *>(); }
    ParameterWidget *table() const { return edit()->parameterTable(); }
    QString cell(int row) const;
    void setCell(int row, const QString &text);
    // The tests rely on the order of this list: sprites added later come later, and an undone
    // removal has to return a sprite to its old index.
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
    void bandSelect(const QPointF &from, const QPointF &to);
    QList<Sprite *> threeEnemies(Level &level);
    void selectSprites(const QList<Sprite *> &chosen);
    void moveCursorAway();
    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    void chooseGridSize(int step);
    bool gridLineShownAt(const QPointF &scenePosition) const;

    // The first star reaches through the unique_ptr, the second is the TemporaryStore's own and
    // gives the LocalStore.
    LocalStore &cache() { return **store; }

    // Members are destroyed in the reverse of this order, the widget first and the home last, the
    // same order in which cleanup resets them.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<GameWidget> widget;
};

void TestEditScene::initTestCase()
{
    initResources();
}

// The home and the store have to exist before the widget, which is built over the store's cache.
// The images get the sizes that editLevel states for its kinds, so the clamping at the edges can
// be worked out from them. enemytwo.png belongs to no kind of editLevel; it is there for the tests
// that change an image or use a second level.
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

// The widget goes first, then the deletions it left pending are carried out, and both happen while
// the store and its files still exist.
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
    // The level goes through a file, so the Level of the test and the one the widget edits are
    // separate objects. A test can change or compare its own copy without touching the editor's.
    QVERIFY(LevelWriter(cache().localPath(levelName, CreatePath)).write(level));
    widget->openLevel(levelName);
    widget->show();
    // Mouse events and view positions need a window that is on the screen, so the wait comes
    // before editing starts.
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    widget->startEdit();
}

// Reads from whichever table is shown, so the same row number means another value once the
// selection or the tool changes. A value that differs within the selection reads as an empty
// string.
QString TestEditScene::cell(int row) const
{
    return table()->table->item(row, valueColumn)->text();
}

// What the user's edit of a value cell ends in.
void TestEditScene::setCell(int row, const QString &text)
{
    // Setting the text makes the table widget report a changed item, as typing does. The editor
    // may write a corrected or the former value back during this call, so tests read the cell
    // again afterwards.
    table()->table->item(row, valueColumn)->setText(text);
}

// Keeps the order of sprites(), so first() is the oldest sprite of the kind and last() the newest.
QList<Sprite *> TestEditScene::spritesOfKind(int kind) const
{
    QList<Sprite *> result;
    const QList<Sprite *> all = sprites();
    for (Sprite *sprite : all)
        if (sprite->getShapeIndex() == kind)
            result.append(sprite);
    return result;
}

// Depends on how the view is scrolled at this moment and rounds to whole pixels, so it has to be
// called after centerOn.
QPoint TestEditScene::viewPoint(const QPointF &scenePosition) const
{
    return widget->mapFromScene(scenePosition);
}

// Scrolls the place into view before mapping it. Near the edges of the scene the view cannot
// centre it fully, but the pixel is computed after the scrolling and is right in that case too.
void TestEditScene::click(const QPointF &scenePosition, Qt::KeyboardModifiers modifiers)
{
    widget->centerOn(scenePosition);
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, modifiers, viewPoint(scenePosition));
}

// Clicks five pixels right of and below the corner. That lies inside the player, the enemy and the
// rock, but the shot is just 4 pixels wide; selectSprites clicks in the middle and works for it as
// well.
void TestEditScene::clickSprite(Sprite *sprite)
{
    const SpriteParameter parameter = sprite->getParameter();
    click(QPointF(parameter.x + 5, parameter.y + 5));
}

// The id is the index of a kind or one of the tool constants of EditScene.
QAction *TestEditScene::barAction(int id) const
{
    return edit()->spriteBar()->actionOf(id);
}

// Clicks the real button instead of triggering the action, so the bar's own wiring is part of the
// test. With addNewKind the call does not return until the dialog has been closed.
void TestEditScene::clickBar(int id)
{
    QAction *action = barAction(id);
    QVERIFY(action);
    QWidget *button = edit()->spriteBar()->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Lists the actions of the tool group. The buttons for undo, clipboard and grid are on the same
// bar but are not counted, so a level of four kinds gives six texts.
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

// One step of a test game by hand: the sprites move first, then the level scrolls. Tests stop the
// timer beforehand, so that the number of steps is theirs alone.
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
    // The place lies well left of the middle, so a zoom about the middle of the view would move
    // the point and be noticed.
    const QPoint cursor(200, 300);
    const QPointF under = widget->mapToScene(cursor);
    // A turn of 120 is one notch of an ordinary wheel.
    QWheelEvent wheel(QPointF(cursor), widget->viewport()->mapToGlobal(QPointF(cursor)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget->viewport(), &wheel);
    QCOMPARE(widget->transform().m11(), 1.25);
    // Scene points are mapped to whole pixels, so one pixel of difference, over both axes
    // together, is allowed.
    QVERIFY2((widget->mapFromScene(under) - cursor).manhattanLength() <= 1,
             qPrintable(QString("moved to %1,%2").arg(widget->mapFromScene(under).x()).arg(widget->mapFromScene(under).y())));

    QTest::keyClick(widget.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(widget->transform().m11(), 1.0);
    QTest::keyClick(widget.get(), Qt::Key_Minus, Qt::ControlModifier);
    // One step is a factor of 1.25 in both directions, so below 100 % comes 1 / 1.25 = 0.8.
    QCOMPARE(widget->transform().m11(), 0.8);
    QTest::keyClick(widget.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(widget->transform().m11(), 1.0);

    // The editor has to be zoomed in before the test game starts; at 100 % the last check would
    // prove nothing.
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
    // From the top at -1000 down to 300, which makes 1300 pixels of height.
    const QRectF whole(-300, -1000, 600, 1300);
    QCOMPARE(edit()->sceneRect(), whole);
    QCOMPARE(widget->sceneRect(), whole);
    QCOMPARE(edit()->editBounds().top, -1000.0);
    QCOMPARE(edit()->editBounds().bottom, 300.0);
    // Ten pixels wider than the 610 that closeAndReopen expects outside the editor.
    QCOMPARE(widget->size(), QSize(620, 610));
    QCOMPARE(widget->minimumSize(), QSize(620, 610));
    QCOMPARE(widget->backgroundBrush(), QBrush(QColor("black")));
    QCOMPARE(widget->dragMode(), QGraphicsView::ScrollHandDrag);

    SpriteBar *bar = edit()->spriteBar();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->parentWidget(), static_cast<QWidget *>(widget.get()));
    QCOMPARE(bar->windowTitle(), QString("Sprites"));
    QCOMPARE(bar->pos(), QPoint(0, 0));
    // The player's button does not say "Add:", as a click with it places nothing.
    QCOMPARE(barTexts(), (QStringList{"Select and Move", "Player sprite", "Add: enemy.png",
                                      "Add: rock.png", "Add: shot.png",
                                      "Add a new kind of sprite..."}));
    QVERIFY(barAction(EditScene::selectAndMove)->isChecked());
    QCOMPARE(barAction(rockKind)->data(), QVariant(int(rockKind)));

    // The table is a window of its own, whereas the bar is a child of the widget. With the select
    // tool and nothing selected it shows the level's values.
    QVERIFY(table()->isVisible());
    QVERIFY(!table()->parentWidget());
    QCOMPARE(table()->windowTitle(), QString("Level global Parameters"));
    QCOMPARE(cell(lengthRow), QString("-1000"));
    QCOMPARE(cell(colorRow), QString("black"));
    QCOMPARE(edit()->getSelectedKind(), int(EditScene::selectAndMove));
    QVERIFY(!edit()->isAddingMode());
    QCOMPARE(widget->viewport()->cursor().shape(), Qt::OpenHandCursor);
}

// The expected corner is the click less half the image, (16, 8), moved inside where needed. For
// the bottom edge 296 - 8 = 288 would end at 304, so it becomes 300 - 16 = 284. On the right 290 -
// 16 = 274 becomes 300 - 32 = 268.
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
    // The cursor carries the kind's image while sprites are being added; its size tells which
    // image it is.
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), QSize(32, 16));

    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    click(target);
    // One click is one change, so one signal is expected, not one for the press and another for
    // the release.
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

// The player's button switches to the adding mode and shows the values of the kind, so they can be
// edited, yet a click in the scene leaves the one player alone and reports no change.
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
    // Qt delivers the second press of a quick double click as a double-click event. The scene has
    // to treat it like a press, or fast clicking would lose every other sprite.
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
    // The rock is selected beforehand to show that a Ctrl press followed by a movement moves the
    // pressed sprite alone. A press without Ctrl on a selected sprite takes the whole selection
    // along, as modifierClicksBuildASelectionThatMovesTogether checks.
    rock->setSelected(true);

    widget->centerOn(QPointF(-80, -200));
    const QPoint start = viewPoint(QPointF(-95, -195));
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, start);
    QCOMPARE(edit()->getCurrentSprite(), enemy);
    QCOMPARE(table()->windowTitle(), QString("Sprite Parameters"));
    // The offsets count from the press, not from the previous move: the enemy ends at -100 + 30 =
    // -70 and -200 + 40 = -160.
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
    // The press is five pixels inside the enemy. The drag by 150 would take its top from 200 to
    // 350, well past the bottom edge at 300.
    const QPoint start = viewPoint(QPointF(105, 205));
    QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(widget->viewport(), start + QPoint(0, 150));
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, start + QPoint(0, 150));
    // The selectable sprite is one pixel larger than its image.
    QCOMPARE(enemy->getParameter().y, 300.0 - enemy->getHeight());
    QCOMPARE(enemy->getParameter().x, 100.0);
}

void TestEditScene::tableShowsTheSelection_data()
{
    QTest::addColumn<bool>("addThenSelectTool");
    QTest::newRow("after a test play") << false;
    QTest::newRow("after adding, the select tool") << true;
}

// Whatever came in between, the table shows the sprite drawn selected, and Delete removes
// what is selected, nothing else.
void TestEditScene::tableShowsTheSelection()
{
    QFETCH(bool, addThenSelectTool);
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, rockKind, 100, -100));
    openAndEdit(level);
    clickSprite(spritesOfKind(enemyKind).first());
    // Adding a sprite with the enemy tool and going back with S could leave the table on the kind
    // or the level; so could a test game, which replaces the scene in the view for a while.
    if (addThenSelectTool) {
        clickBar(enemyKind);
        click(QPointF(0, 0));
        QTest::keyClick(widget.get(), Qt::Key_S);
    } else {
        widget->toggleTestPlay();
        // Without the timer no frame is played, so the test game ends where it began.
        widget->getTimer()->stop();
        widget->toggleTestPlay();
        flushDeletes();
    }
    // Starts from the sprites that are drawn selected and then asks the editor what it takes for
    // current. The two have to agree on one sprite.
    QList<Sprite *> selected = sprites();
    selected.removeIf([](const Sprite *sprite) { return !sprite->isSelected(); });
    QCOMPARE(selected.size(), 1);
    QCOMPARE(edit()->getParameterMode(), int(EditScene::spriteParameters));
    QCOMPARE(edit()->getCurrentSprite(), selected.first());

    const int count = int(sprites().size());
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    flushDeletes();
    QCOMPARE(sprites().size(), count - 1);
    // The sprite may be deleted by now; the list is searched for its address and the pointer is
    // not followed.
    QVERIFY(!sprites().contains(selected.first()));
}

// The player can be selected and shown in the table like the others, but Delete leaves it in place
// and does not report a change.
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
    // A release without a press is sent, so the removal has to be tied to the release of the key,
    // and the widget has to accept the event.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.get(), &release);
    QVERIFY(release.isAccepted());
    QCOMPARE(changed.size(), 1);
    // Gone from the scene before the deferred deletion.
    QVERIFY(spritesOfKind(enemyKind).isEmpty());
    // The current sprite has to be cleared together with the removal, or the table would go on
    // working on a sprite about to be deleted.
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
    // A click on empty space drops the selection and with it the current sprite, so the Delete
    // that follows has nothing to work on.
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
    // The rows that SpriteRow names are out of these eleven.
    QCOMPARE(table()->table->rowCount(), 11);
    QCOMPARE(cell(shapeRow), QString("1"));
    QCOMPARE(cell(xRow), QString("-100"));
    // The place can be edited but the shape cannot: it says which kind the sprite belongs to.
    QVERIFY(table()->table->item(xRow, valueColumn)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(table()->table->item(shapeRow, valueColumn)->flags() & Qt::ItemIsEditable));

    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    setCell(xRow, "-1000");   // left of the edit rectangle
    QCOMPARE(changed.size(), 1);
    QCOMPARE(enemy->getParameter().x, -300.0);
    QCOMPARE(cell(xRow), QString("-300"));
    // Out of range values are cut to the limit, here 20 for the stacking value and 10 for the
    // speed below, and the cell shows what was kept.
    setCell(zRow, "99");
    QCOMPARE(enemy->getParameter().z, 20.0);
    QCOMPARE(cell(zRow), QString("20"));
    // The notation with an exponent is read as a number: 1000, cut to 10.
    setCell(xSpeedRow, "1e3");
    QCOMPARE(enemy->getParameter().xSpeed, 10.0);
    QCOMPARE(cell(xSpeedRow), QString("10"));
    // A policy that does not exist becomes 0 instead of being cut to the nearest valid one.
    setCell(collisionRow, "7");
    QCOMPARE(enemy->getParameter().collisionPolicy, 0);
    const int lifePoints = enemy->getParameter().lifePoints;
    setCell(lifeRow, "abc");   // no number: refused
    QCOMPARE(enemy->getParameter().lifePoints, lifePoints);
    QCOMPARE(cell(lifeRow), QString::number(lifePoints));
    // Zero is a number and is accepted, but raised to the least allowed value of 1.
    setCell(lifeRow, "0");
    QCOMPARE(enemy->getParameter().lifePoints, 1);
    QCOMPARE(cell(lifeRow), QString("1"));
    setCell(yRow, "290");   // the kind is 16 high
    QCOMPARE(enemy->getParameter().y, 284.0);
    QCOMPARE(cell(yRow), QString("284"));
    // Six accepted edits: x, stacking value, x speed, collision policy, life points and y. The
    // refused "abc" sends no signal.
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
    // The signal is sent by hand, so the editor has a current sprite that is not selected.
    Sprite *enemy = sprites().first();
    // A press that reached the sprite without selecting it, then Delete.
    emit enemy->spriteSelected(enemy->getParameter());
    QCOMPARE(edit()->getParameterMode(), int(EditScene::spriteParameters));
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    QVERIFY(sprites().isEmpty());
    QCOMPARE(edit()->getParameterMode(), int(EditScene::spriteParameters));

    // The capture starts after the Delete, so the text compared comes from the table edit alone.
    MessageCapture output;
    setCell(xRow, "-1000");
    QCOMPARE(output.text(), QString::fromLatin1(errorLine + '\n'));
    // The table still validates the value, with no sprite to give it to: -1000 is cut to the left
    // edge.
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
    // A colour with a space is refused and the former value returns. A single word that is no
    // colour is accepted and replaced by lightgray, so it counts as a change.
    setCell(colorRow, "no such colour");   // no name holds a space: refused
    QCOMPARE(cell(colorRow), QString("#102030"));
    setCell(colorRow, "nosuchcolour");
    QCOMPARE(cell(colorRow), QString("lightgray"));
    QCOMPARE(widget->getLevel()->data.backgroundColor, QByteArray("lightgray"));
    QCOMPARE(widget->backgroundBrush(), QBrush(QColor("lightgray")));
    // The speed, the colour by number and the unknown name make three; the refused entry is not
    // reported.
    QCOMPARE(changed.size(), 3);
    // The kinds are not part of the table and stay.
    QCOMPARE(widget->getLevel()->data.kinds, editLevel().data.kinds);
}

void TestEditScene::levelLengthResizesTheScene()
{
    openAndEdit(editLevel());
    setCell(lengthRow, "-2000");
    QCOMPARE(widget->getLevel()->data.levelLength, -2000.0);
    // The bottom stays at 300, so a top at -2000 gives a height of 2300.
    const QRectF taller(-300, -2000, 600, 2300);
    QCOMPARE(edit()->sceneRect(), taller);
    QCOMPARE(widget->sceneRect(), taller);
    QCOMPARE(edit()->editBounds().top, -2000.0);
    setCell(lengthRow, "-100");   // shorter than the shortest level
    QCOMPARE(cell(lengthRow), QString("-500"));
    QCOMPARE(widget->sceneRect(), QRectF(-300, -500, 600, 800));

    // A sprite can now be added only down to the new top.
    clickBar(rockKind);
    // Centred on -495 the 40 pixel high rock would begin at -515, so it is pushed down to the new
    // top at -500.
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
    // Five rows of the kind and eleven of the sprite's defaults.
    QCOMPARE(table()->table->rowCount(), 16);
    QVERIFY(!(table()->table->item(idRow, valueColumn)->flags() & Qt::ItemIsEditable));
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    setCell(kindXSpeedRow, "42");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(cell(kindXSpeedRow), QString("10"));
    QCOMPARE(widget->getLevel()->getSpriteDefaultParameters(enemyKind).xSpeed, 10.0);
    // A placed sprite has its own copy of the values, so a changed default reaches just the
    // sprites added later.
    QCOMPARE(old->getParameter().xSpeed, 0.0);
    // The image size is read from the image itself.
    QCOMPARE(widget->getLevel()->getSpriteKindWidth(enemyKind), 32);

    click(QPointF(0, -500));
    const QList<Sprite *> enemies = spritesOfKind(enemyKind);
    QCOMPARE(enemies.size(), 2);
    // The newest enemy is the last in the list and takes the changed default, cut to 10, not the
    // 42 that was typed.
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
    // Taken before the change and enlarged to one size, so that the later comparison sees the
    // picture and not just its dimensions.
    const QImage oldIcon = barAction(enemyKind)->icon().pixmap(QSize(64, 64)).toImage();

    setCell(pixmapRow, "enemy two.png");   // no name holds a space: refused
    QCOMPARE(cell(pixmapRow), QString("enemy.png"));
    setCell(pixmapRow, "enemytwo.png");    // 24 x 12
    QCOMPARE(cell(pixmapRow), QString("enemytwo.png"));
    QCOMPARE(widget->getLevel()->getSpriteKindPixmapName(enemyKind), QString("enemytwo.png"));
    QCOMPARE(widget->getLevel()->getSpriteKindWidth(enemyKind), 24);
    QCOMPARE(widget->getLevel()->getSpriteKindHeight(enemyKind), 12);
    for (Sprite *enemy : spritesOfKind(enemyKind))
        QCOMPARE(enemy->pixmap().size(), QSize(24, 12));
    QCOMPARE(spritesOfKind(rockKind).first()->pixmap().size(), QSize(40, 40));
    // Each keeps its own place, clamped with the new size.
    QList<double> positions;
    // The narrower image still fits at the right edge, 268 + 24 being below 300, so neither sprite
    // is expected to move.
    for (Sprite *enemy : spritesOfKind(enemyKind))
        positions.append(enemy->getParameter().x);
    std::sort(positions.begin(), positions.end());
    QCOMPARE(positions, (QList<double>{-100, 268}));
    QCOMPARE(barAction(enemyKind)->icon().availableSizes().value(0), QSize(24, 12));
    QVERIFY(barAction(enemyKind)->icon().pixmap(QSize(64, 64)).toImage() != oldIcon);
    QCOMPARE(edit()->getAddCursorPixmapName(), QString("enemytwo.png"));
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), QSize(24, 12));
    // The hot spot is the middle of the image, half of 24 x 12, in keeping with sprites being
    // centred on the click.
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
    // The size is read from the resource itself and must not be empty; otherwise the comparisons
    // below could hold with no picture at all.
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
    // Two dialogs open one inside the other. The first answer is scheduled before the click on the
    // bar, and the second from inside the first, before Return is pressed, because the message box
    // keeps that key press waiting until it is closed. The captures by reference hold, since
    // clickBar returns after both are gone.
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
    // The dialog proposes the index of the last kind, 3 of the four.
    QCOMPARE(proposed, QString("3"));
    QCOMPARE(messageText, QString("We have added a copy of the asked sprite kind.\n"
                                  "Please edit the parameters of this new sprite kind."));
    QVERIFY(changed.size() >= 1);
    const Level *edited = widget->getLevel();
    QCOMPARE(edited->data.kinds.size(), 5);
    // The new kind is the rock in everything but its number, which has to be set in two places:
    // its own id and the shape index of its default values.
    SpriteKind expected = level.data.kinds.at(rockKind);
    expected.id = 4;
    expected.defaults.shapeIndex = 4;
    QCOMPARE(edited->data.kinds.at(4), expected);

    // The new button goes to the very end of the bar, behind the one for new kinds.
    QCOMPARE(barTexts().last(), QString("Add: rock.png"));
    QAction *added = barAction(4);
    QVERIFY(added && added->isChecked());
    QCOMPARE(edit()->getSelectedKind(), 4);
    QVERIFY(edit()->isAddingMode());
    QCOMPARE(cell(idRow), QString("4"));
    QCOMPARE(edit()->getAddCursorPixmapName(), QString("rock.png"));
    QCOMPARE(widget->viewport()->cursor().pixmap().size(), QSize(40, 40));

    // The new kind is at once the one being added, with no further click on the bar.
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
    // The four kinds have the indexes 0 to 3, so 4 is the first that names none.
    QTest::newRow("beyond the kinds") << "4" << true;
}

// The editor was adding rocks; afterwards nothing is added and no kind appears.
void TestEditScene::addKindRefusals()
{
    QFETCH(QString, answer);
    QFETCH(bool, accept);
    openAndEdit(editLevel());
    clickBar(rockKind);
    // answerModal gives up silently when no dialog comes. Without this flag the checks below would
    // hold even if the button had opened nothing.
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
    // The bar stays on the button for new kinds and not on the rock, so the click that follows
    // must add nothing.
    QCOMPARE(edit()->getSelectedKind(), int(EditScene::addNewKind));
    click(QPointF(0, -500));
    QVERIFY(sprites().isEmpty());
}

// After the cancelled dialog the table still shows the rock, although the tool chosen is the one
// for new kinds. An edit has to go to the kind the table shows, and without the message about a
// missing sprite.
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
    // Scrolled up, so the test has to begin in the middle of the level and not at its bottom.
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

    // The test game plays in a window from -300 to 300, so the level is moved down until the top
    // of the view lies at -300. With a top at -800 the shift would be 500: the rock at -900 goes
    // to -400 and the end of the level from -1000 to -500.
    const double shift = -300 - top;
    const Level *tested = widget->getLevel();
    QCOMPARE(widget->getGamePlay()->levelEnd(), -1000 + shift);
    // The player keeps its place in the window and is not shifted. The colliding enemy that was
    // already in view is left out, while the rock beside it, without collisions, stays.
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
    // The editor's sprites, the scroll position and the level's instances are checked separately,
    // because the test game had replaced the scene and shifted the instances.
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
    // From -300 to -1000 are 700 pixels, 70 frames at 10 pixels each; the end has to be passed,
    // which takes one more. The limit of 1000 keeps a game that does not end from hanging the
    // test.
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
    // These are the shifted instances that the running game uses. Saving has to write the editor's
    // sprites and yet leave these as they are.
    const QList<SpriteParameter> tested = instanceRecords(*widget->getLevel());
    QVERIFY(widget->saveTemporaryFile());
    QCOMPARE(instanceRecords(*widget->getLevel()), tested);
    Level written;
    QVERIFY(LevelReader(cache().temporaryFilePath()).read(written));
    QCOMPARE(instanceRecords(written), normalised(edited));
    // The running test still spawns its instances: the rock comes into the window.
    int frames = 0;
    // The play scene also holds the score and the energy bar, so the cast picks out the sprites.
    const auto spritesInPlay = [this] {
        const QList<QGraphicsItem *> items = widget->getPlayScene()->items();
        return std::count_if(items.begin(), items.end(),
                             [](QGraphicsItem *item) { return dynamic_cast<Sprite *>(item); });
    };
    // Waits for the second sprite besides the player. More than one frame is required afterwards,
    // so the rock was not simply there from the start.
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
    // speedRow and xRow are both row 1. Which value a cell changes depends on the table shown, so
    // the tool and the selection have to be set before each edit.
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
    // Three to begin with, the shot added and the enemy removed.
    QCOMPARE(written.instances.size(), size_t(3));
    QCOMPARE(written.data.scrollingSpeed, 2.0);
    QCOMPARE(written.data.kinds, widget->getLevel()->data.kinds);
    QCOMPARE(written.getSpriteDefaultParameters(rockKind).xSpeed, 2.0);
    // Saving also brings the widget's own level up to date with the sprites in the scene.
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
    // Closing gives the widget back the size and the scene rectangle of the game window.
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

// Bytes show any difference in value or in order, which the sorted records would hide. A failed
// save gives an empty array, which cannot equal a written level, as that begins with a header
// line.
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
    // Replaces whatever scroll position the caller had set. The list of moves must not be empty,
    // because the release uses its last entry.
    widget->centerOn(from);
    const QPoint start = viewPoint(from);
    QTest::mousePress(widget->viewport(), Qt::LeftButton, {}, start);
    for (const QPoint &move : moves)
        QTest::mouseMove(widget->viewport(), start + move);
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, {}, start + moves.last());
}

void TestEditScene::addKindCopyOf(const QString &base)
{
    // The base is captured by value, and the message box that follows gets its answer before
    // accept opens it. Closing the box is enough, as its text is not checked here.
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
    // The number chooses the case in the switch of the test; the text is what the undo stack calls
    // the edit. An image change is a change of the kind's values and shares their text.
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("command");
    QTest::newRow("add a sprite") << 0 << "add a sprite";
    QTest::newRow("remove a sprite") << 1 << "remove a sprite";
    QTest::newRow("move a sprite") << 2 << "move a sprite";
    QTest::newRow("change a sprite") << 3 << "change a sprite's values";
    QTest::newRow("change the level") << 4 << "change the level's values";
    QTest::newRow("change a kind") << 5 << "change a kind's values";
    QTest::newRow("add a kind") << 6 << "add a kind of sprite";
    QTest::newRow("change a kind's image") << 7 << "change a kind's values";
}

// Each edit made with the mouse or the table, undone with Ctrl+Z and redone with
// Ctrl+Shift+Z and Ctrl+Y: the level is written byte for byte as before and after it.
void TestEditScene::undoAndRedoLeadBackToTheSameBytes()
{
    QFETCH(int, edit);
    // The level case changes length and colour, which makes two commands, so undo and redo run
    // twice there. The name edit hides the member function of that name, hence this->edit() below.
    const int steps = edit == 4 ? 2 : 1;
    QFETCH(QString, command);
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, enemyKind, 50, -200));
    level.addSprite(instance(level, rockKind, 100, -600));
    if (edit == 7)
        level.addSprite(instance(level, enemyKind, 268, 100));   // the rock's image does not fit there
    openAndEdit(level);
    EditScene *scene = this->edit();
    activate();
    const QByteArray original = readWholeFile(cache().localPath(levelName));
    // Opening and saving without an edit has to give the file's bytes back; everything compared
    // below rests on that.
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
    case 7: {
        // The rock's image is 40 wide. The enemy at 268 would end at 308 and has to be pushed to
        // the left, so no sprite may be left at 268. Undo has to bring back the image and that
        // place together.
        clickBar(enemyKind);
        setCell(pixmapRow, "rock.png");
        QCOMPARE(spritesOfKind(enemyKind).size(), 3);
        const QList<Sprite *> all = sprites();
        QVERIFY(std::none_of(all.begin(), all.end(), [](Sprite *sprite) {
            return sprite->getParameter().x == 268;
        }));
        break;
    }
    }
    QCOMPARE(scene->undoStack()->count(), steps);
    QCOMPARE(scene->undoStack()->undoText(), command);
    const QByteArray edited = savedBytes();
    QVERIFY(edited != original);

    for (int step = steps; step > 0; --step)
        QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    // Sprites taken out by the undo may still wait for their deletion.
    flushDeletes();
    QCOMPARE(savedBytes(), original);
    // Checked in every case, but of weight when a kind was added: undo has to remove the kind and
    // its button.
    QCOMPARE(widget->getLevel()->data.kinds.size(), 4);
    QCOMPARE(barTexts().size(), 6);
    if (edit == 4)
        QCOMPARE(scene->sceneRect().top(), -1000.0);

    for (int step = steps; step > 0; --step)
        QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(savedBytes(), edited);
    // The first redo went through Ctrl+Shift+Z. One step back and Ctrl+Y shows that the second
    // shortcut does the same.
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(widget.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(savedBytes(), edited);
}

// Among sprites of equal stacking value the order is the order of insertion: the undone
// removal puts the sprite back between its neighbours.
void TestEditScene::removedSpriteComesBackInItsPlace()
{
    Level level = editLevel();
    // Five enemies at x -200, -100, 0, 100 and 200, so the one at index 2 has two neighbours on
    // each side.
    for (int x = -200; x <= 200; x += 100)
        level.addSprite(instance(level, enemyKind, x, -200));
    openAndEdit(level);
    const QList<SpriteParameter> before = edit()->spriteRecords();
    Sprite *middle = sprites().at(2);
    clickSprite(middle);
    QTest::keyClick(widget.get(), Qt::Key_Delete);
    QCOMPARE(sprites().size(), 4);
    edit()->undoStack()->undo();
    // The very same object is expected back, not a copy, and at its old index.
    QCOMPARE(sprites().at(2), middle);
    // Compared without normalised, whose sorting would hide a changed order.
    QCOMPARE(edit()->spriteRecords(), before);
}

void TestEditScene::oneDragIsOneUndoStep()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    Sprite *enemy = sprites().first();
    QSignalSpy changed(widget.get(), &GameWidget::sceneChanged);
    // The button stays down over four moves, so they belong to one command. Undo has to lead to
    // the place before the press and not to the last move but one.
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
    // The sprite now stands at (-90, -190), and the second press is again five pixels inside it.
    // The release in between closes the first command.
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
    // The edit itself is reported as a change. The undo and redo that follow report through
    // editsCleanChanged, so this count stays at 1 after the undo.
    QCOMPARE(changed.size(), 1);
    stack->undo();
    QCOMPARE(clean.size(), 2);
    QCOMPARE(clean.last().first().toBool(), true);
    QCOMPARE(changed.size(), 1);
    stack->redo();
    QCOMPARE(clean.last().first().toBool(), false);

    // Moves the clean mark to the present position of the stack, which then holds one applied
    // command.
    widget->markLevelSaved();
    QVERIFY(stack->isClean());
    QCOMPARE(clean.last().first().toBool(), true);
    setCell(xRow, "10");
    QVERIFY(!stack->isClean());
    stack->undo();
    QVERIFY(stack->isClean());
    QCOMPARE(sprites().first()->getParameter().x, 0.0);
    // Going back beyond the saved state is a difference too: the file has x 0 and the scene again
    // -100.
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
    // Nothing has been done yet, so neither button may be used.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    QVERIFY(undo->shortcuts().contains(QKeySequence("Ctrl+Z")));
    QVERIFY(redo->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
    QVERIFY(redo->shortcuts().contains(QKeySequence("Ctrl+Y")));

    clickBar(enemyKind);
    click(QPointF(0, -500));
    QVERIFY(undo->isEnabled());
    // The tool tip takes the name of the command, so it changes with each edit.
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
    // Triggering a disabled action does nothing. The index counts the commands applied, so it has
    // to stay at 1.
    edit()->undoAction()->trigger();
    QCOMPARE(edit()->undoStack()->index(), 1);
    widget->toggleTestPlay();
    flushDeletes();

    QVERIFY(widget->isEditMode());
    QCOMPARE(edit()->undoStack()->count(), 1);
    QCOMPARE(edit()->undoStack()->index(), 1);
    QVERIFY(edit()->undoAction()->isEnabled());
    // The edit made before the test game can still be undone afterwards: the enemy goes and the
    // player stays.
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
    // The edit was not saved, so opening the level again reads the old x from the file. The
    // commands on the stack refer to sprites that are gone and have to go with them.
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
    // The digit keys follow the indexes of the kinds, and each tool tip ends with its key.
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
    // Starting from the rock makes sure the key has a mode to change. A row for the rock itself
    // would start from the select tool.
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
    // The key has to be without effect while the test game runs, and the same key has to work
    // again afterwards.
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
    // The conditional picks which of the two pointers receives the sprite, so the test does not
    // depend on the order of the rocks.
    for (Sprite *sprite : spritesOfKind(rockKind))
        (sprite->getParameter().x == 50 ? rock : other) = sprite;
    QVERIFY(rock && other);

    clickSprite(enemy);
    // Shift adds to the selection, Ctrl switches one sprite: the second click takes the rock out
    // again and the third puts it back.
    click(QPointF(55, -215), Qt::ShiftModifier);
    QVERIFY(enemy->isSelected() && rock->isSelected());
    click(QPointF(55, -215), Qt::ControlModifier);
    QVERIFY(!rock->isSelected());
    click(QPointF(55, -215), Qt::ControlModifier);
    QVERIFY(enemy->isSelected() && rock->isSelected() && !other->isSelected());

    widget->centerOn(QPointF(-40, -200));
    // A press without a modifier on a selected sprite keeps the selection and moves all of it.
    // Both sprites go by the last offset (10, 20), in one undo step, and the rock that is not
    // selected stays.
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
    // The band runs from (-200, 150) to (200, 295). It touches both enemies and the player, which
    // makes three; the rock at y -300 is far above it.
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
    // The player and the rock are left.
    QCOMPARE(sprites().size(), 2);
    QCOMPARE(edit()->undoStack()->count(), 1);
    edit()->undoStack()->undo();
    QCOMPARE(savedBytes(), original);
}

// A Ctrl drag from empty space at from to to.
void TestEditScene::bandSelect(const QPointF &from, const QPointF &to)
{
    // Both ends have to be inside the view, so the middle of the band is centred.
    widget->centerOn((from + to) / 2);
    const QPoint start = viewPoint(from);
    const QPoint end = viewPoint(to);
    QTest::mousePress(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, start);
    QTest::mouseMove(widget->viewport(), (start + end) / 2);
    QTest::mouseMove(widget->viewport(), end);
    QTest::mouseRelease(widget->viewport(), Qt::LeftButton, Qt::ControlModifier, end);
}

// The player, a rock and three enemies in a row at x -150, -50 and 50 (in that order),
// the last with 7 life points; opened for editing.
QList<Sprite *> TestEditScene::threeEnemies(Level &level)
{
    // The sprites go into the caller's level, which afterwards equals the file that was opened.
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, rockKind, 100, -600));
    level.addSprite(instance(level, enemyKind, -150, -200));
    level.addSprite(instance(level, enemyKind, -50, -200));
    SpriteParameter strong = instance(level, enemyKind, 50, -200);
    strong.lifePoints = 7;
    level.addSprite(strong);
    openAndEdit(level);
    QList<Sprite *> enemies = spritesOfKind(enemyKind);
    // Sorted from left to right, so the indexes 0, 1 and 2 stand for x -150, -50 and 50.
    std::sort(enemies.begin(), enemies.end(), [](const Sprite *a, const Sprite *b) {
        return a->getParameter().x < b->getParameter().x;
    });
    return enemies;
}

// Three enemies picked with Shift and Ctrl clicks: the table shows the values they share
// and leaves the others blank; a y speed typed there goes to all three, alone, in one
// undo step that leads back to the saved bytes.
void TestEditScene::tableShowsWhatTheSelectionShares()
{
    Level level = editLevel();
    const QList<Sprite *> enemies = threeEnemies(level);
    QCOMPARE(enemies.size(), 3);
    activate();
    const QByteArray original = savedBytes();
    // The level as opened and saved has to match the file, so that the undo below can be measured
    // against it.
    QCOMPARE(original, readWholeFile(cache().localPath(levelName)));
    clickSprite(enemies.at(0));
    click(QPointF(-45, -195), Qt::ShiftModifier);
    click(QPointF(55, -195), Qt::ControlModifier);
    QCOMPARE(edit()->selectedItems().size(), 3);

    QCOMPARE(table()->windowTitle(), QString("3 sprites"));
    QCOMPARE(cell(shapeRow), QString("1"));
    QCOMPARE(cell(yRow), QString("-200"));
    QCOMPARE(cell(ySpeedRow), QString("1"));
    // The three differ in x, and the life points are 3, 3 and 7, so both cells are blank; the y
    // values and speeds are equal and are shown.
    QCOMPARE(cell(xRow), QString());
    QCOMPARE(cell(lifeRow), QString());
    QCOMPARE(table()->table->item(xRow, valueColumn)->toolTip(),
             QString("Differs between the selected sprites"));
    QVERIFY(table()->table->item(ySpeedRow, valueColumn)->toolTip()
            != table()->table->item(xRow, valueColumn)->toolTip());

    // Built from the records before the edit with one value replaced, so the differing x and life
    // points have to survive. A blank cell must not be written back to the sprites.
    QList<SpriteParameter> expected;
    for (const Sprite *enemy : enemies) {
        SpriteParameter parameter = enemy->getParameter();
        parameter.ySpeed = 4;
        expected.append(parameter);
    }
    const SpriteParameter rock = spritesOfKind(rockKind).first()->getParameter();
    setCell(ySpeedRow, "4");
    for (int index = 0; index < enemies.size(); ++index)
        QCOMPARE(enemies.at(index)->getParameter(), expected.at(index));
    QCOMPARE(spritesOfKind(rockKind).first()->getParameter(), rock);
    QCOMPARE(cell(ySpeedRow), QString("4"));
    QCOMPARE(cell(xRow), QString());
    QCOMPARE(edit()->undoStack()->count(), 1);
    QCOMPARE(edit()->undoStack()->undoText(), QString("change 3 sprites' values"));
    const QByteArray edited = savedBytes();
    QVERIFY(edited != original);

    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(savedBytes(), original);
    QCOMPARE(cell(ySpeedRow), QString("1"));
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(savedBytes(), edited);
}

// Each selected sprite is validated and kept inside the edges as if it were edited alone;
// a row typed for all of them is no longer blank.
void TestEditScene::selectionEditKeepsEachSpriteInside()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    level.addSprite(instance(level, rockKind, 50, -220));
    openAndEdit(level);
    const QByteArray original = savedBytes();
    bandSelect(QPointF(-150, -260), QPointF(150, -150));
    QCOMPARE(edit()->selectedItems().size(), 2);
    QCOMPARE(table()->windowTitle(), QString("2 sprites"));
    Sprite *enemy = spritesOfKind(enemyKind).first();
    Sprite *rock = spritesOfKind(rockKind).first();

    // The bottom edge stops each sprite by its own height: 300 - 16 = 284 and 300 - 40 = 260. They
    // no longer agree, so the cell goes blank although one value was typed.
    setCell(yRow, "290");   // 16 and 40 high
    QCOMPARE(enemy->getParameter().y, 284.0);
    QCOMPARE(rock->getParameter().y, 260.0);
    QCOMPARE(enemy->getParameter().x, -100.0);
    QCOMPARE(rock->getParameter().x, 50.0);
    QCOMPARE(cell(yRow), QString());
    // The left edge is the same for both, so the values agree and the cell shows them.
    setCell(xRow, "-1000");
    QCOMPARE(enemy->getParameter().x, -300.0);
    QCOMPARE(rock->getParameter().x, -300.0);
    QCOMPARE(cell(xRow), QString("-300"));
    setCell(zRow, "99");
    QCOMPARE(enemy->getParameter().z, 20.0);
    QCOMPARE(rock->getParameter().z, 20.0);
    // Each typed cell is one command, however many sprites it changes.
    QCOMPARE(edit()->undoStack()->count(), 3);
    QCOMPARE(edit()->undoStack()->undoText(), QString("change 2 sprites' values"));

    edit()->undoStack()->undo();
    edit()->undoStack()->undo();
    edit()->undoStack()->undo();
    QCOMPARE(savedBytes(), original);
}

// Clicks, Ctrl and Shift clicks, a band, a drag, Delete and undo: the table always shows
// the sprites selected.
void TestEditScene::tableFollowsTheSelection()
{
    Level level = editLevel();
    const QList<Sprite *> enemies = threeEnemies(level);
    QCOMPARE(enemies.size(), 3);
    activate();
    clickSprite(enemies.at(0));
    QCOMPARE(table()->windowTitle(), QString("Sprite Parameters"));
    QCOMPARE(cell(xRow), QString("-150"));
    click(QPointF(-45, -195), Qt::ShiftModifier);
    QCOMPARE(table()->windowTitle(), QString("2 sprites"));
    // The band adds to the two enemies already selected and does not replace them.
    bandSelect(QPointF(20, -230), QPointF(100, -170));
    QCOMPARE(table()->windowTitle(), QString("3 sprites"));
    // Takes the middle enemy out. The other two have 3 and 7 life points, so that row is blank.
    click(QPointF(-45, -195), Qt::ControlModifier);
    QCOMPARE(table()->windowTitle(), QString("2 sprites"));
    QCOMPARE(cell(lifeRow), QString());
    // With one sprite left the table goes back to the single form, and the note about differing
    // values has to go from its cells.
    click(QPointF(-145, -195), Qt::ControlModifier);
    QCOMPARE(table()->windowTitle(), QString("Sprite Parameters"));
    QCOMPARE(cell(xRow), QString("50"));
    QCOMPARE(cell(lifeRow), QString("7"));
    QCOMPARE(table()->table->item(xRow, valueColumn)->toolTip(),
             QString("position of the sprite along the x axis"));

    click(QPointF(-145, -195), Qt::ShiftModifier);
    QCOMPARE(table()->windowTitle(), QString("2 sprites"));
    // Both move by (10, 20). Their y stays equal and is shown as -180; their x still differs by
    // 200.
    drag(QPointF(-145, -195), {QPoint(5, 5), QPoint(10, 20)});
    QCOMPARE(enemies.at(2)->getParameter().y, -180.0);
    QCOMPARE(table()->windowTitle(), QString("2 sprites"));
    QCOMPARE(cell(yRow), QString("-180"));
    QCOMPARE(cell(xRow), QString());
    edit()->undoStack()->undo();
    QCOMPARE(cell(yRow), QString("-200"));

    QTest::keyClick(widget.get(), Qt::Key_Delete);
    QCOMPARE(spritesOfKind(enemyKind).size(), 1);
    QCOMPARE(table()->windowTitle(), QString("Level global Parameters"));
    // Undoing the removal brings the two sprites back and selects them again, so the table returns
    // to them as well.
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(spritesOfKind(enemyKind).size(), 3);
    QCOMPARE(edit()->selectedItems().size(), 2);
    QCOMPARE(table()->windowTitle(), QString("2 sprites"));
}

namespace {

// Works on its own copy of the list, so the caller's records stay as they were and can be shifted
// again.
QList<SpriteParameter> shifted(QList<SpriteParameter> records, const QPointF &shift)
{
    for (SpriteParameter &record : records) {
        record.x += shift.x();
        record.y += shift.y();
    }
    return records;
}

// Gives the records without instance numbers and sorted, so copies can be compared with their
// originals.
QList<SpriteParameter> recordsOf(const QList<Sprite *> &chosen)
{
    QList<SpriteParameter> records;
    for (const Sprite *sprite : chosen)
        records.append(sprite->getParameter());
    return normalised(records);
}

// The sprite lines of a level file, the player's left out.
QStringList enemyLines(const QByteArray &levelFile)
{
    QStringList lines = QString::fromLatin1(levelFile).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Blank lines are already left out by the split, so the three lines skipped here are the first
    // ones with content. A sprite's line begins with the index of its kind, and "0;" marks the
    // player's.
    lines = lines.mid(3);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("0;")); });
    return lines;
}

} // namespace

// A click in the middle of the first, Shift-clicks on the others.
void TestEditScene::selectSprites(const QList<Sprite *> &chosen)
{
    for (Sprite *sprite : chosen) {
        // Read anew for each sprite, as the click scrolls the view. The middle is used so that
        // even the narrow shot is hit.
        const SpriteParameter parameter = sprite->getParameter();
        click(QPointF(parameter.x + sprite->getWidth() / 2, parameter.y + sprite->getHeight() / 2),
              sprite == chosen.first() ? Qt::NoModifier : Qt::ShiftModifier);
    }
    // Fails if a click hit a neighbour lying on top or missed, which would make the rest of a test
    // meaningless.
    QCOMPARE(edit()->selectedItems().size(), chosen.size());
}

void TestEditScene::moveCursorAway()
{
    // A paste goes to the cursor when that is over the view. Outside the window the fixed step
    // applies, and the result does not depend on where the real mouse is.
    QCursor::setPos(widget->mapToGlobal(QPoint(-200, -200)));
}

void TestEditScene::copyAndPasteAddsOneShiftedStep_data()
{
    QTest::addColumn<bool>("atTheCursor");
    QTest::newRow("cursor away from the view") << false;
    QTest::newRow("cursor over the view") << true;
}

// Ctrl+C puts the level file's lines of the selection on the clipboard; Ctrl+V adds
// copies of the same values, shifted by one step or to the cursor, as one undo step.
void TestEditScene::copyAndPasteAddsOneShiftedStep()
{
    QFETCH(bool, atTheCursor);
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    SpriteParameter enemy = instance(level, enemyKind, -100, -200);
    // Values other than the kind's defaults show that a copy takes the sprite's own values and not
    // those of a newly added one.
    enemy.xSpeed = 2.5;
    enemy.lifePoints = 7;
    level.addSprite(enemy);
    level.addSprite(instance(level, rockKind, -40, -260));
    level.addSprite(instance(level, rockKind, 150, -600));
    openAndEdit(level);
    activate();
    const QByteArray original = savedBytes();
    // Known text is put there first, so that something left on the clipboard from earlier cannot
    // pass for the copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QList<Sprite *> chosen{spritesOfKind(enemyKind).first(), spritesOfKind(rockKind).first()};
    const QList<SpriteParameter> chosenRecords = recordsOf(chosen);
    selectSprites(chosen);

    QTest::keyClick(widget.get(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = clipboardText();
    QVERIFY(copied.startsWith(QStringLiteral("[Tavik Sprites]\n")));
    QVERIFY(copied.contains(QStringLiteral("\nkind 1 enemy.png\n")));
    QVERIFY(copied.contains(QStringLiteral("\nkind 2 rock.png\n")));
    // The lines have to appear on the clipboard exactly as in the file. The rock that is not
    // selected must not, so two matches are expected.
    const QStringList fileLines = enemyLines(original);
    int copiedLines = 0;
    for (const QString &line : fileLines)
        copiedLines += copied.contains(QLatin1Char('\n') + line + QLatin1Char('\n')) ? 1 : 0;
    QCOMPARE(copiedLines, 2);

    QPointF shift(ClipboardTool::pasteStep, ClipboardTool::pasteStep);
    if (atTheCursor) {
        const QPoint cursor = viewPoint(QPointF(60, -500));
        QCursor::setPos(widget->viewport()->mapToGlobal(cursor));
        // The corner of the selection as a whole goes to the cursor: the smallest x is the enemy's
        // -100, the smallest y the rock's -260. A cursor at (60, -500) would give a shift of (160,
        // -240).
        shift = widget->mapToScene(cursor) - QPointF(-100, -260);
    } else {
        moveCursorAway();
    }
    const QList<Sprite *> before = sprites();
    QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
    QList<Sprite *> added;
    for (Sprite *sprite : sprites())
        if (!before.contains(sprite))
            added.append(sprite);
    QCOMPARE(added.size(), 2);
    // Sorted again after the shift, because records are ordered by their text and changed numbers
    // may order differently.
    QCOMPARE(recordsOf(added), normalised(shifted(chosenRecords, shift)));
    // The copies become the selection and the originals lose it, so the copies can be dragged or
    // copied at once.
    for (Sprite *sprite : sprites())
        QCOMPARE(sprite->isSelected(), added.contains(sprite));
    QCOMPARE(edit()->undoStack()->count(), 1);
    QCOMPARE(edit()->undoStack()->undoText(), QString("paste sprites"));

    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    flushDeletes();
    QCOMPARE(savedBytes(), original);
}

// The player stays where it is and never reaches the clipboard.
void TestEditScene::cutKeepsThePlayerAndPasteBringsTheRestBack()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, 200));
    level.addSprite(instance(level, rockKind, 100, 150));
    openAndEdit(level);
    activate();
    const QByteArray original = savedBytes();
    const QList<SpriteParameter> enemies = recordsOf({spritesOfKind(enemyKind).first(),
                                                      spritesOfKind(rockKind).first()});
    selectSprites({spritesOfKind(playerKind).first(), spritesOfKind(enemyKind).first(),
                   spritesOfKind(rockKind).first()});

    QTest::keyClick(widget.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(sprites().size(), 1);
    QCOMPARE(spritesOfKind(playerKind).size(), 1);
    QCOMPARE(edit()->undoStack()->count(), 1);
    const QStringList copied = clipboardText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The marker line, one line for each of the two kinds and one for each of the two sprites. The
    // player was selected too but adds neither.
    QCOMPARE(copied.size(), 1 + 2 + 2);
    QVERIFY(!copied.contains(QStringLiteral("kind 0 player.png")));

    moveCursorAway();
    QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(sprites().size(), 3);
    QCOMPARE(spritesOfKind(playerKind).size(), 1);
    QList<Sprite *> pasted = spritesOfKind(enemyKind) + spritesOfKind(rockKind);
    // The shift counts from where the sprites stood before the cut.
    QCOMPARE(recordsOf(pasted), normalised(shifted(enemies, QPointF(16, 16))));
    QCOMPARE(edit()->undoStack()->count(), 2);

    // The first undo takes back the paste, the second the cut.
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    flushDeletes();
    QCOMPARE(savedBytes(), original);
}

// The second level has the kinds in another order: each copied sprite, and the enemy's
// shots, find the kind of the same image.
void TestEditScene::pasteIntoAnotherLevelFindsKindsByImage()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    SpriteParameter enemy = instance(level, enemyKind, -100, -200);
    // The enemy fires shots, so its record holds the index of a second kind, which has to be
    // translated like its own.
    enemy.fireIndex = shotKind;
    enemy.fireDelay = 30;
    level.addSprite(enemy);
    level.addSprite(instance(level, rockKind, 0, -300));
    level.addSprite(instance(level, shotKind, 50, -250));
    openAndEdit(level);
    activate();
    const QList<Sprite *> chosen = spritesOfKind(enemyKind) + spritesOfKind(rockKind)
                                   + spritesOfKind(shotKind);
    // Still with the indexes of the first level; they are replaced below, once the order of the
    // second is known.
    QList<SpriteParameter> expected = shifted(recordsOf(chosen), QPointF(16, 16));
    selectSprites(chosen);
    QTest::keyClick(widget.get(), Qt::Key_C, Qt::ControlModifier);
    widget->closeEditMode();

    Level other = editLevel();
    const QList<SpriteKind> kinds = other.data.kinds;
    other.data.kinds = {kinds.at(playerKind), kinds.at(rockKind), kinds.at(enemyKind),
                        kind(3, "enemytwo.png", {24, 12}, parameter(3, 0, 0, 1, 2)),
                        kinds.at(shotKind)};
    // The ids and the shape indexes have to follow the new positions, as kinds are found by their
    // index.
    for (int index = 0; index < other.data.kinds.size(); ++index) {
        other.data.kinds[index].id = index;
        other.data.kinds[index].defaults.shapeIndex = index;
    }
    other.addSprite(instance(other, playerKind, 0, 250));
    const QString otherName = QStringLiteral("levels/other.tvk");
    QVERIFY(LevelWriter(cache().localPath(otherName, CreatePath)).write(other));
    widget->openLevel(otherName);
    widget->startEdit();
    flushDeletes();
    activate();
    QCOMPARE(sprites().size(), 1);

    moveCursorAway();
    QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
    // The enemy goes from 1 to 2, the rock from 2 to 1 and the shot from 3 to 4, behind a kind
    // that the first level does not have.
    const QMap<int, int> newKind{{enemyKind, 2}, {rockKind, 1}, {shotKind, 4}};
    for (SpriteParameter &record : expected) {
        record.shapeIndex = newKind.value(record.shapeIndex);
        // A sprite without a fire delay does not shoot, so its fire index is expected unchanged.
        if (record.fireDelay > 0)
            record.fireIndex = newKind.value(record.fireIndex);
    }
    QList<Sprite *> pasted = sprites();
    pasted.removeIf([](Sprite *sprite) { return sprite->getShapeIndex() == playerKind; });
    QCOMPARE(recordsOf(pasted), normalised(expected));
    QCOMPARE(edit()->undoStack()->count(), 1);
}

void TestEditScene::foreignClipboardTextAddsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("words") << QStringLiteral("1;-100;-200; is a sprite\n");
    // Well formed but for the first line, without which the text does not count as copied sprites.
    QTest::newRow("sprite line without the marker") << QStringLiteral("1;0;0;1;0;1;0;1;0;0;3;\n");
    QTest::newRow("a whole level file") << QStringLiteral("[Tavik File]\n0\n\n1;0;0;1;0;1;0;1;0;0;3;\n");
    QTest::newRow("letters for numbers")
        << QStringLiteral("[Tavik Sprites]\nkind 1 enemy.png\n1;a;0;1;0;1;0;1;0;0;3;\n");
    QTest::newRow("values missing") << QStringLiteral("[Tavik Sprites]\n1;0;0;1;\n");
    // Neither the image nor the index 7 exists in the level. With an index that does exist the
    // sprite is accepted, as the end of the test shows.
    QTest::newRow("a kind the level lacks")
        << QStringLiteral("[Tavik Sprites]\nkind 7 ghost.png\n7;0;0;1;0;1;0;1;0;0;3;\n");
    // The level already has its player, and a pasted one would be a second.
    QTest::newRow("a second player")
        << QStringLiteral("[Tavik Sprites]\nkind 0 player.png\n0;0;0;1;0;1;0;1;0;0;3;\n");
}

void TestEditScene::foreignClipboardTextAddsNothing()
{
    QFETCH(QString, text);
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    activate();
    const QByteArray original = savedBytes();
    QGuiApplication::clipboard()->setText(text);
    moveCursorAway();
    QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(sprites().size(), 2);
    // Nothing may go on the stack either: an empty command would mark the level as changed.
    QCOMPARE(edit()->undoStack()->count(), 0);
    QCOMPARE(savedBytes(), original);

    // The same shortcut pastes what is well formed; a kind of an unknown image is the
    // kind of its index.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("[Tavik Sprites]\nkind 2 lava.png\n2;0;0;0;0;0;1;0;0;0;5;\n"));
    QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(spritesOfKind(rockKind).size(), 1);
}

void TestEditScene::duplicateLeavesTheClipboardAlone()
{
    Level level = editLevel();
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    activate();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    Sprite *original = sprites().first();
    clickSprite(original);
    moveCursorAway();
    QTest::keyClick(widget.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QString("kept"));
    QCOMPARE(sprites().size(), 2);
    // The copy is whichever of the two is not the original, so their order in the list is not
    // assumed here.
    Sprite *copy = sprites().at(sprites().indexOf(original) == 0 ? 1 : 0);
    QCOMPARE(recordsOf({copy}), normalised(shifted(recordsOf({original}), QPointF(16, 16))));
    QVERIFY(copy->isSelected() && !original->isSelected());
    QCOMPARE(edit()->undoStack()->count(), 1);
    QCOMPARE(edit()->undoStack()->undoText(), QString("duplicate sprites"));

    // The copy is the selection: a second Ctrl+D duplicates it, not the original.
    QTest::keyClick(widget.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(sprites().size(), 3);
    // Two steps of 16 from -100 give -68. Duplicating the original again would give -84.
    QCOMPARE(sprites().last()->getParameter().x, -68.0);
}

void TestEditScene::clipboardActionsShowKeysAndRestDuringATest()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    level.addSprite(instance(level, enemyKind, -100, -200));
    openAndEdit(level);
    activate();
    ClipboardTool *tool = edit()->clipboardTool();
    const QStringList toolTips{"Copy (Ctrl+C)", "Cut (Ctrl+X)", "Paste (Ctrl+V)",
                               "Duplicate (Ctrl+D)"};
    QStringList shown;
    // The order of the tool's actions is the order of the tool tips above.
    for (QAction *action : tool->actions()) {
        shown.append(action->toolTip());
        QVERIFY(edit()->spriteBar()->widgetForAction(action));
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(shown, toolTips);
    for (const char *image : {"copy", "cut", "paste", "duplicate"})
        QVERIFY2(QFile::exists(QStringLiteral(":/images/%1.png").arg(image)), image);

    widget->toggleTestPlay();
    widget->getTimer()->stop();
    for (QAction *action : tool->actions())
        QVERIFY(!action->isEnabled());
    widget->toggleTestPlay();
    flushDeletes();
    QVERIFY(widget->isEditMode());
    for (QAction *action : tool->actions())
        QVERIFY(action->isEnabled());
    // Being enabled again is not enough; the shortcut also has to work after the test game.
    clickSprite(spritesOfKind(enemyKind).first());
    moveCursorAway();
    QTest::keyClick(widget.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(spritesOfKind(enemyKind).size(), 2);
}

void TestEditScene::chooseGridSize(int step)
{
    auto *box = edit()->spriteBar()->findChild<QComboBox *>("gridSizeBox");
    QVERIFY(box);
    // The box has to be at the default when this is called, so a test can choose another size just
    // once.
    QCOMPARE(box->currentData().toInt(), SnapGrid::defaultStep);
    const int index = box->findData(step);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    QCOMPARE(edit()->snapGrid().step(), step);
}

void TestEditScene::snapPutsAddedAndDraggedSpritesOnTheGrid_data()
{
    QTest::addColumn<int>("step");   // 0: snapping off
    // The columns are the click, the corner after adding and the corner after the drag. With 16
    // the enemy's corner (9, -511) goes to the crossing (4, -516). The drag by (13, 21) leads to
    // (17, -495), whose nearest crossing is (20, -500).
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("added");
    QTest::addColumn<QPointF>("dragged");
    QTest::newRow("off") << 0 << QPointF(25, -503) << QPointF(9, -511) << QPointF(22, -490);
    QTest::newRow("16") << 16 << QPointF(25, -503) << QPointF(4, -516) << QPointF(20, -500);
    QTest::newRow("32") << 32 << QPointF(25, -503) << QPointF(20, -500) << QPointF(20, -468);
    // The nearest crossings would put part of the sprite past the right edge.
    QTest::newRow("16 at the right edge") << 16 << QPointF(290, 0) << QPointF(260, -4)
                                          << QPointF(260, 12);
}

// The grid runs from the left (-300) and bottom (300) edges; the 32 x 16 enemy's corner
// goes to the nearest crossing that keeps it inside, both when it is added by a click and
// at the end of a drag (by 13, 21 here).
void TestEditScene::snapPutsAddedAndDraggedSpritesOnTheGrid()
{
    QFETCH(int, step);
    QFETCH(QPointF, target);
    QFETCH(QPointF, added);
    QFETCH(QPointF, dragged);
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    activate();
    QCOMPARE(edit()->snapAction()->toolTip(), QString("Snap to grid (G)"));
    // With step 0 the grid is left alone and the key is not pressed. The first row thus shows the
    // plain positions to compare with.
    if (step) {
        chooseGridSize(step);
        QTest::keyClick(widget.get(), Qt::Key_G);
        QVERIFY(edit()->snapAction()->isChecked());
    }
    QCOMPARE(edit()->snapGrid().isOn(), step != 0);

    clickBar(enemyKind);
    click(target);
    QCOMPARE(spritesOfKind(enemyKind).size(), 1);
    Sprite *enemy = spritesOfKind(enemyKind).first();
    QCOMPARE(QPointF(enemy->getParameter().x, enemy->getParameter().y), added);

    clickBar(EditScene::selectAndMove);
    // The first offset is a stop on the way; the snapping is judged at the last one.
    drag(added + QPointF(5, 5), {QPoint(7, 3), QPoint(13, 21)});
    const SpriteParameter moved = enemy->getParameter();
    QCOMPARE(QPointF(moved.x, moved.y), dragged);
    QCOMPARE(cell(xRow), QString::number(dragged.x()));
    QCOMPARE(edit()->undoStack()->count(), 2);
    // Undo leads back to the snapped place where the sprite was added, not to the place of the
    // click.
    edit()->undoStack()->undo();
    QCOMPARE(QPointF(enemy->getParameter().x, enemy->getParameter().y), added);
}

// An arrow moves by one pixel, with Shift by the chosen grid size even though snapping is off.
// Three presses left with 16 give -100 - 48 = -148. At an edge the move is shortened: -290 - 16
// stops at -300, and further presses change nothing.
void TestEditScene::arrowsNudgeTheSelection_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("step");
    QTest::addColumn<QPointF>("onePress");
    QTest::addColumn<QPointF>("threePresses");
    QTest::newRow("right") << QPointF(-100, -200) << int(Qt::Key_Right) << false << 16
                           << QPointF(-99, -200) << QPointF(-97, -200);
    QTest::newRow("up") << QPointF(-100, -200) << int(Qt::Key_Up) << false << 16
                        << QPointF(-100, -201) << QPointF(-100, -203);
    QTest::newRow("shift left, 16") << QPointF(-100, -200) << int(Qt::Key_Left) << true << 16
                                    << QPointF(-116, -200) << QPointF(-148, -200);
    QTest::newRow("shift down, 32") << QPointF(-100, -200) << int(Qt::Key_Down) << true << 32
                                    << QPointF(-100, -168) << QPointF(-100, -104);
    QTest::newRow("shift left at the edge") << QPointF(-290, -200) << int(Qt::Key_Left) << true
                                            << 16 << QPointF(-300, -200) << QPointF(-300, -200);
    QTest::newRow("down at the bottom") << QPointF(0, 283) << int(Qt::Key_Down) << false << 8
                                        << QPointF(0, 284) << QPointF(0, 284);   // 16 high
}

// Nudges of the selection in a row are one undo step back to the saved bytes; the arrows
// do not scroll the view meanwhile. With nothing selected they move nothing.
void TestEditScene::arrowsNudgeTheSelection()
{
    QFETCH(QPointF, start);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(int, step);
    QFETCH(QPointF, onePress);
    QFETCH(QPointF, threePresses);
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 200));
    level.addSprite(instance(level, enemyKind, start.x(), start.y()));
    openAndEdit(level);
    activate();
    chooseGridSize(step);
    const QByteArray original = savedBytes();
    Sprite *enemy = spritesOfKind(enemyKind).first();
    clickSprite(enemy);
    QVERIFY(enemy->isSelected());
    // Read after the click, which scrolls the view itself; from here on the arrows must not move
    // it.
    const QPoint scrolled(widget->horizontalScrollBar()->value(),
                          widget->verticalScrollBar()->value());
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    auto position = [enemy] { return QPointF(enemy->getParameter().x, enemy->getParameter().y); };

    QTest::keyClick(widget.get(), Qt::Key(key), modifiers);
    QCOMPARE(position(), onePress);
    QCOMPARE(cell(xRow), QString::number(onePress.x()));
    QCOMPARE(cell(yRow), QString::number(onePress.y()));
    QTest::keyClick(widget.get(), Qt::Key(key), modifiers);
    QTest::keyClick(widget.get(), Qt::Key(key), modifiers);
    QCOMPARE(position(), threePresses);
    // The three presses are merged into one command, so the single Ctrl+Z below goes back to the
    // start.
    QCOMPARE(edit()->undoStack()->count(), 1);
    QCOMPARE(QPoint(widget->horizontalScrollBar()->value(), widget->verticalScrollBar()->value()),
             scrolled);
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(position(), start);
    QCOMPARE(savedBytes(), original);

    click(QPointF(-250, 100));
    QVERIFY(edit()->selectedItems().isEmpty());
    QTest::keyClick(widget.get(), Qt::Key(key), modifiers);
    QCOMPARE(position(), start);
    // After the undo the index is 0, and it has to stay there: a press with nothing selected adds
    // no command.
    QCOMPARE(edit()->undoStack()->index(), 0);
}

// Whether a pixel next to the place differs from the black background.
bool TestEditScene::gridLineShownAt(const QPointF &scenePosition) const
{
    // The place has to be inside the view, so callers centre it first.
    const QImage image = widget->viewport()->grab().toImage();
    const QPoint centre = widget->mapFromScene(scenePosition);
    // The place is rounded to a pixel and the line may be drawn next to it, so one pixel on either
    // side is looked at as well.
    for (int dx = -1; dx <= 1; ++dx) {
        if (image.pixelColor(centre + QPoint(dx, 0)) != QColor(Qt::black))
            return true;
    }
    return false;
}

// A vertical line runs at x -140 (ten steps of 16 from the left edge); x -132 lies between
// two lines and y 100 on none.
void TestEditScene::gridIsDrawnOnlyWhileSnapping()
{
    Level level = editLevel();
    level.addSprite(instance(level, playerKind, 0, 250));
    openAndEdit(level);
    activate();
    widget->centerOn(QPointF(0, 0));
    const QPointF onLine(-140, 100);
    // The lines beside it are at -140 and -124, eight pixels away, too far for the three pixels
    // examined. The horizontal ones nearest to y 100 are at 92 and 108.
    const QPointF betweenLines(-132, 100);
    QVERIFY(!gridLineShownAt(onLine));

    QWidget *button = edit()->spriteBar()->widgetForAction(edit()->snapAction());
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(edit()->snapGrid().isOn());
    // Looks repeatedly until the line appears or the time runs out, as the view may need a moment
    // to repaint.
    QTRY_VERIFY(gridLineShownAt(onLine));
    QVERIFY(!gridLineShownAt(betweenLines));
    const QColor line = widget->viewport()->grab().toImage().pixelColor(
        widget->mapFromScene(onLine));
    // On the black background a lightness under 128 keeps the lines darker than medium grey, so
    // they do not compete with the sprites.
    QVERIFY2(line.lightness() < 128, "the lines are faint");

    widget->toggleTestPlay();
    widget->getTimer()->stop();
    // The test game has its own scene and scroll position, so the same place is brought into view
    // again, both here and after the return to the editor.
    widget->centerOn(QPointF(0, 0));
    QVERIFY(!gridLineShownAt(onLine));
    widget->toggleTestPlay();
    QVERIFY(widget->isEditMode());
    widget->centerOn(QPointF(0, 0));
    QTRY_VERIFY(gridLineShownAt(onLine));

    // The key switches off what the button switched on, so both work on the same action.
    QTest::keyClick(widget.get(), Qt::Key_G);
    QVERIFY(!edit()->snapGrid().isOn());
    QTRY_VERIFY(!gridLineShownAt(onLine));
}

// Runs with a full QApplication, which the widgets, pixmaps, dialogs and the clipboard used here
// need.
QTEST_MAIN(TestEditScene)
#include "tst_editscene.moc"
