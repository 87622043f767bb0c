/*
 * Starts the program as client, console server or window server, or prints help, depending on a
 * single command line argument. chooseMode() works on the raw arguments before a Qt application
 * object exists, because the mode decides which kind of object is created. Each run function then
 * builds its own application and stays in it until the event loop ends.
 */
#include "mainwindow/tavikwidget.h"
#include "server/serverobject.h"
#include "server/serverwidget.h"
#include "store/localstore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>


namespace {

enum class Mode { Client, ConsoleServer, WindowServer, Help, Invalid };

// The master flag is passed on only for the two server modes.
struct StartChoice
{
    Mode mode = Mode::Client;
    bool master = false;
};

StartChoice chooseMode(int argc, char *argv[])
{
    if (argc < 2)
        return {Mode::Client, false};
    // argc counts the program name too, so exactly one option is accepted. Qt's own options, such
    // as "-style fusion", therefore end here as invalid.
    if (argc > 2)
        return {Mode::Invalid, false};
    const QString option = QString::fromLocal8Bit(argv[1]);
    if (option == QLatin1String("-gs") || option == QLatin1String("--graphicserver"))
        return {Mode::WindowServer, false};
    if (option == QLatin1String("-s") || option == QLatin1String("--server"))
        return {Mode::ConsoleServer, false};
    if (option == QLatin1String("-mgs") || option == QLatin1String("--mastergraphicserver"))
        return {Mode::WindowServer, true};
    if (option == QLatin1String("-ms") || option == QLatin1String("--masterserver"))
        return {Mode::ConsoleServer, true};
    if (option == QLatin1String("-h") || option == QLatin1String("--help"))
        return {Mode::Help, false};
    // An unknown option does not fall back to the client; the match is exact and case-sensitive.
    return {Mode::Invalid, false};
}

void printLines(const QStringList &lines)
{
    QTextStream out(stdout);
    for (const QString &line : lines) {
        out << line << '\n';
        out.flush();
    }
}

void printHelp()
{
    printLines({
        QStringLiteral("Available options for Tavik :"),
        QString(),
        QStringLiteral("nothing                       :  start the client"),
        QStringLiteral("-s  or --server               :  launch a slave server in command line mode"),
        QStringLiteral("-gs or --graphicserver        :  launch a slave server with graphic display"),
        QStringLiteral("-ms  or --masterserver        :  launch a master server in command line mode"),
        QStringLiteral("-mgs or --mastergraphicserver :  launch a master server with graphic display"),
        QStringLiteral("-h  or --help          :  print  this help list"),
    });
}

void printInvalidParameter()
{
    printLines({
        QStringLiteral("This parameter is not valid."),
        QStringLiteral("Use option \"-h\" or \"--help\" to print a list of available parameters."),
    });
}

// Non-zero when the server could not start on its store.
int runConsoleServer(int argc, char *argv[], bool master)
{
    // Qt's own event loop costs fewer system calls per connection than GLib's, and a
    // console server needs nothing of GLib's.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // Qt picks its event dispatcher while the application object is built, so the variable has to
    // be set by now. A value already in the environment is kept.
    QCoreApplication application(argc, argv);
    auto *server = new ServerObject(master, LocalStore::homeDataDirectory(StoreRole::Server));
    server->activateCommandLineDisplay();
    server->launchServer();
    // Asked before the event loop starts: a failed launch ends the process with 1 instead of
    // leaving it waiting in exec().
    if (!server->isReady())
        return 1;
    return application.exec();
}

void runWindowServer(int argc, char *argv[], bool master)
{
    // Widgets can only be built once a QApplication exists, so this line must stay ahead of the
    // window.
    QApplication application(argc, argv);
    auto *window = new ServerWidget(master);
    window->show();
    window->exec();
}

void runClient(int argc, char *argv[])
{
    QApplication application(argc, argv);
    auto *window = new TavikWidget;
    window->show();
    application.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const StartChoice choice = chooseMode(argc, argv);
    switch (choice.mode) {
    case Mode::Client:
        runClient(argc, argv);
        break;
    case Mode::ConsoleServer:
        // Only this mode passes its own exit code on. The others reach the return below and report
        // 0, an invalid parameter included.
        return runConsoleServer(argc, argv, choice.master);
    case Mode::WindowServer:
        runWindowServer(argc, argv, choice.master);
        break;
    case Mode::Help:
        printHelp();
        break;
    case Mode::Invalid:
        printInvalidParameter();
        break;
    }
    return 0;
}
