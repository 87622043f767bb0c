#ifndef TAVIK_LEVELREADER_H
#define TAVIK_LEVELREADER_H

#include <QString>

class Level;

// Reads a level file: a header line, a version line, the level's global data and then
// one sprite instance a line.
class LevelReader
{
public:
    explicit LevelReader(const QString &path);

    // The level takes the file's path. A file that cannot be opened or is not a level
    // file leaves the level unchanged otherwise and returns false.
    bool read(Level &level) const;

private:
    QString path;
};

#endif
