#ifndef TAVIK_PAGEKINDS_H
#define TAVIK_PAGEKINDS_H

#include <QString>

// What a page holds, told by its name: pictures and sounds are binary files that are
// replaced by an upload; every other page (levels, wiki pages, and the talk and meta
// pages of pictures and sounds) is text.
bool isImagePage(const QString &name);
bool isSoundPage(const QString &name);
bool isBinaryPage(const QString &name);

#endif
