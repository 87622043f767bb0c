#ifndef TAVIK_DEMOOPTIONS_H
#define TAVIK_DEMOOPTIONS_H

#include <QString>
#include <QStringList>

// The command line of tavikdemo:
//     tavikdemo [--host HOST] [--port PORT] [--translations FOLDER] [--export FOLDER]
class DemoOptions
{
public:
    // False when the arguments are not valid; the reason is in error.
    bool parse(const QStringList &arguments);

    QString host = QStringLiteral("localhost");
    quint16 port = 8042;
    QString translationsFolder;
    QString exportFolder;   // when set, the pages are written there instead of committed
    QString error;
    bool helpAsked = false;
    QString helpText;
};

#endif
