#include "sound/VirtualSoundGCN.h"

#include "sound/Sample.h"
#include "sound/sound.h"

eArray<eVirtualSound*> eVirtualSound::playedSounds;
float mVol = 1.0f;

eVirtualSound::eVirtualSound(eSound* owner) : sample(owner ? owner->getSample() : nullptr), owner(owner) {}

eVirtualSound::~eVirtualSound()
{
    stop();
}

void eVirtualSound::play() {}
void eVirtualSound::stop() {}
void eVirtualSound::setAll(float, float, float)
{
    dirty = false;
}
bool eVirtualSound::isPlaying() const
{
    return false;
}
void eVirtualSound::pause()
{
    paused = true;
}
void eVirtualSound::resume()
{
    paused = false;
}
int eVirtualSound::level(float)
{
    return -920;
}
void eVirtualSound::setRatio(float) {}

void pauseAll() {}
void resumeAll() {}
void ax_drop_voice_callback(void*) {}
