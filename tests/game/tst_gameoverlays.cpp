/*
 * Checks what is laid over or shown after the game: the score text, the energy bar and the result
 * panel with its labels and buttons. Some tests build an item or scene alone, others change the
 * score or energy through the GameWidget made in init and read the result back from the items.
 * Places are in scene coordinates, where the window reaches from -300 to 300 both ways. No test
 * here steps the game; the one that starts it stops the timer at once.
 */
#include "audio/quicktimer.h"
#include "game/energybar.h"
#include "game/gamefonts.h"
#include "game/gamewidget.h"
#include "game/resultscene.h"
#include "game/scoreitem.h"
#include "game/windowrect.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include "store/localstore.h"

#include <QFontInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Gives null for a widget that is not embedded in a scene. The callers use the result unchecked,
// so they pass only the result scene's own parts.
QGraphicsProxyWidget *proxyOf(QWidget *widget)
{
    return widget->graphicsProxyWidget();
}

QList<QWidget *> resultParts(ResultScene *scene)
{
    return {scene->titleLabel(), scene->scoreLabel(), scene->playButton(), scene->quitButton()};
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
    void textsUseTheGameFonts();
    void resultPanelStaysInsideTheWindow_data();
    void resultPanelStaysInsideTheWindow();
    void nothingStandsBesideTheButtons_data();
    void nothingStandsBesideTheButtons();

private:
    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    // The widget is built on a reference to the store, so it is declared last and, in cleanup,
    // released first.
    std::unique_ptr<GameWidget> widget;
};

void TestGameOverlays::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    // No level is opened here, so the tests begin with a score of 0 and an empty energy bar.
    widget = std::make_unique<GameWidget>(cache());
}

void TestGameOverlays::cleanup()
{
    widget.reset();
    store.reset();
    home.reset();
}

void TestGameOverlays::scoreIsRightAligned_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("125") << 125 << "125";
    QTest::newRow("123456") << 123456 << "123456";
    // A score can drop below 0, since changeScore accepts negative amounts; the sign is then part
    // of the text and its width.
    QTest::newRow("negative") << -40 << "-40";
}

void TestGameOverlays::scoreIsRightAligned()
{
    QFETCH(int, score);
    QFETCH(QString, text);
    ScoreItem item;
    item.showScore(score);
    QCOMPARE(item.text(), text);
    // The right edge is fixed at 290, so showScore has to move the item whenever the text's width
    // changes.
    QCOMPARE(item.pos().x() + item.boundingRect().width(), 300.0 - 10);
    QCOMPARE(item.pos().y(), -300.0 + 13);
    QCOMPARE(item.zValue(), 100.0);
    QCOMPARE(item.brush(), QBrush(Qt::yellow));
}

void TestGameOverlays::scoreSlots()
{
    ScoreItem *item = widget->getScoreItem();
    QCOMPARE(item->scene(), widget->getPlayScene());
    QCOMPARE(item->text(), QString("0"));
    // The item in the scene follows the play's score without a further call, while the result
    // scene's label waits for updateScoreText.
    widget->getGamePlay()->setScore(125);
    QCOMPARE(widget->getScore(), 125);
    QCOMPARE(item->text(), QString("125"));
    widget->getGamePlay()->changeScore(-25);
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
    // The filled width is 150 * current / full, held between 0 and 150: 4 of 5 gives 120, 2 of 3
    // gives 100. Cyan means current equals full, red means one point is left, and yellow stands
    // for the other cases, none left included.
    QTest::newRow("full") << 5 << 5 << QColor(Qt::cyan) << 150.0;
    QTest::newRow("one point lost") << 5 << 4 << QColor(Qt::yellow) << 120.0;
    QTest::newRow("last point") << 5 << 1 << QColor(Qt::red) << 30.0;
    // Here both the full and the last-point rule fit, and full wins.
    QTest::newRow("a single point is full") << 1 << 1 << QColor(Qt::cyan) << 150.0;
    QTest::newRow("none left") << 5 << 0 << QColor(Qt::yellow) << 0.0;
    QTest::newRow("below none") << 5 << -3 << QColor(Qt::yellow) << 0.0;
    // 8 of 5 would be 240 pixels; the width stops at 150, and the colour is yellow because the
    // value is not equal to full.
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
    // The bar puts its two items into this scene, so the scene is declared first and outlives the
    // bar.
    QGraphicsScene scene(windowRect);
    EnergyBar bar(&scene);
    QCOMPARE(scene.items().size(), 2);
    // Setting the full value alone also fills the bar: it is cyan over the whole width before
    // setCurrent is called.
    bar.setFull(full);
    QCOMPARE(bar.barItem()->brush().color(), QColor(Qt::cyan));
    QCOMPARE(bar.barItem()->rect(), QRectF(148, -298, 150, 8));
    QCOMPARE(bar.backItem()->rect().width(), 0.0);

    bar.setCurrent(current);
    // The value comes back as it was set, even -3 or 8 with a full value of 5; the limits apply to
    // the drawing alone.
    QCOMPARE(bar.current(), current);
    QCOMPARE(bar.full(), full);
    QCOMPARE(bar.barItem()->brush().color(), color);
    QCOMPARE(bar.barItem()->brush().style(), Qt::SolidPattern);
    // With 120 filled, the coloured part runs from 178 to 298 and the grey one from 148 to 178, so
    // together they cover the same 150 pixels.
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
    // The full value goes first, since the width of the current one is measured against it: 4 of 5
    // starts at 298 - 120 = 178, and 1 of 5 at 298 - 30 = 268.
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
    // Equal minimum and maximum sizes mean that a part's size is fixed and does not follow a
    // layout.
    for (QWidget *part : resultParts(scene))
        QCOMPARE(part->minimumSize(), part->maximumSize());

    // The labels are as wide as sixteen letters and keep that width for any text.
    QLabel sample(QStringLiteral("AAAAAAAAAAAAAAAA"));
    // A size hint depends on the font, so the sample takes over the label's before the two are
    // compared.
    sample.setFont(scene->titleLabel()->font());
    const QSize labelSize = scene->titleLabel()->size();
    QCOMPARE(labelSize, sample.sizeHint());
    // With its prefix this score makes 19 characters, more than the sixteen letters the label is
    // sized for, and still fits an int.
    widget->getGamePlay()->setScore(1234567890);
    widget->updateScoreText();
    QCOMPARE(scene->scoreLabel()->size(), labelSize);
    QCOMPARE(scene->scoreLabel()->text(), QString("  Score: 1234567890"));

    // The buttons fit their texts.
    QCOMPARE(scene->quitButton()->size(), scene->quitButton()->sizeHint());
    // Unlike the labels, a button has to be resized when its text changes.
    QCOMPARE(scene->playButton()->size(), scene->playButton()->sizeHint());
}

void TestGameOverlays::resultTextsWhileRunningStay()
{
    widget->startGame();
    widget->getTimer()->stop();
    // A running game has no result to report, so the call leaves the texts the scene already had.
    widget->updateResultText();
    QCOMPARE(widget->getResultScene()->titleLabel()->text(), QString("  Game over"));
    QCOMPARE(widget->getResultScene()->playButton()->text(), QString("Try again"));
    QCOMPARE(widget->getResultScene()->quitButton()->text(), QString("Quit"));
}

// Each text is written in a DejaVu face loaded from its file, whatever other fonts the
// machine has: the same family, size and weight everywhere.
void TestGameOverlays::textsUseTheGameFonts()
{
    // QFontInfo describes the font really in use, whereas QFont only repeats what was asked for,
    // so a substituted family shows here. A failed comparison leaves just the lambda; the test is
    // marked as failed and goes on with the next font.
    const auto check = [](const QFont &font, const QString &family, bool fixedPitch) {
        const QFontInfo shown(font);
        QCOMPARE(shown.family(), family);
        QCOMPARE(shown.weight(), int(QFont::Bold));
        QCOMPARE(shown.fixedPitch(), fixedPitch);
        QVERIFY(!shown.italic());
    };
    check(widget->getScoreItem()->font(), QStringLiteral("DejaVu Serif"), false);
    QCOMPARE(QFontInfo(widget->getScoreItem()->font()).pointSize(), 16);
    check(widget->getPauseLabel()->font(), QStringLiteral("DejaVu Sans"), false);
    // The pause text is measured in pixels, the score and result texts in points.
    QCOMPARE(QFontInfo(widget->getPauseLabel()->font()).pixelSize(), 48);
    for (QWidget *part : resultParts(widget->getResultScene())) {
        check(part->font(), QStringLiteral("DejaVu Sans Mono"), true);
        QCOMPARE(QFontInfo(part->font()).pointSize(), 32);
    }
    // Sixteen letters of the monospace font: the width the screen was laid out for.
    QLabel sample(QStringLiteral("AAAAAAAAAAAAAAAA"));
    sample.setFont(GameFonts::result());
    QCOMPARE(widget->getResultScene()->titleLabel()->width(), sample.sizeHint().width());
}

void TestGameOverlays::resultPanelStaysInsideTheWindow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("playText");
    QTest::addColumn<bool>("playShown");
    QTest::newRow("game over") << "  Game over" << "Try again" << true;
    QTest::newRow("level completed") << "  Level completed" << "Next level" << true;
    // With no level to follow, the play button is hidden; it keeps a text and a size all the same.
    QTest::newRow("game completed") << "  Game completed" << "Next level" << false;
    // The title has 17 characters and the button text 18, both more than the English "game over"
    // row. A button starting at x -150 may be at most 450 pixels wide before it leaves the window.
    QTest::newRow("long translation") << "  Level geschafft" << "Zum nächsten Level" << true;
}

// Every part lies in the window, and each proxy is as large as its widget.
void TestGameOverlays::resultPanelStaysInsideTheWindow()
{
    QFETCH(QString, title);
    QFETCH(QString, playText);
    QFETCH(bool, playShown);
    ResultScene *scene = widget->getResultScene();
    scene->setQuitButtonText(QStringLiteral("Quit"));
    scene->setTitle(title);
    scene->setScoreText(QStringLiteral("  Score: 123456"));
    scene->setPlayButtonText(playText);
    scene->setPlayButtonVisible(playShown);
    // Lets pending layout and resize events run, so that the proxies have caught up with their
    // widgets before they are measured.
    QCoreApplication::processEvents();
    for (QWidget *part : resultParts(scene)) {
        QGraphicsProxyWidget *proxy = proxyOf(part);
        QCOMPARE(proxy->size(), QSizeF(part->size()));
        // A hidden part must still match its proxy's size, checked above, but where it lies does
        // not matter.
        if (part->isHidden())
            continue;
        const QRectF place = proxy->sceneBoundingRect();
        QVERIFY2(windowRect.contains(place),
                 qPrintable(QString("%1 at %2..%3 leaves the window")
                                .arg(part->metaObject()->className())
                                .arg(place.left()).arg(place.right())));
    }
}

void TestGameOverlays::nothingStandsBesideTheButtons_data()
{
    QTest::addColumn<QStringList>("playTexts");
    QTest::addColumn<QString>("quitText");
    QTest::newRow("english") << QStringList{"Try again"} << "Quit";
    // The longer text comes first, so the button has to shrink again for the second one; a proxy
    // that stayed wide would show beside it.
    QTest::newRow("next game") << QStringList{"Next level", "Try again"} << "Quit";
    QTest::newRow("short translation") << QStringList{"Go"} << "Fin";
}

// Seen in the scene's picture: the background right beside each button, whichever texts
// the buttons had before.
void TestGameOverlays::nothingStandsBesideTheButtons()
{
    QFETCH(QStringList, playTexts);
    QFETCH(QString, quitText);
    // A scene of its own, so that the texts set here are the only ones set after its construction.
    ResultScene scene;
    for (const QString &text : playTexts)
        scene.setPlayButtonText(text);
    scene.setQuitButtonText(quitText);
    QCoreApplication::processEvents();

    QImage picture(windowRect.size().toSize(), QImage::Format_ARGB32);
    // Grey serves as a marker: where the scene paints nothing, it stays visible and can be looked
    // for below.
    picture.fill(Qt::gray);
    QPainter painter(&picture);
    // Source and target are both as large as the window, so one scene unit is one pixel of the
    // picture.
    scene.render(&painter, QRectF(picture.rect()), windowRect);
    // Painting has to be finished before the picture's pixels are read.
    painter.end();
    for (QPushButton *button : {scene.playButton(), scene.quitButton()}) {
        const QRectF place = proxyOf(button)->sceneBoundingRect();
        QCOMPARE(place.width(), qreal(button->width()));
        // The point lies 4 pixels right of the button at half its height. Subtracting the window's
        // corner turns scene into picture coordinates: a button 200 wide at x -150 gives -150 +
        // 200 + 4 = 54, which is column 354.
        const QPointF beside = QPointF(place.left() + button->width() + 4, place.center().y())
                               - windowRect.topLeft();
        QCOMPARE(picture.pixelColor(beside.toPoint()), QColor(Qt::gray));
    }
}

// The widgets and fonts need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestGameOverlays)
#include "tst_gameoverlays.moc"
