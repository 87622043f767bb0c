/*
 * Builds the whole text in memory and writes it through QSaveFile, so the previous file stays
 * until commit succeeds. Instances go out in map order, which is the order in which a later read
 * numbers them.
 */
#include "level/levelwriter.h"

#include "level/level.h"
#include "level/levelfileformat.h"

#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

namespace {

QString levelFileText(const Level &level)
{
    QString text = LevelFileFormat::header + QLatin1Char('\n');
    text += QString::number(LevelFileFormat::version) + QLatin1Char('\n');
    text += QString::fromLatin1(level.data.toLine()) + QLatin1Char('\n');
    for (const auto &instance : level.instances)
        text += QString::fromLatin1(instance.second.toText()) + QLatin1Char('\n');
    return text;
}

}

LevelWriter::LevelWriter(const QString &filePath) : path(filePath)
{
}

bool LevelWriter::write(const Level &level) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::System);
    out << levelFileText(level);
    // The stream buffers: without the flush, commit could replace the file before all text had
    // reached it.
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}
