/*
 * Records what the transfer gauge of a real window does while pages and pictures move to and from
 * a server process, and checks the recordings afterwards. A recorder is attached to the bar before
 * a transfer starts; its steps are then picked out by frame size, since the bar's maximum is the
 * size of the frame under way, and handed to one shared check. The server and its seeded pages
 * last for the whole run, while the window is made anew for each test. Pictures of seeded noise
 * make the transfers long enough to be seen.
 */
#include "client/commitwidget.h"
#include "client/sizetext.h"
#include "mainwindow/tavikwidget.h"
#include "mainwindow/transferprogressbar.h"
#include "net/connection.h"
#include "testfiles.h"
#include "windowfixture.h"

#include <QAction>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

using namespace WindowFixture;

namespace {

// A picture of noise, which PNG cannot shrink: about 2 MB.
QByteArray largePicture(quint32 seed)
{
    // 840 x 840 pixels of three random bytes make 2,116,800 bytes, just above the 2,097,152 (2 MB)
    // that initTestCase requires, so there is little room to shrink the picture.
    QImage image(840, 840, QImage::Format_RGB32);
    // The same seed gives the same picture, which lets a test rebuild the expected bytes instead
    // of keeping them; another seed gives different content.
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        // A pixel is 24 random bits under a fixed top byte of 0xff.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The size of the frame that answers a download of the page, header included, read from
// the length the server puts in front of it.
qint64 answerFrameSize(quint16 port, const QString &name)
{
    Message ask(Message::askFile);
    ask.fileName = name;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return -1;
    socket.write(FrameClient::frame(ask));
    // The header is two 32-bit numbers, so 8 bytes must be there before they can be read. The rest
    // of the answer is not needed, and the socket closes on return.
    while (socket.bytesAvailable() < 8) {
        if (!socket.waitForReadyRead(10000))
            return -1;
    }
    QDataStream in(&socket);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint32 length = 0;
    in >> magic >> length;
    // The length leaves out the header, hence the 8 added: a length of 1000 means a frame of 1008
    // bytes. A wrong magic number gives -1, as a failed connection or a timeout does.
    return magic == Connection::magicNumber ? qint64(length) + 8 : -1;
}

// What the gauge showed each time its value changed, and how often it was shown.
class ProgressRecorder : public QObject
{
public:
    struct Step
    {
        int value;
        int maximum;
        bool visible;
        QString text;
    };

    explicit ProgressRecorder(QProgressBar *bar) : bar(bar)
    {
        // Maximum, visibility and text are read during the signal, so a step holds what the window
        // had set by then. The checks therefore need range and text to be set before the value,
        // and the bar to be hidden before its final value.
        connect(bar, &QProgressBar::valueChanged, this, [this](int value) {
            steps.push_back({value, this->bar->maximum(), this->bar->isVisible(), this->bar->format()});
        });
        bar->installEventFilter(this);
    }

    // Picks the steps of one frame by the bar's maximum, because a recording can span several
    // frames, such as an upload and the page downloaded after it. Frames of equal size would be
    // merged.
    std::vector<Step> stepsOf(qint64 frameSize) const
    {
        std::vector<Step> found;
        for (const Step &step : steps) {
            if (step.maximum == frameSize)
                found.push_back(step);
        }
        return found;
    }

    std::vector<Step> steps;
    int shows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Counts the event and lets it through: returning false leaves the bar to handle it as
        // usual.
        if (watched == bar && event->type() == QEvent::Show)
            ++shows;
        return false;
    }

private:
    // Not owned. A recorder is local to its test and so is gone before cleanup destroys the window
    // and its bar.
    QProgressBar *const bar;
};

} // namespace

// The status bar's gauge of long transfers, against a real server process: it follows
// a large page coming down and a large picture going up, and never shows for small ones.
class TestTavikWidgetTransfers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sizesAreShownInKilobytesAndMegabytes_data();
    void sizesAreShownInKilobytesAndMegabytes();
    void largeDownloadShowsItsProgress();
    void smallDownloadShowsNoProgress();
    void droppedDownloadHidesProgress();
    void largeUploadShowsItsProgress();

private:
    void go(const QString &pageName);
    QProgressBar *progressBar() const { return window->findChild<QProgressBar *>("transferProgress"); }
    static void verifyRisingToEnd(const std::vector<ProgressRecorder::Step> &steps, qint64 frameSize);

    std::unique_ptr<TemporaryHome> seederHome;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ServerSeeder> seeder;
    std::unique_ptr<WindowSession> session;
    TavikWidget *window = nullptr;
};

void TestTavikWidgetTransfers::initTestCase()
{
    // The expected size texts have a decimal point, so the default locale is fixed here rather
    // than taken from the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    seederHome = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    seeder = std::make_unique<ServerSeeder>(server->port());
    QVERIFY(seeder->commit("lang/languageNames", languageNamesFile()));
    QVERIFY(seeder->commit("en/Homepage", "Welcome to the test server.\n"));
    QVERIFY(seeder->commit("en/Small", "A short page.\n"));
    const QByteArray picture = largePicture(1);
    QVERIFY(picture.size() > 2 * 1024 * 1024);
    QVERIFY(seeder->commit("en/large.png", picture));
}

void TestTavikWidgetTransfers::init()
{
    session = std::make_unique<WindowSession>(server->port());
    window = session->start();
    QVERIFY(waitForPage(window, "en/Homepage"));
    QVERIFY(progressBar());
    // Each test starts from a hidden gauge, so a recorder counts no show left over from loading
    // the homepage.
    QVERIFY(progressBar()->isHidden());
}

void TestTavikWidgetTransfers::cleanup()
{
    window = nullptr;
    session.reset();
}

// Enters the address as a user would, then runs the event loop until the page is shown, so the
// whole transfer has been recorded when this returns.
void TestTavikWidgetTransfers::go(const QString &pageName)
{
    window->findChild<QLineEdit *>("addressBar")->setText(session->address(pageName));
    QTest::keyClick(window->findChild<QLineEdit *>("addressBar"), Qt::Key_Return);
    QVERIFY2(waitForPage(window, pageName), qPrintable(window->getCurrentPath()));
}

// The gauge of one frame: shown with the bytes done below its size and the text that
// tells them, rising, and ending at its size as it hides.
void TestTavikWidgetTransfers::verifyRisingToEnd(const std::vector<ProgressRecorder::Step> &steps,
                                                 qint64 frameSize)
{
    // One step could be just the end; two are needed to see the gauge while bytes are still to
    // come.
    QVERIFY2(steps.size() >= 2, qPrintable(QString::number(steps.size())));
    for (size_t i = 0; i < steps.size(); ++i) {
        const ProgressRecorder::Step &step = steps[i];
        if (i > 0)
            QVERIFY2(step.value >= steps[i - 1].value, qPrintable(QString::number(i)));
        // The last step is left out, as it is the one at full size with the bar hidden. With
        // values 500, 900 and 1000 for a frame of 1000, the first two must be visible and below
        // 1000, and the checks after the loop take the third.
        if (i + 1 < steps.size()) {
            QVERIFY2(step.value < frameSize, qPrintable(QString::number(i)));
            QVERIFY2(step.visible, qPrintable(QString::number(i)));
            QCOMPARE(step.text, SizeText::of(step.value) + " of "
                                    + SizeText::of(frameSize));
        }
    }
    QCOMPARE(qint64(steps.back().value), frameSize);
    QVERIFY(!steps.back().visible);
}

void TestTavikWidgetTransfers::sizesAreShownInKilobytesAndMegabytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("kilobytes") << qint64(300 * 1024) << "300.0 kB";
    QTest::newRow("part of a kilobyte") << qint64(1536) << "1.5 kB";
    // 1023 kB is 0.999 MB and is written as 1.0 MB, so the change of unit comes before a full
    // megabyte is reached.
    QTest::newRow("almost a megabyte") << qint64(1023 * 1024) << "1.0 MB";
    // 1258291 / 1048576 is just under 1.2, which one decimal rounds to 1.2.
    QTest::newRow("megabytes") << qint64(1258291) << "1.2 MB";
    QTest::newRow("two megabytes") << qint64(2 * 1024 * 1024) << "2.0 MB";
}

void TestTavikWidgetTransfers::sizesAreShownInKilobytesAndMegabytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SizeText::of(bytes), text);
}

void TestTavikWidgetTransfers::largeDownloadShowsItsProgress()
{
    // The window asks for the page by its address's path.
    const qint64 frameSize = answerFrameSize(server->port(), "/en/large.png");
    QVERIFY(frameSize > 2 * 1024 * 1024);
    ProgressRecorder recorder(progressBar());
    go("en/large.png");
    QVERIFY(recorder.shows >= 1);
    verifyRisingToEnd(recorder.stepsOf(frameSize), frameSize);
    QVERIFY(progressBar()->isHidden());
    // Compares the cached file with the picture rebuilt from the seed used in initTestCase, so the
    // bytes are checked as well as the gauge.
    QCOMPARE(readWholeFile(window->pageCache().localPath("en/large.png", PathOnly)), largePicture(1));
}

void TestTavikWidgetTransfers::smallDownloadShowsNoProgress()
{
    ProgressRecorder recorder(progressBar());
    go("en/Small");
    QCOMPARE(recorder.shows, 0);
    // The value must not change either: a hidden bar that was still being updated would pass the
    // check on shows.
    QCOMPARE(recorder.steps.size(), size_t(0));
    QVERIFY(progressBar()->isHidden());
}

// Another page asked while a long download is under way drops it, and its gauge with it
// at once, before anything of the new page comes.
void TestTavikWidgetTransfers::droppedDownloadHidesProgress()
{
    QProgressBar *const bar = progressBar();
    bool otherPageAsked = false;
    bool hiddenOnceDropped = false;
    auto askOtherPage = [this, bar, &hiddenOnceDropped] {
        QVERIFY(bar->isVisible());
        window->pageAsked(QUrl(session->address("en/Small")));
        hiddenOnceDropped = bar->isHidden();
    };
    connect(bar, &QProgressBar::valueChanged, this, [this, bar, &otherPageAsked, askOtherPage](int value) {
        // Waits for a step short of the end, when the download is surely unfinished, and the flag
        // keeps later steps from asking again.
        if (otherPageAsked || value >= bar->maximum())
            return;
        otherPageAsked = true;
        // Queued so that the new page is asked from the event loop, not from inside the code that
        // is just updating the gauge.
        QMetaObject::invokeMethod(this, askOtherPage, Qt::QueuedConnection);
    });
    window->pageAsked(QUrl(session->address("en/large.png")));
    QVERIFY(waitForPage(window, "en/Small"));
    // The slot holds references to locals of this function, while its context object lives on, so
    // it is disconnected before they go out of scope.
    QObject::disconnect(bar, &QProgressBar::valueChanged, this, nullptr);
    QVERIFY(otherPageAsked);
    QVERIFY(hiddenOnceDropped);
    QVERIFY(bar->isHidden());
    // What had arrived of the dropped picture must not be taken for a cached page.
    QVERIFY(!window->pageCache().hasLocalCopy("en/large.png"));
}

void TestTavikWidgetTransfers::largeUploadShowsItsProgress()
{
    const QByteArray picture = largePicture(2);
    const QString localFile = QDir::homePath() + "/noise.png";
    QVERIFY(writeWholeFile(localFile, picture));
    ProgressRecorder recorder(progressBar());
    bool answered = false;
    // Set up before the action is triggered, because the dialog must already have been answered
    // when trigger() returns, as the check on the flag right after it shows.
    answerNextModal<CommitWidget>(
        [localFile](CommitWidget *dialog) {
            dialog->useChosenFile(localFile);
            dialog->targetNameEdit->setText("en/noise.png");
            dialog->commentEdit->setText("noise");
            dialog->authorEdit->setText("Anna Artist");
            dialog->licenseEdit->setText("CC0");
            dialog->commitButton->click();
        },
        &answered);
    window->findChild<QAction *>("uploadAction")->trigger();
    QVERIFY(answered);
    // After a commit the window shows the picture's ">meta" page, not the picture itself.
    QVERIFY(waitForPage(window, "en/noise.png>meta"));
    QCOMPARE(readWholeFile(serverFile(*server, "en/noise.png")), picture);

    // The upload's frame comes first, before the page shown after it is downloaded; it
    // carries the picture and a few names and texts around it.
    QVERIFY(!recorder.steps.empty());
    // The exact frame size is not known beforehand, so it is taken from the first step, held
    // against the picture's size, and then used to separate the upload from later frames.
    const qint64 frameSize = recorder.steps.front().maximum;
    QVERIFY2(frameSize > picture.size() && frameSize < picture.size() + 4096, qPrintable(QString::number(frameSize)));
    QVERIFY(recorder.shows >= 1);
    verifyRisingToEnd(recorder.stepsOf(frameSize), frameSize);
    QVERIFY(progressBar()->isHidden());
}

QTEST_MAIN(TestTavikWidgetTransfers)
#include "tst_tavikwidgettransfers.moc"
