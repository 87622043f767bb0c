// Mixes wave files with the game's mixer as fast as it goes and prints the source-seconds
// mixed per second of wall time, the best of several runs, twice: for mixing alone (the
// buffers loaded, as during a game) and for loading and mixing together:
//     bench_mixer <runs> <file>...
// Every file is one voice. A run loads the files, starts one play instance per file and
// pulls the whole mix in blocks, as the audio output would, into a scratch buffer.

#include "audio/audiobuffer.h"
#include "audio/audiobufferplayinstance.h"
#include "audio/audiomixer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

// Samples per pull: about 93 ms of output.
constexpr int blockSamples = 4096;

struct Run
{
    double sourceSeconds = 0;
    double loadSeconds = 0;
    double mixSeconds = 0;
    quint64 checksum = 0;
};

double secondsOf(const GE::AudioBuffer &buffer)
{
    const int bytesPerFrame = buffer.bitsPerSample() / 8 * buffer.channelCount();
    return double(buffer.dataLength() / bytesPerFrame) / buffer.sampleRate();
}

// False if a file could not be loaded.
bool load(const QStringList &files, GE::AudioMixer &mixer,
          std::vector<std::unique_ptr<GE::AudioBuffer>> &buffers, Run &run)
{
    for (const QString &file : files) {
        buffers.emplace_back(GE::AudioBuffer::fromWaveFile(file));
        GE::AudioBuffer *buffer = buffers.back().get();
        if (!buffer || !buffer->play(&mixer))
            return false;
        run.sourceSeconds += secondsOf(*buffer);
    }
    return true;
}

bool runOnce(const QStringList &files, Run &run)
{
    std::vector<std::unique_ptr<GE::AudioBuffer>> buffers;
    GE::AudioMixer mixer;
    mixer.setAbsoluteVolume(0.2f);
    QElapsedTimer clock;
    clock.start();
    if (!load(files, mixer, buffers, run))
        return false;
    run.loadSeconds = clock.nsecsElapsed() / 1e9;
    clock.restart();
    std::vector<qint16> block(blockSamples);
    while (mixer.fillSamples(block.data(), blockSamples) > 0) {
        for (int index = 0; index < blockSamples; index += 97)
            run.checksum += quint16(block[index]);
    }
    run.mixSeconds = clock.nsecsElapsed() / 1e9;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    const int runs = arguments.isEmpty() ? 0 : arguments.takeFirst().toInt(&ok);
    if (!ok || runs <= 0 || arguments.isEmpty()) {
        err << "usage: bench_mixer <runs> <file>...\n";
        return 2;
    }
    double bestMix = 0;
    double bestLoadAndMix = 0;
    for (int index = 0; index < runs; ++index) {
        Run run;
        if (!runOnce(arguments, run)) {
            err << "bench_mixer: a file could not be loaded\n";
            return 1;
        }
        bestMix = qMax(bestMix, run.sourceSeconds / run.mixSeconds);
        bestLoadAndMix = qMax(bestLoadAndMix, run.sourceSeconds / (run.loadSeconds + run.mixSeconds));
        err << "run " << index + 1 << ": " << run.sourceSeconds << " source-s, loaded in "
            << run.loadSeconds << " s, mixed in " << run.mixSeconds << " s (checksum "
            << run.checksum << ")\n";
    }
    out << Qt::fixed << qSetRealNumberPrecision(0) << bestMix << " " << bestLoadAndMix << "\n";
    return 0;
}
