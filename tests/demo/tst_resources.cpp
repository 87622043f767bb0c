#include "resources/resources.h"

#include <QFile>
#include <QImage>
#include <QtTest>

class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void icons_data();
    void icons();
    void licensePage();
    void initialisingTwiceIsHarmless();
};

void TestResources::initTestCase()
{
    initResources();
}

void TestResources::icons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const QStringList toolBarIcons = {"add", "anonymous-user", "backwardarrow", "edit", "exit",
                                      "file_broken", "forwardarrow", "identified-user", "new", "open",
                                      "preview", "refresh", "run", "save", "stop", "tool"};
    for (const QString &name : toolBarIcons)
        QTest::newRow(qPrintable(name)) << ":/images/" + name + ".png" << QSize(32, 32);
    QTest::newRow("openhand") << QString(":/images/openhand.png") << QSize(16, 16);
    QTest::newRow("window icon") << QString(":/images/tavik-24x32.png") << QSize(24, 32);
}

// Each icon is a PNG of its exact size with a transparent background and a drawing on it.
void TestResources::icons()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("\x89PNG"));
    const QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    QVERIFY2(opaque > image.width() * image.height() / 8, qPrintable(QString::number(opaque)));
}

void TestResources::licensePage()
{
    QFile file(":/txt/gpl.html");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    QVERIFY(page.startsWith("<html>"));
    QVERIFY(page.contains("GNU GENERAL PUBLIC LICENSE"));
    QVERIFY(page.contains("Version 3, 29 June 2007"));
    QVERIFY(page.contains("&lt;https://www.gnu.org/licenses/&gt;"));
    QVERIFY(page.trimmed().endsWith("</html>"));
}

void TestResources::initialisingTwiceIsHarmless()
{
    initResources();
    QVERIFY(QFile::exists(":/images/add.png"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
