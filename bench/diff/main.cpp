// Times diffTexts on two pairs of ~100 KB texts (2% of the words changed, and unrelated
// texts) and, beside it, diff_main of diff-match-patch under node on the same files:
// without its time-out for the first pair, with its default one-second time-out for the
// unrelated pair. Prints the times and their ratios.
//
//     bench_diff --node-script dmp.js --work DIR [--node node] [--repeat N]

#include "diff/revisiondiff.h"
#include "textgenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Filled by readOptions. script and work have no default and stay empty when not given, which main
// turns into the usage text.
struct Options
{
    QString node = QStringLiteral("node");
    QString script;
    QString work;
    // Both sides run this many times; readOptions keeps it at 1 or more, as timeDiffTexts would
    // otherwise return its huge starting value.
    int repeat = 5;
};

Options readOptions(const QStringList &arguments)
{
    Options options;
    // Takes the arguments in pairs after the program name. A last option without a value is
    // ignored, and so is a pair with an unknown name.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (name == QLatin1String("--node"))
            options.node = value;
        else if (name == QLatin1String("--node-script"))
            options.script = value;
        else if (name == QLatin1String("--work"))
            options.work = value;
        else if (name == QLatin1String("--repeat"))
            options.repeat = std::max(1, value.toInt());
    }
    return options;
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    // Compares with the UTF-8 byte count, not the character count, so a short write counts as
    // failure. The file is closed on return, hence complete before node opens it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Measure
{
    // Stays negative when nothing could be measured; comparePair tests for that.
    double milliseconds = -1;
    long long pieces = 0;
};

// Keeps the fastest of the runs, the one least disturbed by other load on the machine.
Measure timeDiffTexts(const QString &older, const QString &newer, int repeat)
{
    Measure measure;
    measure.milliseconds = std::numeric_limits<double>::max();
    for (int i = 0; i < repeat; ++i) {
        // Fresh copies for each run, so that none starts from a text that an earlier run left
        // behind. QString shares its data until written to, so a deep copy, if one is needed,
        // falls inside the timed call.
        QString a = older;
        QString b = newer;
        QElapsedTimer timer;
        timer.start();
        diffTexts(a, b);
        measure.milliseconds = std::min(measure.milliseconds, timer.nsecsElapsed() / 1e6);
        // Counted after the clock was read. The generated words hold no such tag, so each one
        // found was put there by diffTexts.
        measure.pieces = a.count(QLatin1String("<FONT"));
    }
    return measure;
}

Measure timeDiffMatchPatch(const Options &options, const QString &olderFile, const QString &newerFile,
                           const QString &timeout)
{
    QProcess process;
    process.start(options.node, {options.script, olderFile, newerFile, timeout, QString::number(options.repeat)});
    Measure measure;
    // Waits up to ten minutes for all the repeats together. On failure the script's own error text
    // is passed on and the measure stays negative.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        return measure;
    }
    // The script must print two fields with one space between them: "12.5 340" gives 12.5 ms and
    // 340 pieces. With another number of fields the peer counts as failed.
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() == 2) {
        measure.milliseconds = fields.at(0).toDouble();
        measure.pieces = fields.at(1).toLongLong();
    }
    return measure;
}

// Returns false when the peer could not be measured.
bool comparePair(const Options &options, const char *label, const QString &name, const QString &older,
                 const QString &newer, const QString &timeout)
{
    const QString olderFile = options.work + QLatin1Char('/') + name + QStringLiteral(".older.txt");
    const QString newerFile = options.work + QLatin1Char('/') + name + QStringLiteral(".newer.txt");
    if (!writeFile(olderFile, older) || !writeFile(newerFile, newer)) {
        std::fprintf(stderr, "cannot write the texts to %s\n", qPrintable(options.work));
        return false;
    }
    // Both sides read the very same files.
    const Measure ours = timeDiffTexts(readFile(olderFile), readFile(newerFile), options.repeat);
    const Measure peer = timeDiffMatchPatch(options, olderFile, newerFile, timeout);
    std::printf("%s (%lld + %lld characters)\n", label, static_cast<long long>(older.size()),
                static_cast<long long>(newer.size()));
    std::printf("  diffTexts               %10.2f ms  (%lld changed runs)\n", ours.milliseconds, ours.pieces);
    if (peer.milliseconds < 0) {
        std::printf("  diff-match-patch        failed\n");
        return false;
    }
    std::printf("  diff_main, Diff_Timeout=%s %9.2f ms  (%lld pieces)\n", qPrintable(timeout), peer.milliseconds,
                peer.pieces);
    // With 30 ms against 40 ms this prints 0.75. The lower bound of 0.001 ms avoids a division by
    // zero.
    std::printf("  ratio diffTexts / diff_main: %.2f (time; goal at most 1.00)\n",
                ours.milliseconds / std::max(peer.milliseconds, 1e-3));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Options options = readOptions(application.arguments());
    if (options.script.isEmpty() || options.work.isEmpty()) {
        std::fprintf(stderr, "usage: bench_diff --node-script dmp.js --work DIR [--node node] [--repeat N]\n");
        return 2;
    }
    QDir().mkpath(options.work);

    // The fixed seed repeats the same texts in every run. All draws come from this one generator,
    // so reordering the calls below changes the texts.
    TextGenerator generator(20240601u);
    const QStringList words = generator.words(100000);
    const QString original = TextGenerator::textOf(words);
    const QString edited = TextGenerator::textOf(generator.changed(words, 0.02));
    const QString unrelated = TextGenerator::textOf(generator.words(100000));

    bool ok = comparePair(options, "2% of the words changed", QStringLiteral("edited"), original, edited,
                          QStringLiteral("0"));
    // The call stands before "&& ok" so that the second pair is measured even if the first one
    // failed.
    ok = comparePair(options, "unrelated texts", QStringLiteral("unrelated"), original, unrelated,
                     QStringLiteral("1")) && ok;
    return ok ? 0 : 1;
}
