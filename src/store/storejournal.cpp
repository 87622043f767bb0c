#include "store/storejournal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<int> StoreJournal::syncCount{0};

namespace {

const QString journalName = QStringLiteral("store.journal");
const QString stagingPrefix = QStringLiteral("store.staging");
std::atomic<quint64> stagingCounter{0};

// A record is its payload's length and the CRC-32 of length and payload, then the payload:
// the header's length, the header (compact JSON) and the content.
constexpr int frameHeaderSize = 8;
constexpr int lengthFieldSize = 4;

// Each entry is the remainder of one byte value after eight shift steps, so crc32() can take a
// byte at a time instead of a bit.
std::array<quint32, 256> crcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[i] = value;
    }
    return table;
}

// The CRC-32 of zlib and PNG.
quint32 crc32(const char *data, qsizetype size, quint32 crc = 0)
{
    static const std::array<quint32, 256> table = crcTable();
    // The inversion here undoes the one at the return, so passing an earlier result as crc
    // continues it: several pieces in turn give the same checksum as one joined buffer.
    crc = ~crc;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(lengthFieldSize, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

quint32 readBigEndian(const char *data)
{
    return qFromBigEndian<quint32>(data);
}

QByteArray framed(const JournalRecord &record)
{
    const QByteArray header = QJsonDocument(record.header).toJson(QJsonDocument::Compact);
    // The length leaves out the 8 bytes of frame header: a 20-byte header with 5 bytes of content
    // gives 4 + 20 + 5 = 29, and a frame of 37 bytes.
    const QByteArray length = bigEndian(quint32(lengthFieldSize + header.size() + record.content.size()));
    quint32 crc = crc32(length.constData(), length.size());
    const QByteArray headerLength = bigEndian(quint32(header.size()));
    crc = crc32(headerLength.constData(), headerLength.size(), crc);
    crc = crc32(header.constData(), header.size(), crc);
    crc = crc32(record.content.constData(), record.content.size(), crc);
    return length + bigEndian(crc) + headerLength + header + record.content;
}

// The record framed at offset, or false when the bytes there are no whole record.
bool unframed(const QByteArray &bytes, qint64 offset, JournalRecord *record, qint64 *recordSize)
{
    // The smallest frame is 12 bytes, so the three fixed fields can be read after this check
    // without running past the end.
    if (bytes.size() - offset < frameHeaderSize + lengthFieldSize)
        return false;
    const char *frame = bytes.constData() + offset;
    const qint64 payloadSize = readBigEndian(frame);
    // The length is not yet covered by the checksum, so it is bounded before it is used. Held in
    // 64 bits, it cannot turn negative; a tail of zero bytes gives length 0 and is refused here.
    if (payloadSize < lengthFieldSize || payloadSize > bytes.size() - offset - frameHeaderSize)
        return false;
    const char *payload = frame + frameHeaderSize;
    const quint32 crc = crc32(payload, payloadSize, crc32(frame, lengthFieldSize));
    if (crc != readBigEndian(frame + lengthFieldSize))
        return false;
    const qint64 headerSize = readBigEndian(payload);
    if (headerSize > payloadSize - lengthFieldSize)
        return false;
    const QJsonDocument header =
        QJsonDocument::fromJson(QByteArray(payload + lengthFieldSize, headerSize));
    if (!header.isObject())
        return false;
    record->header = header.object();
    record->content = QByteArray(payload + lengthFieldSize + headerSize,
                                 payloadSize - lengthFieldSize - headerSize);
    *recordSize = frameHeaderSize + payloadSize;
    return true;
}

// A write may take only part of the bytes, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, which keeps the loop from
// spinning.
bool writeAll(int descriptor, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += result;
    }
    return true;
}

// Unlike QFile::rename, takes the place of an existing target in one step.
bool renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Where a rename cannot replace a file, the old one goes first.
    return QFile::exists(to) && QFile::remove(to) && QFile::rename(from, to);
}

} // namespace

StoreJournal::StoreJournal(const QString &dataDirectory)
    : directory(dataDirectory), journalPath(QDir(dataDirectory).filePath(journalName))
{
}

StoreJournal::~StoreJournal()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool StoreJournal::open()
{
    if (descriptor >= 0)
        return true;
    // Asked before the open call, since O_CREAT would make the file exist either way.
    const bool created = !QFile::exists(journalPath);
    descriptor = ::open(QFile::encodeName(journalPath).constData(),
                        O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    struct stat status {};
    // Counts every byte, a torn tail included. Records appended behind such a tail would never be
    // reached, because records() stops at it.
    journalSize = ::fstat(descriptor, &status) == 0 ? status.st_size : 0;
    // A new file is found after a power cut only once its folder's entry is on the disk.
    return !created || syncDataDirectory();
}

void StoreJournal::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    journalSize = 0;
}

bool StoreJournal::append(const QList<JournalRecord> &records, QList<qint64> *offsets)
{
    if (descriptor < 0)
        return false;
    QByteArray bytes;
    for (const JournalRecord &record : records) {
        // With a journal of 100 bytes and a first record of 37, the offsets are 100 and 137. They
        // are filled in before the write, so they count only when append returns true.
        if (offsets)
            offsets->append(journalSize + bytes.size());
        bytes += framed(record);
    }
    const qint64 before = journalSize;
    if (writeAll(descriptor, bytes) && syncJournal()) {
        journalSize += bytes.size();
        return true;
    }
    // Records written but not synced could still come back after a power cut.
    truncate(before);
    return false;
}

QList<JournalRecord> StoreJournal::records(qint64 *wholeSize) const
{
    QList<JournalRecord> found;
    // Read by path through a file of its own, so this works without open(); a missing journal
    // gives no records and a whole size of 0.
    QFile file(journalPath);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    qint64 offset = 0;
    JournalRecord record;
    qint64 recordSize = 0;
    while (unframed(bytes, offset, &record, &recordSize)) {
        found << record;
        offset += recordSize;
    }
    if (wholeSize)
        *wholeSize = offset;
    return found;
}

bool StoreJournal::truncate(qint64 offset)
{
    if (descriptor < 0 || ::ftruncate(descriptor, offset) != 0)
        return false;
    // Set before the sync, as the file is already shorter even if the sync fails. O_APPEND then
    // puts the next write at the new end.
    journalSize = offset;
    return syncJournal();
}

bool StoreJournal::checkpoint()
{
    if (descriptor < 0 || journalSize == 0)
        return true;
    // The order matters: emptied first, the journal could be gone while the files its operations
    // wrote were not yet on the disk.
    return syncDataDirectory() && truncate(0);
}

bool StoreJournal::syncJournal()
{
    ++syncCount;
    return ::fdatasync(descriptor) == 0;
}

// One call for every file the operations since the last checkpoint wrote, renamed or
// removed, whatever their number.
bool StoreJournal::syncDataDirectory()
{
    const int folder = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    ++syncCount;
#ifdef __linux__
    const bool synced = ::syncfs(folder) == 0;
#else
    ::sync();
    const bool synced = true;
#endif
    ::close(folder);
    return synced;
}

bool StoreJournal::replaceFile(const QString &filePath, const QByteArray &content) const
{
    // The counter gives concurrent replacements in this process different names. Nothing is synced
    // here; the content becomes durable at the next checkpoint.
    const QString stagingPath = QDir(directory).filePath(
        stagingPrefix + QLatin1Char('.') + QString::number(++stagingCounter));
    QFile staging(stagingPath);
    if (!staging.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = staging.write(content) == content.size() && staging.flush();
    staging.close();
    if (written && staging.error() == QFileDevice::NoError && renameOver(stagingPath, filePath))
        return true;
    QFile::remove(stagingPath);
    return false;
}

// A name filter would be a wildcard pattern compiled anew at every call, and a sorted
// list would look at every entry: the names are read as they come and the prefix is
// checked by hand.
void StoreJournal::removeStagingFiles() const
{
    QDirIterator entries(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (entries.fileName().startsWith(stagingPrefix))
            QFile::remove(entries.filePath());
    }
}
