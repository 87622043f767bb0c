// libFuzzer target: the input is what one client sends on one connection to a fresh
// server, served as the server serves every connection it accepts: framing, message
// decoding, the connection worker, the page writer with its batches, and the search
// index the writer hands each change to, on a throwaway store. Seeds come from
// tavik_fuzz_seeds; scripts/fuzz builds and runs it.

#include "loopbackpair.h"
#include "pristinedatafolder.h"
#include "serverconversation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int listeningDescriptor = -1;
PristineDataFolder *dataFolder = nullptr;
ServerObject *server = nullptr;

// Every commit syncs its files to disk; in memory that costs nothing, and the fuzzer
// runs many times faster.
QString fastestTemporaryFolder()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
}

// The store lives in here; it goes when the fuzzer ends.
QTemporaryDir &workFolder()
{
    static QTemporaryDir folder(fastestTemporaryFolder() + QStringLiteral("/tavik-fuzz-XXXXXX"));
    return folder;
}

// One serving thread, this one, so that a conversation ends when this thread has nothing
// left to do. Passwords are stored with a single key-derivation round: the full count
// takes about a second per account under the sanitizers, and the fuzzer would do little
// else.
QVariantMap fuzzedServerSettings()
{
    return {{QStringLiteral("servingThreads"), 1}, {QStringLiteral("passwordIterations"), 1}};
}

// The server's warnings about what it refuses would drown the fuzzer's own output.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "tavik_fuzz_connection";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    // Nothing the server does may reach the real home.
    if (!workFolder().isValid())
        qFatal("tavik_fuzz_connection: no temporary folder");
    qputenv("HOME", workFolder().path().toLocal8Bit());
    qInstallMessageHandler(quietMessages);
    // Made after the application and the work folder, so gone before them at the exit.
    static PristineDataFolder pristineFolder(workFolder().filePath(QStringLiteral("data")),
                                             fuzzedServerSettings());
    if (!pristineFolder.isValid())
        qFatal("tavik_fuzz_connection: no data folder for the server");
    static ServerObject fuzzedServer(false, pristineFolder.path());
    dataFolder = &pristineFolder;
    server = &fuzzedServer;
    listeningDescriptor = LoopbackPair::listeningSocket();
    if (listeningDescriptor < 0)
        qFatal("tavik_fuzz_connection: cannot listen on loopback");
    return 0;
}

// Each input starts from the same store, so that what it finds can be found again: a
// store the input changed is put back and read anew before the next input, and so the
// allocations the input made are freed within it, as libFuzzer's leak check wants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ServerConversation(*server, listeningDescriptor)
        .run(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    server->waitForWrites();
    const PristineDataFolder::Outcome restored = dataFolder->restore();
    if (restored == PristineDataFolder::failed)
        qFatal("tavik_fuzz_connection: cannot put the data folder back");
    if (restored == PristineDataFolder::putBack)
        server->reopenStore();
    return 0;
}
