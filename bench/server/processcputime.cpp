/*
 * Reads CPU time from the kernel, through getrusage for the calling process and through /proc for
 * others. The /proc path splits a stat line into fields and turns user and system ticks into
 * seconds. Nothing is kept between calls, so an interval's cost is the difference of two readings.
 */
#include "processcputime.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces:
// the state first, then the parent, ..., user time and system time as the 12th and 13th.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The name may hold a ')' too, so the last one ends it. In "7 (a b) S 1" that is index 6, and
    // splitting from index 8 puts S at 0 and the parent at 1.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    return line.mid(nameEnd + 2).split(' ');
}

constexpr int parentField = 1;
constexpr int userTimeField = 11;
constexpr int systemTimeField = 12;

double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

} // namespace

double ProcessCpuTime::ofThisProcess()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ProcessCpuTime::of(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    // Also catches the empty list left by a process that ended before the read.
    if (fields.size() <= systemTimeField)
        return 0;
    const double ticks = double(fields.at(userTimeField).toLongLong() + fields.at(systemTimeField).toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double ProcessCpuTime::withChildren(qint64 pid)
{
    double total = of(pid);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        const qint64 child = entry.toLongLong(&isProcess);
        if (!isProcess || child == pid)
            continue;
        const QList<QByteArray> fields = statFields(child);
        // Direct children only: a grandchild's parent field holds the child's pid.
        if (fields.size() > parentField && fields.at(parentField).toLongLong() == pid)
            total += of(child);
    }
    return total;
}
