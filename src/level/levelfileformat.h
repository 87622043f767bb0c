#ifndef TAVIK_LEVELFILEFORMAT_H
#define TAVIK_LEVELFILEFORMAT_H

#include <QString>

// The first two lines of a level file.
namespace LevelFileFormat {

inline const QString header = QStringLiteral("[Tavik File]");
inline constexpr int version = 0;

}

#endif
