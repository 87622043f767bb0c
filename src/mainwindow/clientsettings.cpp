/*
 * Loads and stores the client's settings in one INI file. Each call opens the file anew through
 * QSettings, so nothing is shared between calls but the file itself.
 */
#include "mainwindow/clientsettings.h"

#include <QDir>
#include <QSettings>

namespace {

const QString userNameKey = QStringLiteral("userName");
const QString windowGeometryKey = QStringLiteral("windowGeometry");

} // namespace

// Beside the page cache in the user's home, so that the settings follow the user and
// not the folder the client was started from.
QString ClientSettings::filePath()
{
    return QDir::home().absoluteFilePath(QStringLiteral(".tavikData/tavikSettings.ini"));
}

// Both sources are trimmed, so a variable holding just blanks counts as unset and the settings
// file is asked next.
QString ClientSettings::defaultServerHost()
{
    const QString fromEnvironment = qEnvironmentVariable("TAVIK_SERVER").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QSettings settings(filePath(), QSettings::IniFormat);
    const QString fromSettings = settings.value(QStringLiteral("defaultServer")).toString().trimmed();
    return fromSettings.isEmpty() ? QStringLiteral("localhost") : fromSettings;
}

// A missing file or key gives an empty name and an empty geometry, not an error.
ClientSettings ClientSettings::read()
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    ClientSettings result;
    result.userName = settings.value(userNameKey).toString();
    result.windowGeometry = settings.value(windowGeometryKey).toByteArray();
    return result;
}

// Sets two keys and leaves the others, such as defaultServer, in the file.
void ClientSettings::write() const
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(userNameKey, userName);
    settings.setValue(windowGeometryKey, windowGeometry);
}
