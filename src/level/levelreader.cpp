/*
 * Checks header and version before it fills the level, then passes the data line to LevelData and
 * the remaining lines to the level as instances. The data line has to come first because instance
 * keys need the kinds' heights.
 */
#include "level/levelreader.h"

#include "level/level.h"
#include "level/levelfileformat.h"

#include <QFile>
#include <QList>
#include <QStringConverter>
#include <QTextStream>

LevelReader::LevelReader(const QString &filePath) : path(filePath)
{
}

bool LevelReader::read(Level &level) const
{
    level.filePath = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::System);

    // An empty file passes here and is rejected by the version check, where atEnd still holds.
    if (!in.atEnd() && in.readLine() != LevelFileFormat::header)
        return false;
    if (in.atEnd() || in.readLine().toInt() != LevelFileFormat::version)
        return false;
    if (!in.atEnd())
        level.data.fromLine(in.readLine().toLatin1());

    QList<SpriteParameter> instances;
    // Deliberately not reset between lines: a short line keeps the previous values.
    SpriteParameter parameter;
    while (!in.atEnd()) {
        parameter.fromText(in.readLine().toLatin1());
        instances.append(parameter);
    }
    level.setInstancesFromItems(instances);
    return true;
}
