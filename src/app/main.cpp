#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2) {
        const QString option = QString::fromLocal8Bit(argv[1]);
        if (option == QLatin1String("-h") || option == QLatin1String("--help")) {
            printHelp();
            return 0;
        }
    }
    if (argc > 1) {
        printInvalidParameter();
        return 0;
    }
    printLines({QStringLiteral("The client and the servers are not part of this build yet.")});
    return 0;
}
