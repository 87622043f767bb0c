/*
 * Pushes samples from a source to the audio device. Each timer tick asks the sink for its free
 * space, has the source fill sendBuffer and writes the result to the device that start() returned.
 * setRunning() opens and closes that path, and setPaused() holds it only while it is running.
 */
#include "audio/audioout.h"

#include "audio/audiosource.h"
#include "audio/fixedpoint.h"
#include "audio/quicktimer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

namespace GE {

namespace {

QAudioFormat requestedFormat()
{
    QAudioFormat format;
    format.setSampleRate(FixedPoint::outputRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

AudioOut::AudioOut(AudioSource *audioSource, QObject *parent)
    : QObject(parent),
      source(audioSource),
      sendBuffer(new qint16[sendBufferSize])
{
    createOutput();
    timer = new QuickTimer(this);
    connect(timer, &QuickTimer::timeout, this, &AudioOut::tick);
}

AudioOut::~AudioOut()
{
    setRunning(false);
    // The sink has no parent and must be deleted here; the timer is a child object.
    delete output;
}

// The samples written are 22050 Hz stereo 16-bit whatever the device settled on.
void AudioOut::createOutput()
{
    const QAudioDevice outputDevice = QMediaDevices::defaultAudioOutput();
    if (outputDevice.isNull())
        return;
    QAudioFormat format = requestedFormat();
    if (!outputDevice.isFormatSupported(format))
        format = outputDevice.preferredFormat();
    output = new QAudioSink(outputDevice, format);
    // Must come before start(), which is when the size takes effect.
    output->setBufferSize(deviceBufferBytes);
}

void AudioOut::setRunning(bool run)
{
    if (run == running)
        return;
    running = run;
    if (running) {
        timer->start(tickInterval);
        device = output ? output->start() : nullptr;
    } else {
        timer->stop();
        if (output)
            output->stop();
        device = nullptr;
        paused = false;
    }
}

void AudioOut::setPaused(bool pause)
{
    if (pause == paused || !running)
        return;
    paused = pause;
    if (!output)
        return;
    if (paused)
        output->suspend();
    else
        output->resume();
}

void AudioOut::tick()
{
    // Ticks already queued still arrive after the timer is stopped, so the state is checked on
    // each one.
    if (!running || paused || !device || !source)
        return;
    // A frame is 4 bytes and 2 samples; dividing first keeps whole frames: 1003 free bytes give
    // 250 frames, so 500 samples.
    const qsizetype samples = output->bytesFree() / 4 * 2;
    if (samples <= 0)
        return;
    const int wanted = static_cast<int>(qMin<qsizetype>(samples, sendBufferSize));
    const int written = source->fillSamples(sendBuffer.get(), wanted);
    if (written > 0)
        device->write(reinterpret_cast<const char *>(sendBuffer.get()), 2 * qint64(written));
}

} // namespace GE
