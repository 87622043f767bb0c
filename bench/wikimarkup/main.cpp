// Converts a generated ~1 MB wiki page with wikiToHtml and, beside it, has cmark render
// a Markdown page of the same size and shape; prints the rate of each and their ratio.
//
//     bench_wikimarkup [--repeat N] [--cmark PATH] [--work DIR]

#include "markup/metafields.h"
#include "markup/wikimarkup.h"
#include "pagegenerator.h"
#include "store/localstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

struct Options
{
    int repeat = 7;
    QString cmark;
    QString work;
};

Options readOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--repeat"))
            options.repeat = std::max(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--cmark"))
            options.cmark = arguments.at(i + 1);
        else if (arguments.at(i) == QLatin1String("--work"))
            options.work = arguments.at(i + 1);
    }
    if (options.cmark.isEmpty())
        options.cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    return options;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Best wall time in seconds of the conversion, with the output length as a check.
double timeWikiToHtml(const QString &page, const LocalStore &images, int repeat, qsizetype &outputLength)
{
    const QStringList keys = metaFieldKeys();
    const QStringList labels = metaFieldLabels();
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repeat; ++i) {
        QString text = page;
        text.detach();
        QElapsedTimer timer;
        timer.start();
        wikiToHtml(text, keys, labels, images);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        outputLength = text.size();
    }
    return best;
}

// Best wall time in seconds of one cmark run on the file, or a negative time on failure.
double timeCmark(const QString &cmark, const QString &input, int repeat)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < repeat; ++i) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(cmark, {input});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = readOptions(application.arguments());

    // Image sources are local paths in a client's store: a temporary one, out of the real home.
    QTemporaryDir scratch;
    const LocalStore images(scratch.path() + QStringLiteral("/store"), StoreRole::Client);

    const QString work = options.work.isEmpty() ? scratch.path() : options.work;
    QDir().mkpath(work);
    const GeneratedPage page = generatePage(1000000, 20240601u);
    const QByteArray wikiBytes = page.wiki.toUtf8();
    const QByteArray markdownBytes = page.markdown.toUtf8();
    const QString wikiFile = work + QStringLiteral("/page.wiki");
    const QString markdownFile = work + QStringLiteral("/page.md");
    const QString emptyFile = work + QStringLiteral("/empty.md");
    if (!writeFile(wikiFile, wikiBytes) || !writeFile(markdownFile, markdownBytes) || !writeFile(emptyFile, {})) {
        std::fprintf(stderr, "cannot write the pages to %s\n", qPrintable(work));
        return 1;
    }

    qsizetype htmlLength = 0;
    const double wikiSeconds = timeWikiToHtml(page.wiki, images, options.repeat, htmlLength);
    const double wikiRate = wikiBytes.size() / 1e6 / wikiSeconds;
    std::printf("wiki page      %8.3f MB   wikiToHtml %8.2f ms  %8.1f MB/s  (HTML %lld characters)\n",
                wikiBytes.size() / 1e6, wikiSeconds * 1e3, wikiRate, static_cast<long long>(htmlLength));

    if (options.cmark.isEmpty()) {
        std::printf("cmark not found: no comparison\n");
        return 1;
    }
    const double cmarkGross = timeCmark(options.cmark, markdownFile, options.repeat);
    const double cmarkStart = timeCmark(options.cmark, emptyFile, options.repeat);
    if (cmarkGross < 0 || cmarkStart < 0) {
        std::printf("cmark failed: no comparison\n");
        return 1;
    }
    // The start of the process is not rendering: take it out, which makes cmark faster.
    const double cmarkSeconds = std::max(cmarkGross - cmarkStart, 1e-6);
    const double cmarkRate = markdownBytes.size() / 1e6 / cmarkSeconds;
    std::printf("markdown page  %8.3f MB   cmark      %8.2f ms  %8.1f MB/s  (process start %.2f ms taken out)\n",
                markdownBytes.size() / 1e6, cmarkSeconds * 1e3, cmarkRate, cmarkStart * 1e3);
    std::printf("ratio wikiToHtml / cmark: %.2f (rate; goal at least 0.50)\n", wikiRate / cmarkRate);
    return 0;
}
