// tavikdemo: makes the demo content of Tavik (pictures, sounds, levels, wiki pages,
// language names and the French translation) and commits to a running server the
// pages it does not have yet. Run it again at any time: existing pages are kept.

#include "demo/democontent.h"
#include "demo/demooptions.h"
#include "demo/demoseeder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

void printLine(FILE *stream, const QString &line)
{
    QTextStream(stream) << line << '\n';
}

// Writes each page to a file named after it below the folder. The first failure ends the export
// with 1, and files written until then remain.
int exportFiles(const QList<DemoFile> &files, const QString &folder)
{
    const QDir root(folder);
    for (const DemoFile &file : files) {
        const QString path = root.filePath(file.name);
        QFile output(path);
        // Page names such as "en/Homepage" contain folders, which have to exist before the file
        // can be opened. A short write counts as a failure too.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !output.open(QIODevice::WriteOnly)
            || output.write(file.content) != file.content.size()) {
            printLine(stderr, QStringLiteral("tavikdemo: cannot write ") + path);
            return 1;
        }
    }
    printLine(stdout, QStringLiteral("%1 demo pages written into %2").arg(files.size()).arg(folder));
    return 0;
}

void printSummary(const DemoSeeder &seeder)
{
    for (const QString &name : seeder.committedNames())
        printLine(stdout, QStringLiteral("committed ") + name);
    printLine(stdout, QStringLiteral("%1 demo pages committed, %2 already on the server")
                          .arg(seeder.committedNames().size())
                          .arg(seeder.presentNames().size()));
}

// Runs the seeder inside the event loop and returns its outcome as the exit code: 0 when seeded, 1
// when a commit was refused, 2 when the connection failed, 3 without an answer.
int seed(QGuiApplication &application, const DemoOptions &options, const QList<DemoFile> &files)
{
    DemoSeeder seeder(files);
    int outcome = DemoSeeder::NoAnswer;
    // The lambda refers to a local variable, which works because exec() keeps this function
    // running until quit() is called.
    QObject::connect(&seeder, &DemoSeeder::finished, &application, [&outcome, &application](int result) {
        outcome = result;
        application.quit();
    });
    seeder.start(options.host, options.port);
    application.exec();
    // Printed after failures as well, so the pages committed before a break are still listed.
    printSummary(seeder);
    return outcome;
}

} // namespace

int main(int argc, char *argv[])
{
    // The pictures are painted without any display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the variable has to be
    // set before. A value from the environment is kept.
    QGuiApplication application(argc, argv);
    DemoOptions options;
    if (!options.parse(application.arguments())) {
        printLine(stderr, QStringLiteral("tavikdemo: ") + options.error);
        printLine(stderr, options.helpText);
        return 2;
    }
    if (options.helpAsked) {
        printLine(stdout, options.helpText);
        return 0;
    }
    // Made before the choice between export and seeding, so both use the same pages. A missing
    // translation brings just a warning.
    const DemoContent content(options.translationsFolder);
    if (!content.hasTranslation())
        printLine(stderr, QStringLiteral("tavikdemo: no %1 in \"%2\"; the translation is left out")
                              .arg(DemoContent::translationFileName(), options.translationsFolder));
    // An export folder replaces seeding: no server is contacted.
    if (!options.exportFolder.isEmpty())
        return exportFiles(content.files(), options.exportFolder);
    return seed(application, options, content.files());
}
