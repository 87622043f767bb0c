// libFuzzer target: the input is what one client sends on one connection to a fresh
// server (framing, message decoding and the request handler on a throwaway store).
// Seeds come from tavik_fuzz_seeds; scripts/fuzz builds and runs it.

#include "serverconversation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTcpServer *listener = nullptr;

// Every commit syncs its files to disk; in memory that costs nothing, and the fuzzer
// runs many times faster.
QString fastestTemporaryFolder()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
}

// Every store lives in here; it goes when the fuzzer ends.
QTemporaryDir &workFolder()
{
    static QTemporaryDir folder(fastestTemporaryFolder() + QStringLiteral("/tavik-fuzz-XXXXXX"));
    return folder;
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
    listener = new QTcpServer;
    if (!listener->listen(QHostAddress::LocalHost, 0))
        qFatal("tavik_fuzz_connection: cannot listen: %s", qPrintable(listener->errorString()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ServerConversation conversation(*listener, workFolder().path());
    conversation.run(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
