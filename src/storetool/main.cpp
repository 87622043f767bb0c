#include "storetool/storetransfer.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void printLine(FILE *stream, const QString &text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

int usage()
{
    printLine(stderr, QStringLiteral("usage: tavikstore export <data-folder> <url>\n"
                                     "       tavikstore import <url> <data-folder>\n"
                                     "url: postgresql://user[:password]@host[:port]/database"));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return usage();
    const QString &command = arguments.at(1);
    QString error;
    bool done = false;
    if (command == QLatin1String("export"))
        done = StoreTransfer::exportStore(arguments.at(2), arguments.at(3), &error);
    else if (command == QLatin1String("import"))
        done = StoreTransfer::importStore(arguments.at(2), arguments.at(3), &error);
    else
        return usage();
    if (!done) {
        printLine(stderr, QStringLiteral("tavikstore: ") + error);
        return 1;
    }
    return 0;
}
