#include "sound/musicManagerGCN.h"

#include "core/CallLog.h"
#include "sound/SoundDevice.h"

E_REGISTER_CLASS(eMusicManager, 0xff8a7791, Gadget, &eObject::handler)

bool eMusicManager::useNoMusic = false;
bool eMusicManager::isMuted = false;

eMusicManager theMusicManager;
// Lives as long as the program: a script's counted reference must not delete it.
[[maybe_unused]] static const bool theMusicManagerHeld = (theMusicManager.mkRef(), true);

eMusicManager::eMusicManager()
{
    name = "musicManager";
}

void eMusicManager::mute()
{
    if (isMuted)
        return;
    isMuted = true;
    recordCall("theMusicManager.mute");
}

void eMusicManager::turnOn()
{
    if (!isMuted)
        return;
    isMuted = false;
    recordCall("theMusicManager.turnOn");
}

void eMusicManager::setSteroMode(bool mono)
{
    forceMonoOutput = mono;
    recordCall("theMusicManager.setSteroMode(%s)", mono ? "mono" : "stereo");
}

bool eMusicManager::getStereoMode() const
{
    return forceMonoOutput;
}

void eMusicManager::setMasterSFXVolume(float v)
{
    effectsVolume = v;
    recordCall("theMusicManager.setMasterSFXVolume(%g)", v);
}

void eMusicManager::setMasterMusicVolume(float v)
{
    musicVolume = v;
    recordCall("theMusicManager.setMasterMusicVolume(%g)", v);
}
