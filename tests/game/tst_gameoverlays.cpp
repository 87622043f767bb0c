#include "audio/quicktimer.h"
#include "game/energybar.h"
#include "game/gamewidget.h"
#include "game/resultscene.h"
#include "game/scoreitem.h"
#include "game/windowrect.h"
#include "temporaryhome.h"

#include "store/localstore.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

QGraphicsProxyWidget *proxyOf(QWidget *widget)
{
    return widget->graphicsProxyWidget();
}

} // namespace

class TestGameOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void scoreIsRightAligned_data();
    void scoreIsRightAligned();
    void scoreSlots();
    void energyBar_data();
    void energyBar();
    void energyBarThroughTheWidget();
    void resultSceneLayout();
    void resultTextsWhileRunningStay();

private:
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<GameWidget> widget;
};

void TestGameOverlays::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    initStore(StoreRole::Client);
    widget = std::make_unique<GameWidget>();
}

void TestGameOverlays::cleanup()
{
    widget.reset();
    home.reset();
}

void TestGameOverlays::scoreIsRightAligned_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("125") << 125 << "125";
    QTest::newRow("123456") << 123456 << "123456";
    QTest::newRow("negative") << -40 << "-40";
}

void TestGameOverlays::scoreIsRightAligned()
{
    QFETCH(int, score);
    QFETCH(QString, text);
    ScoreItem item;
    item.showScore(score);
    QCOMPARE(item.text(), text);
    QCOMPARE(item.pos().x() + item.boundingRect().width(), 300.0 - 10);
    QCOMPARE(item.pos().y(), -300.0 + 13);
    QCOMPARE(item.font().family(), QString("Times"));
    QCOMPARE(item.font().pointSize(), 16);
    QCOMPARE(item.font().weight(), QFont::Bold);
    QVERIFY(!item.font().italic());
    QCOMPARE(item.zValue(), 100.0);
    QCOMPARE(item.brush(), QBrush(Qt::yellow));
}

void TestGameOverlays::scoreSlots()
{
    ScoreItem *item = widget->getScoreItem();
    QCOMPARE(item->scene(), widget->getPlayScene());
    QCOMPARE(item->text(), QString("0"));
    widget->setScore(125);
    QCOMPARE(widget->getScore(), 125);
    QCOMPARE(item->text(), QString("125"));
    widget->changeScore(-25);
    QCOMPARE(item->text(), QString("100"));
    QCOMPARE(item->pos().x() + item->boundingRect().width(), 290.0);
    widget->updateScoreText();
    QCOMPARE(widget->getResultScene()->scoreLabel()->text(), QString("  Score: 100"));
}

void TestGameOverlays::energyBar_data()
{
    QTest::addColumn<int>("full");
    QTest::addColumn<int>("current");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("filled");
    QTest::newRow("full") << 5 << 5 << QColor(Qt::cyan) << 150.0;
    QTest::newRow("one point lost") << 5 << 4 << QColor(Qt::yellow) << 120.0;
    QTest::newRow("last point") << 5 << 1 << QColor(Qt::red) << 30.0;
    QTest::newRow("a single point is full") << 1 << 1 << QColor(Qt::cyan) << 150.0;
    QTest::newRow("none left") << 5 << 0 << QColor(Qt::yellow) << 0.0;
    QTest::newRow("below none") << 5 << -3 << QColor(Qt::yellow) << 0.0;
    QTest::newRow("above full") << 5 << 8 << QColor(Qt::yellow) << 150.0;
    QTest::newRow("thirds") << 3 << 2 << QColor(Qt::yellow) << 100.0;
}

// The coloured part ends 2 pixels from the window's right edge; the grey part fills the
// rest of the 150 pixels on its left.
void TestGameOverlays::energyBar()
{
    QFETCH(int, full);
    QFETCH(int, current);
    QFETCH(QColor, color);
    QFETCH(double, filled);
    QGraphicsScene scene(windowRect);
    EnergyBar bar(&scene);
    QCOMPARE(scene.items().size(), 2);
    bar.setFull(full);
    QCOMPARE(bar.barItem()->brush().color(), QColor(Qt::cyan));
    QCOMPARE(bar.barItem()->rect(), QRectF(148, -298, 150, 8));
    QCOMPARE(bar.backItem()->rect().width(), 0.0);

    bar.setCurrent(current);
    QCOMPARE(bar.current(), current);
    QCOMPARE(bar.full(), full);
    QCOMPARE(bar.barItem()->brush().color(), color);
    QCOMPARE(bar.barItem()->brush().style(), Qt::SolidPattern);
    QCOMPARE(bar.barItem()->rect(), QRectF(298 - filled, -298, filled, 8));
    QCOMPARE(bar.backItem()->rect(), QRectF(148, -298, 150 - filled, 8));
    QCOMPARE(bar.backItem()->brush(), QBrush(Qt::gray));
    QCOMPARE(bar.barItem()->zValue(), 100.0);
    QCOMPARE(bar.backItem()->zValue(), 100.0);
    QCOMPARE(bar.barItem()->pen(), QPen());
}

void TestGameOverlays::energyBarThroughTheWidget()
{
    EnergyBar *bar = widget->getEnergyBar();
    QCOMPARE(bar->barItem()->scene(), widget->getPlayScene());
    QCOMPARE(bar->backItem()->scene(), widget->getPlayScene());
    QVERIFY(bar->barItem()->rect().isEmpty());   // empty until a player spawns
    QCOMPARE(bar->barItem()->brush(), QBrush(Qt::yellow));
    widget->setEnergyBarFull(5);
    widget->setEnergyBarCurrent(4);
    QCOMPARE(bar->barItem()->rect(), QRectF(178, -298, 120, 8));
    widget->setEnergyBarCurrent(1);
    QCOMPARE(bar->barItem()->brush().color(), QColor(Qt::red));
    QCOMPARE(bar->barItem()->rect(), QRectF(268, -298, 30, 8));
}

void TestGameOverlays::resultSceneLayout()
{
    ResultScene *scene = widget->getResultScene();
    QCOMPARE(scene->sceneRect(), QRectF(-300, -300, 600, 600));
    QCOMPARE(scene->itemIndexMethod(), QGraphicsScene::NoIndex);
    QCOMPARE(proxyOf(scene->titleLabel())->pos(), QPointF(-220, -250));
    QCOMPARE(proxyOf(scene->scoreLabel())->pos(), QPointF(-220, -200));
    QCOMPARE(proxyOf(scene->playButton())->pos(), QPointF(-150, -80));
    QCOMPARE(proxyOf(scene->quitButton())->pos(), QPointF(-150, 0));
    for (QWidget *part : {static_cast<QWidget *>(scene->titleLabel()),
                          static_cast<QWidget *>(scene->scoreLabel()),
                          static_cast<QWidget *>(scene->playButton()),
                          static_cast<QWidget *>(scene->quitButton())}) {
        QCOMPARE(part->font().family(), QString("Lucida Console"));
        QCOMPARE(part->font().pointSize(), 32);
        QCOMPARE(part->font().weight(), QFont::Bold);
        QVERIFY(!part->font().italic());
        QCOMPARE(part->minimumSize(), part->maximumSize());
    }

    // The labels are as wide as sixteen letters and keep that width for any text.
    QLabel sample(QStringLiteral("AAAAAAAAAAAAAAAA"));
    sample.setFont(scene->titleLabel()->font());
    const QSize labelSize = scene->titleLabel()->size();
    QCOMPARE(labelSize, sample.sizeHint());
    widget->setScore(1234567890);
    widget->updateScoreText();
    QCOMPARE(scene->scoreLabel()->size(), labelSize);
    QCOMPARE(scene->scoreLabel()->text(), QString("  Score: 1234567890"));

    // The buttons fit their texts.
    QCOMPARE(scene->quitButton()->size(), scene->quitButton()->sizeHint());
    QCOMPARE(scene->playButton()->size(), scene->playButton()->sizeHint());
}

void TestGameOverlays::resultTextsWhileRunningStay()
{
    widget->startGame();
    widget->getTimer()->stop();
    widget->updateResultText();
    QCOMPARE(widget->getResultScene()->titleLabel()->text(), QString("  Game over"));
    QCOMPARE(widget->getResultScene()->playButton()->text(), QString("Try again"));
    QCOMPARE(widget->getResultScene()->quitButton()->text(), QString("Quit"));
}

QTEST_MAIN(TestGameOverlays)
#include "tst_gameoverlays.moc"
