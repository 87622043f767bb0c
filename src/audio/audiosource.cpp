/*
 * Keeps sources from being disposable unless a subclass overrides isDisposable().
 */
#include "audio/audiosource.h"

namespace GE {

AudioSource::AudioSource(QObject *parent) : QObject(parent)
{
}

bool AudioSource::isDisposable() const
{
    return false;
}

} // namespace GE
