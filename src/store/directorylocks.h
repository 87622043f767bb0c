#ifndef TAVIK_DIRECTORYLOCKS_H
#define TAVIK_DIRECTORYLOCKS_H

#include <QString>

#include <array>
#include <shared_mutex>

// Readers of a page directory's files beside its one writer, who rewrites some of them
// in place: a reader holds the directory shared while it reads one of its files, the
// writer holds it alone while it writes them. Directories share a fixed set of locks.
class DirectoryLocks
{
public:
    // The lock of the directory that holds filePath.
    std::shared_mutex &lockFor(const QString &filePath) const;

private:
    static constexpr size_t lockCount = 64;
    mutable std::array<std::shared_mutex, lockCount> locks;
};

#endif
