/*
 * Reads the server's limits from an INI file and derives from them what connections and threads
 * are given. read() begins with the members' defaults and replaces them only with usable numbers,
 * each cut to its setting's largest value. The other methods calculate from the stored members and
 * rely on that cutting to stay within int.
 */
#include "server/serverlimits.h"

#include <QSettings>
#include <QThread>

#include <limits>
#include <type_traits>

namespace {

// Descriptors left to the process itself and to the files a request opens.
constexpr qint64 reservedDescriptors = 32;
// Time-outs are kept in milliseconds as int.
constexpr qint64 longestSeconds = 2000000;
constexpr qint64 mostServingThreads = 1024;

// A value above largest is cut, not refused: servingThreads=5000 gives 1024, while 0 or text gives
// the fallback.
qint64 positiveSetting(const QSettings &settings, const QString &key, qint64 fallback,
                       qint64 largest)
{
    bool isNumber = false;
    const qint64 value = settings.value(key).toLongLong(&isNumber);
    return isNumber && value > 0 ? qMin(value, largest) : fallback;
}

int milliseconds(int seconds)
{
    // No overflow after read(): longestSeconds gives 2000000000 ms, below the int maximum of
    // 2147483647.
    return seconds * 1000;
}

} // namespace

ServerLimits ServerLimits::read(const QString &settingsPath)
{
    const QSettings settings(settingsPath, QSettings::IniFormat);
    // The member's present value is the fallback; largest must fit the member's type, or the cast
    // would change the number.
    const auto setting = [&settings](const char *key, auto *value, qint64 largest) {
        using Value = std::remove_pointer_t<decltype(value)>;
        *value = Value(positiveSetting(settings, QLatin1String(key), *value, largest));
    };
    constexpr qint64 anyBytes = std::numeric_limits<qint64>::max();
    ServerLimits limits;
    setting("maximumQueuedOutputBytes", &limits.maximumQueuedOutputBytes, anyBytes);
    setting("maximumPendingInputBytes", &limits.maximumPendingInputBytes, anyBytes);
    setting("outputStallSeconds", &limits.outputStallSeconds, longestSeconds);
    setting("stalledFrameSeconds", &limits.stalledFrameSeconds, longestSeconds);
    setting("idleConnectionSeconds", &limits.idleConnectionSeconds, longestSeconds);
    setting("maximumConnections", &limits.maximumConnections, std::numeric_limits<int>::max());
    setting("servingThreads", &limits.servingThreads, mostServingThreads);
    return limits;
}

Connection::Limits ServerLimits::connectionLimits() const
{
    Connection::Limits limits;
    limits.maximumQueuedOutputBytes = maximumQueuedOutputBytes;
    limits.maximumPendingInputBytes = maximumPendingInputBytes;
    limits.outputStallMs = milliseconds(outputStallSeconds);
    limits.stalledFrameMs = milliseconds(stalledFrameSeconds);
    limits.idleMs = milliseconds(idleConnectionSeconds);
    return limits;
}

int ServerLimits::connectionCap(qint64 openFilesLimit) const
{
    // With 1024 descriptors 992 are available; with 20 the difference is negative, and one
    // connection is still allowed.
    const qint64 available = qMax<qint64>(1, openFilesLimit - reservedDescriptors);
    return int(qMin<qint64>(maximumConnections, available));
}

int ServerLimits::servingThreadCount() const
{
    // Never below 1, since ServerObject::leastLoadedWorker() takes the first worker without
    // checking that there is one.
    return servingThreads > 0 ? servingThreads : qMax(1, QThread::idealThreadCount());
}
