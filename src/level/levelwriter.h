#ifndef TAVIK_LEVELWRITER_H
#define TAVIK_LEVELWRITER_H

#include <QString>

class Level;

// Writes a level file in the form LevelReader reads.
class LevelWriter
{
public:
    explicit LevelWriter(const QString &path);

    // Replaces the file as a whole; returns false if it could not be written.
    bool write(const Level &level) const;

private:
    QString path;
};

#endif
