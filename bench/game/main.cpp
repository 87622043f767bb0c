// Measures one game frame, the play scene's advance() followed by readLevel(), then the
// view painted into an image of its size, with 250, 1000 and 2000 sprites on screen, half
// of them collidable, and prints it as a fraction of the 10 ms tick of the frame timer. Beside it, one frame's collision queries are timed
// with Qt's collidingItems() and with the sprites' own search (grid and pixel masks).
//
//     bench_game [--frames N] [--warmup N] [--compare yes|no]

#include "audio/quicktimer.h"
#include "game/gamewidget.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "level/level.h"
#include "level/levelwriter.h"
#include "store/localstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const double tickMilliseconds = 10.0;
const int spriteSize = 16;
const double scrollingSpeed = 0.05;
enum Kind { playerKind, collidableKind, sceneryKind };

struct Options
{
    int frames = 300;
    int warmup = 30;
    bool compare = true;
};

struct Timing
{
    double mean = 0;
    double median = 0;
    double p95 = 0;
};

QtMessageHandler standardMessageHandler = nullptr;

// The offscreen platform cannot size windows and says so for every result-screen widget.
void dropSizeHintWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        standardMessageHandler(type, context, message);
}

Options readOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--frames"))
            options.frames = std::max(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--warmup"))
            options.warmup = std::max(0, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--compare"))
            options.compare = arguments.at(i + 1) != QLatin1String("no");
    }
    return options;
}

// A disc: transparent corners make the pixel-mask shapes matter.
bool saveDisc(const LocalStore &cache, const QString &name, QColor color)
{
    QImage image(spriteSize, spriteSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, spriteSize, spriteSize);
    painter.end();
    return image.save(cache.localPath(name, CreatePath), "PNG");
}

SpriteKind makeKind(int id, const char *pixmap, int collisionPolicy, int lifePoints)
{
    SpriteKind kind;
    kind.id = id;
    kind.pixmapName = pixmap;
    kind.pixmapWidth = spriteSize;
    kind.pixmapHeight = spriteSize;
    kind.defaults.shapeIndex = id;
    kind.defaults.collisionPolicy = collisionPolicy;
    kind.defaults.lifePoints = lifePoints;
    kind.animationLength = 1;
    kind.animationDelay = 1;
    return kind;
}

// Half the sprites are collidable targets on a lattice that keeps them apart, standing
// still against the scrolling; the other half is scenery drifting across them at random,
// so that every frame has contacts to test exactly. Everything is on screen at once.
Level makeLevel(int count, quint32 seed)
{
    Level level;
    level.data.levelLength = -20000;
    level.data.scrollingSpeed = scrollingSpeed;
    level.data.backgroundColor = "black";
    level.data.kinds = {makeKind(playerKind, "bench/player.png", 1, 20000),
                        makeKind(collidableKind, "bench/target.png", 1, 20000),
                        makeKind(sceneryKind, "bench/rock.png", 0, 1)};
    const int targets = count / 2;
    const int columns = int(std::ceil(std::sqrt(double(targets))));
    const double spacing = (windowRect.width() - spriteSize) / columns;
    for (int i = 0; i < targets; ++i) {
        SpriteParameter target = level.getSpriteDefaultParameters(collidableKind);
        target.x = windowRect.left() + (i % columns) * spacing;
        target.y = windowRect.top() + (i / columns) * spacing;
        target.ySpeed = -scrollingSpeed;
        level.addSprite(target);
    }
    QRandomGenerator random(seed);
    for (int i = targets; i < count; ++i) {
        SpriteParameter rock = level.getSpriteDefaultParameters(sceneryKind);
        rock.x = windowRect.left() + random.bounded(windowRect.width() - spriteSize);
        rock.y = windowRect.top() + random.bounded(windowRect.height() - spriteSize);
        rock.xSpeed = random.bounded(2.0) - 1.0;
        rock.ySpeed = random.bounded(2.0) - 1.0 - scrollingSpeed;
        level.addSprite(rock);
    }
    return level;
}

Timing summarise(std::vector<double> samples)
{
    Timing timing;
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (double sample : samples)
        sum += sample;
    timing.mean = sum / samples.size();
    timing.median = samples[samples.size() / 2];
    timing.p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    return timing;
}

int countSprites(QGraphicsScene *scene)
{
    int count = 0;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items)
        count += dynamic_cast<Sprite *>(item) ? 1 : 0;
    return count;
}

// Pairs of touching sprites that the collidable sprites see in the current frame.
int countContacts(QGraphicsScene *scene)
{
    int contacts = 0;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        auto *sprite = dynamic_cast<Sprite *>(item);
        if (sprite && sprite->getShapeIndex() == collidableKind)
            contacts += sprite->collidingSprites().size();
    }
    return contacts;
}

// One frame's collision queries of the collidable sprites, timed with Qt's own search of
// the scene and with the sprites' grid and masks; milliseconds.
struct QueryTimes
{
    double scene = 0;
    double sprites = 0;
    qsizetype sceneMatches = 0;
    qsizetype spriteMatches = 0;
};

QueryTimes timeCollisionQueries(QGraphicsScene *scene)
{
    QList<Sprite *> collidable;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        auto *sprite = dynamic_cast<Sprite *>(item);
        if (sprite && sprite->getShapeIndex() == collidableKind)
            collidable.append(sprite);
    }
    QueryTimes times;
    QElapsedTimer timer;
    timer.start();
    for (Sprite *sprite : std::as_const(collidable)) {
        const QList<QGraphicsItem *> found = scene->collidingItems(sprite, Qt::IntersectsItemShape);
        times.sceneMatches += std::count_if(found.begin(), found.end(), [](QGraphicsItem *item) {
            return dynamic_cast<Sprite *>(item) != nullptr;   // not the score or the energy bar
        });
    }
    times.scene = timer.nsecsElapsed() / 1e6;
    timer.restart();
    for (Sprite *sprite : std::as_const(collidable))
        times.spriteMatches += sprite->collidingSprites().size();
    times.sprites = timer.nsecsElapsed() / 1e6;
    return times;
}

struct GameResult
{
    Timing step;
    Timing paint;
    Timing frame;
    int sprites = 0;
    int contacts = 0;
    QueryTimes queries;
};

GameResult timeGameFrames(LocalStore &cache, int count, const Options &options)
{
    const QString name = QStringLiteral("bench/level%1.tvk").arg(count);
    LevelWriter(cache.localPath(name, CreatePath)).write(makeLevel(count, 20240601u + count));
    GameWidget widget(cache);
    widget.openLevel(name);
    widget.startGame();
    widget.getTimer()->stop();   // the benchmark drives the frames
    QGraphicsScene *scene = widget.getPlayScene();

    widget.show();
    QImage picture(widget.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> steps;
    std::vector<double> paints;
    std::vector<double> frames;
    for (int frame = 0; frame < options.warmup + options.frames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        widget.getGamePlay()->step();
        const double stepMilliseconds = timer.nsecsElapsed() / 1e6;
        timer.restart();
        widget.viewport()->render(&picture);
        const double paintMilliseconds = timer.nsecsElapsed() / 1e6;
        if (frame >= options.warmup) {
            steps.push_back(stepMilliseconds);
            paints.push_back(paintMilliseconds);
            frames.push_back(stepMilliseconds + paintMilliseconds);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    GameResult result;
    result.step = summarise(steps);
    result.paint = summarise(paints);
    result.frame = summarise(frames);
    result.sprites = countSprites(scene);
    result.contacts = countContacts(scene);
    if (options.compare)
        result.queries = timeCollisionQueries(scene);
    widget.stopGame();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    standardMessageHandler = qInstallMessageHandler(dropSizeHintWarnings);
    QApplication application(argc, argv);
    const Options options = readOptions(application.arguments());

    // The images are local pages of a client's store in a temporary folder, which is also
    // the home, so that nothing touches the real one.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    LocalStore cache(home.path() + QStringLiteral("/data"), StoreRole::Client);
    if (!saveDisc(cache, "bench/player.png", Qt::white) || !saveDisc(cache, "bench/target.png", Qt::red)
        || !saveDisc(cache, "bench/rock.png", Qt::gray)) {
        std::fprintf(stderr, "cannot write the images to %s\n", qPrintable(home.path()));
        return 1;
    }

    std::printf("game frame (advance + readLevel, then the view painted) against the %.0f ms tick, "
                "%d frames after %d warm-up\n",
                tickMilliseconds, options.frames, options.warmup);
    std::printf("%8s %11s %9s %9s %9s %9s %9s %9s %9s\n", "sprites", "collidable", "contacts", "step ms",
                "paint ms", "frame ms", "median ms", "p95 ms", "of tick");
    bool goalMet = false;
    const int counts[] = {250, 1000, 2000};
    std::vector<GameResult> results;
    for (int count : counts) {
        const GameResult result = timeGameFrames(cache, count, options);
        const double fraction = result.frame.mean / tickMilliseconds;
        std::printf("%8d %11d %9d %9.3f %9.3f %9.3f %9.3f %9.3f %8.1f%%\n", result.sprites, count / 2,
                    result.contacts, result.step.mean, result.paint.mean, result.frame.mean,
                    result.frame.median, result.frame.p95, 100 * fraction);
        if (count == 2000)
            goalMet = fraction <= 0.20;
        results.push_back(result);
    }
    std::printf("goal: a whole frame with 2000 sprites in at most 20%% of the tick: %s\n", goalMet ? "met" : "NOT met");
    if (!options.compare)
        return goalMet ? 0 : 1;

    std::printf("\none frame's collision queries of the collidable sprites, same scenes\n");
    std::printf("%8s %24s %24s %8s\n", "sprites", "scene collidingItems", "grid and pixel masks",
                "ratio");
    for (std::size_t i = 0; i < results.size(); ++i) {
        const QueryTimes &times = results[i].queries;
        std::printf("%8d %10.3f ms %5lld found %10.3f ms %5lld found %7.1fx\n", counts[i], times.scene,
                    static_cast<long long>(times.sceneMatches), times.sprites,
                    static_cast<long long>(times.spriteMatches),
                    times.scene / std::max(times.sprites, 1e-6));
    }
    return goalMet ? 0 : 1;
}
