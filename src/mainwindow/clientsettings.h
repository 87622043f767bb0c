#ifndef TAVIK_CLIENTSETTINGS_H
#define TAVIK_CLIENTSETTINGS_H

#include <QByteArray>
#include <QString>

// What the client remembers from one run to the next, in "tavikSettings.ini" in
// ~/.tavikData: the user's name and the window's geometry. The file may also name the
// default server, which is only read.
class ClientSettings
{
public:
    static QString filePath();
    // The environment variable TAVIK_SERVER when it is set, else the key
    // "defaultServer" of the settings file, else "localhost".
    static QString defaultServerHost();

    static ClientSettings read();
    void write() const;

    QString userName;
    QByteArray windowGeometry;
};

#endif
