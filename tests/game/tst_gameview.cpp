#include "audio/quicktimer.h"
#include "game/energybar.h"
#include "game/gamewidget.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "level/levelwriter.h"
#include "gamefixture.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QBoxLayout>
#include <QGraphicsRectItem>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace GameFixture;

// The play view as the main window holds it: in a box layout under a tool bar, in a
// window that is resized to its size hint once the game view is shown.
namespace {

const QSize playViewSize(610, 610);
const QColor fieldColor(Qt::black);

Level playerLevel()
{
    Level level;
    level.data.levelLength = -100000;
    level.data.scrollingSpeed = 0.5;
    level.data.backgroundColor = "black";
    SpriteParameter player = parameter(0, 0, 0, 1, 5);
    player.xSpeed = 4;
    player.ySpeed = 4;
    level.data.kinds = {kind(0, "player.png", {20, 20}, player)};
    player.x = 0;
    player.y = 100;
    level.addSprite(player);
    return level;
}

} // namespace

class TestGameView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void viewHasItsSizeAndShowsTheWholeField();
    void energyBarEndsTwoPixelsInsideTheField();
    void playerStaysInSightAtEveryEdge_data();
    void playerStaysInSightAtEveryEdge();

private:
    void startInWindow();
    // The field's edges in the view's viewport: left and top inside, right and bottom
    // one past the last pixel.
    QRect fieldInViewport() const;
    // The part of the viewport that the window shows.
    QRect visibleViewport() const;
    QPoint windowPoint(const QPointF &scenePoint) const;

    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<QWidget> window;
    GameWidget *widget = nullptr;
};

void TestGameView::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    QVERIFY(saveImage(cache(), "player.png", opaqueImage(20, 20)));
    QVERIFY(LevelWriter(cache().localPath("levels/view.tvk", CreatePath)).write(playerLevel()));

    window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLineEdit);
    auto *row = new QHBoxLayout;
    widget = new GameWidget(cache());
    row->addWidget(widget);
    column->addLayout(row);
}

void TestGameView::cleanup()
{
    window.reset();
    widget = nullptr;
    store.reset();
    home.reset();
}

// The main window's order: show the view, fit the window to its size hint, start.
void TestGameView::startInWindow()
{
    widget->openLevel("levels/view.tvk");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(window->sizeHint());
    widget->startGame();
    widget->getTimer()->stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE(widget->size(), playViewSize);
    QTRY_VERIFY(window->rect().contains(widget->geometry()));
    // The field fits the view: the scroll bars go once the view has its size.
    QTRY_VERIFY(!widget->horizontalScrollBar()->isVisible()
                && !widget->verticalScrollBar()->isVisible());
}

QRect TestGameView::fieldInViewport() const
{
    return QRect(widget->mapFromScene(windowRect.topLeft()),
                 widget->mapFromScene(windowRect.bottomRight()) - QPoint(1, 1));
}

QRect TestGameView::visibleViewport() const
{
    const QRect shown(widget->viewport()->mapFrom(window.get(), QPoint(0, 0)), window->size());
    return shown & widget->viewport()->rect();
}

QPoint TestGameView::windowPoint(const QPointF &scenePoint) const
{
    return widget->viewport()->mapTo(window.get(), widget->mapFromScene(scenePoint));
}

void TestGameView::viewHasItsSizeAndShowsTheWholeField()
{
    startInWindow();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(widget->size(), playViewSize);
    const QRect field = fieldInViewport();
    QCOMPARE(field.size(), QSize(600, 600));
    QVERIFY2(visibleViewport().contains(field),
             qPrintable(QString("field %1,%2 %3x%4 not within the visible %5x%6")
                            .arg(field.x()).arg(field.y()).arg(field.width())
                            .arg(field.height()).arg(visibleViewport().width())
                            .arg(visibleViewport().height())));
    // Centred: as much room on the left as on the right, above as below.
    const QRect viewport = widget->viewport()->rect();
    QCOMPARE(field.left() - viewport.left(), viewport.right() - field.right());
    QCOMPARE(field.top() - viewport.top(), viewport.bottom() - field.bottom());
}

// Seen in the window: the bar's colour, then the field's background in the two columns
// between the bar's end and the field's right edge.
void TestGameView::energyBarEndsTwoPixelsInsideTheField()
{
    startInWindow();
    if (QTest::currentTestFailed())
        return;
    widget->setEnergyBarFull(5);
    const QRectF bar = widget->getEnergyBar()->barItem()->rect();
    QCOMPARE(bar.right(), windowRect.right() - 2);

    const QImage picture = window->grab().toImage();
    const double middle = bar.center().y();
    const QPoint inBar = windowPoint(QPointF(bar.right() - 10, middle));
    const QPoint lastFieldColumn = windowPoint(QPointF(windowRect.right() - 0.5, middle));
    QVERIFY2(picture.rect().contains(lastFieldColumn),
             qPrintable(QString("the field's last column (%1) is out of the window (%2 wide)")
                            .arg(lastFieldColumn.x()).arg(picture.width())));
    QCOMPARE(picture.pixelColor(inBar), QColor(Qt::cyan));
    QCOMPARE(picture.pixelColor(lastFieldColumn), fieldColor);
}

void TestGameView::playerStaysInSightAtEveryEdge_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("right") << int(Qt::Key_Right);
    QTest::newRow("left") << int(Qt::Key_Left);
    QTest::newRow("down") << int(Qt::Key_Down);
    QTest::newRow("up") << int(Qt::Key_Up);
}

void TestGameView::playerStaysInSightAtEveryEdge()
{
    QFETCH(int, key);
    startInWindow();
    if (QTest::currentTestFailed())
        return;
    widget->getPlayScene()->advance();
    widget->getGamePlay()->scrollOneStep();
    Sprite *player = widget->getPlayerSprite();
    QVERIFY(player);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    for (int frame = 0; frame < 200; ++frame) {
        widget->getPlayScene()->advance();
        widget->getGamePlay()->scrollOneStep();
    }
    const QRectF onScene = player->sceneBoundingRect();
    QVERIFY(windowRect.contains(onScene));
    const QRect inViewport = widget->mapFromScene(onScene).boundingRect();
    QVERIFY2(visibleViewport().contains(inViewport),
             qPrintable(QString("the ship at %1,%2 is not wholly in sight")
                            .arg(inViewport.x()).arg(inViewport.y())));
}

QTEST_MAIN(TestGameView)
#include "tst_gameview.moc"
