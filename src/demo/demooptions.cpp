/*
 * Turns the command line into the fields of DemoOptions. The values host and port hold before the
 * call serve as the defaults of their options, so they also appear in the help. Fields are
 * assigned as parsing advances, so after a failure some may be new and others old; error tells the
 * reason.
 */
#include "demo/demooptions.h"

#include <QCommandLineParser>

#include <QCoreApplication>
#include <QDir>

#ifndef TAVIK_DEFAULT_TRANSLATIONS
#define TAVIK_DEFAULT_TRANSLATIONS ""
#endif
#ifndef TAVIK_TRANSLATIONS_FROM_BINDIR
#define TAVIK_TRANSLATIONS_FROM_BINDIR "../share/tavik/translations"
#endif

namespace {

// An installed tavikdemo takes the translations installed beside it; one in the build
// folder finds none there and takes those of the build.
QString defaultTranslationsFolder()
{
    const QString built = QStringLiteral(TAVIK_DEFAULT_TRANSLATIONS);
    // The path of the program is known only once an application object exists.
    if (!QCoreApplication::instance())
        return built;
    // For a program in /usr/bin this gives /usr/bin/../share/tavik/translations, which cleanPath
    // shortens to /usr/share/tavik/translations. The folder is used only if it exists.
    const QDir installed(QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral(TAVIK_TRANSLATIONS_FROM_BINDIR)));
    return installed.exists() ? QDir::cleanPath(installed.path()) : built;
}

} // namespace

bool DemoOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes the Tavik demo content and commits to a running server the pages it does not have yet."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Server host name."),
                                        QStringLiteral("host"), host);
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Server port."),
                                        QStringLiteral("port"), QString::number(port));
    const QCommandLineOption translationsOption(
        QStringLiteral("translations"), QStringLiteral("Folder holding the compiled translation tavik0.3_fr.qm."),
        QStringLiteral("folder"), defaultTranslationsFolder());
    const QCommandLineOption exportOption(
        QStringLiteral("export"), QStringLiteral("Write the pages into this folder instead of committing them."),
        QStringLiteral("folder"));
    parser.addOptions({hostOption, portOption, translationsOption, exportOption});
    // Taken before parsing, so the help is there even when the arguments turn out to be invalid.
    helpText = parser.helpText();
    // Unlike process(), parse() does not end the program on an error.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    helpAsked = parser.isSet(helpOption);
    host = parser.value(hostOption);
    bool portValid = false;
    const uint portNumber = parser.value(portOption).toUInt(&portValid);
    // The range is checked before narrowing to 16 bits, where 70000 would silently become 4464.
    if (!portValid || portNumber == 0 || portNumber > 65535) {
        error = QStringLiteral("invalid port: ") + parser.value(portOption);
        return false;
    }
    port = quint16(portNumber);
    translationsFolder = parser.value(translationsOption);
    exportFolder = parser.value(exportOption);
    return true;
}
