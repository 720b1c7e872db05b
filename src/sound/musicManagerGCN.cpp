/*
 * Loads a level's songs into the sequencer and moves between them by a small state machine. begin
 * loads the bank and primes each sequence silent and stopped; play and the script messages mostly
 * record what is wanted in requestedSong, fadeTime and targetTempo, and postUpdate carries it out
 * over scene time. commit and restart copy that state out and back, and end takes the songs out of
 * the sequencer. The volume setters also drive mVol, the factor on sound effects, and mute holds
 * the effect voices too.
 */
#include "sound/musicManagerGCN.h"

#include "core/CallLog.h"
#include "core/Logf.h"
#include "core/MiscINI.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "sound/SoundDevice.h"
#include "sound/VirtualSoundGCN.h"

#include "ax/am.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "os/os.h"
#include "syn/syn.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

E_REGISTER_CLASS(eMusicManager, 0xff8a7791, Gadget, &eMusicManager::handler)

bool eMusicManager::useNoMusic = false;
bool eMusicManager::isMuted = false;
void* eMusicManager::wt = nullptr;

eMusicManager theMusicManager;
// Lives as long as the program: a script's counted reference must not delete it.
[[maybe_unused]] static const bool theMusicManagerHeld = (theMusicManager.mkRef(), true);

namespace {

constexpr int kSilent = -900;

// Waits for the audio frame to run once more. A frame that does not come
// within 100 ms (no audio callback, a stalled output) is given up with a
// warning rather than hanging the level's load.
void waitAudioFrame()
{
    const uint32_t before = callbackAudioFrameCounter.load();
    const auto start = std::chrono::steady_clock::now();
    while (callbackAudioFrameCounter.load() == before) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100)) {
            warningf("musicManager: no audio frame came within 100 ms; the song is primed without it");
            return;
        }
        AXHostPoll();
    }
}

// A file of the level's music, which data names: it must stay on the disc.
void* loadMusicFile(const eString& path, unsigned int& size)
{
    if (!eFS::staysInDiscFolder(*path))
        errorf("'%s': a music file may not lead out of the disc folder.", *path);
    return eFS::loadFile(*path, size, 0);
}

float settingFloat(const eString& key, const char* def)
{
    return float(std::atof(theMiscINI.getProp(key, def)));
}

eString songKey(int i, const char* suffix)
{
    char key[32];
    std::snprintf(key, sizeof key, "midi%i%s", i, suffix);
    return eString(key);
}

} // namespace

eMusicManager::eMusicManager()
{
    name = "musicManager";
}

eMusicManager::~eMusicManager() = default;

// A logarithmic curve: 1 gives -2 and 0.2 gives -129. Values above 1 are cut to 1, and the negated
// test sends not-a-number to silence along with 0.0001 and below.
int eMusicManager::level(float v)
{
    if (v > 1.0f)
        v = 1.0f;
    if (!(v > 0.0001f))
        return kSilent;
    return int(-900.0f * (-std::log(22170.0f * v / 22976.0f) / 11.437f));
}

// Leaves out fade and song volume and squares the factor: at music volume 0.5 it passes 0.05 to
// level, where runningLevel passes 0.1 at full fade and song volume 1.
int eMusicManager::setLevel() const
{
    const float fm = volumeFactor * musicVolume;
    return isMuted ? kSilent : level(0.2f * fm * fm);
}

int eMusicManager::runningLevel() const
{
    if (isMuted || currentSong < 0)
        return kSilent;
    return level(0.2f * volumeFactor * musicVolume * fade * songVolumes[currentSong]);
}

// setLevel answers silence while muted, so changing a volume during a mute does not bring the
// music back.
void eMusicManager::applyVolumes()
{
    mVol = volumeFactor * effectsVolume;
    if (currentSong >= 0)
        SEQSetVolume(song(currentSong), setLevel());
}

void eMusicManager::mute()
{
    if (isMuted)
        return;
    isMuted = true;
    recordCall("theMusicManager.mute");
    if (useNoMusic)
        return;
    mVol = volumeFactor * effectsVolume;
    // The song is silenced but not paused: it goes on running and is further along when turnOn
    // brings it back.
    if (currentSong >= 0)
        SEQSetVolume(song(currentSong), kSilent);
    pauseAll();
}

void eMusicManager::turnOn()
{
    if (!isMuted)
        return;
    // Has to be cleared before applyVolumes, because setLevel reads it.
    isMuted = false;
    recordCall("theMusicManager.turnOn");
    if (useNoMusic)
        return;
    applyVolumes();
    resumeAll();
}

void eMusicManager::setSteroMode(bool mono)
{
    forceMonoOutput = mono;
    recordCall("theMusicManager.setSteroMode(%s)", mono ? "mono" : "stereo");
    const u32 mode = mono ? 0 : 1;
    OSSetSoundMode(mode);
    MIXSetSoundMode(mode);
}

bool eMusicManager::getStereoMode() const
{
    return forceMonoOutput;
}

namespace {
// Volumes come from the options and the save data: a corrupted save may
// give anything.
float keptVolume(float v, float old)
{
    // Not-a-number fails both comparisons below and would pass through the clamp unchanged, hence
    // the separate test.
    if (std::isnan(v))
        return old;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

void eMusicManager::setMasterSFXVolume(float v)
{
    effectsVolume = keptVolume(v, effectsVolume);
    recordCall("theMusicManager.setMasterSFXVolume(%g)", effectsVolume);
    if (!useNoMusic)
        applyVolumes();
}

void eMusicManager::setMasterMusicVolume(float v)
{
    musicVolume = keptVolume(v, musicVolume);
    recordCall("theMusicManager.setMasterMusicVolume(%g)", musicVolume);
    if (!useNoMusic)
        applyVolumes();
}

// With no song current it starts the song at once and lets postUpdate fade it in; otherwise it
// files a request, and the old song stays current until the fade has run down. Indexes count from
// 0, so play(0) is the setting midi1.
void eMusicManager::play(int index)
{
    // Comes before the range check: with music off, begin loads no songs and every index would be
    // an error.
    if (useNoMusic)
        return;
    if (index < 0 || index >= int(songs.size())) {
        errorf_File = "musicManagerGCN";
        errorf_Line = 554;
        errorfInnerf("Wrong midi number !!!");
    }
    const bool restartable = restartFlags[index];
    if (currentSong < 0) {
        requestedSong = -2;
        if (restartable)
            SEQSetState(song(index), SEQ_STATE_STOP);
        SEQSetState(song(index), SEQ_STATE_RUNLOOPED);
        fadeTime = restartable ? 30.0f : 120.0f;
        fadeLimit = 1.0f;
        fade = 0.0f;
        previousSong = currentSong;
        currentSong = index;
        targetTempo = 1.0f;
        return;
    }
    // Asking for the current song does not cancel a switch already pending to another one.
    if (currentSong == requestedSong || index == currentSong || index == requestedSong)
        return;
    requestedSong = index;
    fadeLimit = 1.0f;
    fade = 1.0f;
    // A fade covers 2 / fadeTime per scene unit: 20 takes 10 units and 80 takes 40. The new song's
    // flag picks the value, not the old one's.
    fadeTime = restartable ? 20.0f : 80.0f;
    targetTempo = 1.0f;
}

void eMusicManager::postUpdate()
{
    if (useNoMusic)
        return;
    const eScene* scene = eScene::current();
    const float step = scene ? scene->lastStep : 0.0f;
    if (requestedSong == -2) {
        fade += (2.0f / fadeTime) * step;
        // Lowering fadeLimit below the present fade takes effect here at once; raising it lets the
        // fade climb on.
        if (fade > fadeLimit)
            fade = fadeLimit;
        if (currentSong >= 0)
            SEQSetVolume(song(currentSong), runningLevel());
    } else {
        fade -= (2.0f / fadeTime) * step;
        if (currentSong < 0)
            fade = -1.0f;
        if (fade < 0.0f) {
            fade = 0.0f;
            if (currentSong >= 0) {
                SEQSetVolume(song(currentSong), kSilent);
                SEQSetState(song(currentSong), SEQ_STATE_PAUSE);
            }
            previousSong = currentSong;
            currentSong = requestedSong;
            if (currentSong >= 0) {
                std::printf(" resuming player :%d\n", currentSong);
                SEQSetVolume(song(currentSong), kSilent);
                if (restartFlags[currentSong])
                    SEQSetState(song(currentSong), SEQ_STATE_STOP);
                SEQSetState(song(currentSong), SEQ_STATE_RUNLOOPED);
            }
            fadeTime = 30.0f;
            fadeLimit = 1.0f;
            fade = 0.0f;
            requestedSong = -2;
        }
    }
    // The tempo creeps up but drops at once: going from 1 to a target of 1.5 takes 200 scene
    // units, while a lower target is taken in the same update.
    currentTempo += 0.0025f * step;
    if (currentTempo > targetTempo)
        currentTempo = targetTempo;
    if (currentSong >= 0)
        setMasterTempo(currentTempo);
}

void eMusicManager::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    const eString bank = theMiscINI.getProp(eString("soundFont"), "levels");
    if (useNoMusic) {
        // Read and dropped, so the settings check does not report them.
        for (int i = 1; i <= kSongs && theMiscINI.getProp(songKey(i, ""), nullptr); ++i)
            for (const char* suffix : {"Vol", "Restartable", "GCVol"})
                theMiscINI.getProp(songKey(i, suffix), nullptr);
        return;
    }
    eScene* scene = eScene::current();
    if (!loaded) {
        unsigned int size = 0;
        const eString pcmName = "music/gcbanks/" + bank + ".pcm";
        void* pcm = loadMusicFile(pcmName, size);
        // The copy to auxiliary RAM reads main memory directly, so the data cache must be written
        // back first. The buffer is not needed once the samples are there.
        DCFlushRange(pcm, size);
        bankAddress = AMPushData(pcm, size);
        eFS::freeBuffer(pcm);
        if (bankAddress == 0)
            errorf("Cannot allocate aram for music bank %s", *bank);
        const eString wtName = "music/gcbanks/" + bank + ".wt";
        wt = loadMusicFile(wtName, size);
        SYNHostSetSource(wt, size, *wtName);
        for (int i = 1; i <= kSongs; ++i) {
            eString file = theMiscINI.getProp(songKey(i, ""), "-");
            // A song without a file still gets a sequence, from empty.mid, so index i - 1 goes on
            // matching midi i.
            if (file == "-")
                file = "empty";
            const eString path = "music\\" + file + ".mid";
            void* data = loadMusicFile(path, size);
            SYNHostSetSource(data, size, *path);
            songData.push_back(data);
            float volume = settingFloat(songKey(i, "Vol"), "1.0");
            const float gcVolume = settingFloat(songKey(i, "GCVol"), "-1.0");
            // -1 stands for no override; any other GCVol, 0 included, replaces Vol.
            if (gcVolume != -1.0f) {
                std::printf("GCN Volume ovverides params. Old %f  NEW %f\n", volume, gcVolume);
                volume = gcVolume;
            }
            songVolumes[i - 1] = volume;
            restartFlags[i - 1] = settingFloat(songKey(i, "Restartable"), "0.0") > 0.0f;
        }
        for (void* data : songData) {
            // Held by pointer so that its address, the sequencer's handle, stays the same when the
            // vector grows.
            auto sequence = std::make_unique<SEQSEQUENCE>();
            SEQAddSequence(sequence.get(), static_cast<u8*>(data), static_cast<u8*>(wt), bankAddress,
                           AMGetZeroBuffer(), 16, 15, 1);
            SEQSetVolume(sequence.get(), kSilent);
            // Each state change is seen by one audio frame before the next:
            // the song runs one frame and is left stopped at its beginning.
            SEQSetState(sequence.get(), SEQ_STATE_STOP);
            // Three waits for each of five songs: without audio frames the load is held up by
            // about 1.5 seconds.
            waitAudioFrame();
            SEQSetState(sequence.get(), SEQ_STATE_RUNLOOPED);
            waitAudioFrame();
            SEQSetState(sequence.get(), SEQ_STATE_STOP);
            waitAudioFrame();
            songs.push_back(std::move(sequence));
        }
        loaded = true;
        // A run limited to a number of frames ends inside a frame, with the
        // level loaded: its songs are released then, before the sequencer's
        // own statics go.
        static const bool releasedAtExit = (std::atexit([] { theMusicManager.releaseAtExit(); }), true);
        (void)releasedAtExit;
        if (scene) {
            scene->addPostUpdateCallback(this);
            // Remembered so that end unregisters from this same scene, whichever is current by
            // then.
            callbacksIn = scene;
        }
    }
    if (scene) {
        scene->addCommitable(this);
        commitsIn = scene;
    }
    // A restart before the first commit therefore returns to song 0 with no request pending, a
    // fade time of 30 and normal tempo.
    const float start[8] = {0.0f, -1.0f, -2.0f, 1.0f, 1.0f, 30.0f, 0.0f, 1.0f};
    std::copy(std::begin(start), std::end(start), committed);
    applyVolumes();
}

void eMusicManager::unload()
{
    // The sequencer works on the sequences, the MIDI data and the wavetable, so every song has to
    // leave it before these are freed.
    for (auto& sequence : songs)
        SEQRemoveSequence(sequence.get());
    songs.clear();
    for (void* data : songData)
        eFS::freeBuffer(data);
    songData.clear();
    if (wt)
        eFS::freeBuffer(wt);
    wt = nullptr;
    loaded = false;
}

void eMusicManager::end(Actor* actor, State* state)
{
    if (loaded) {
        unload();
        if (eScene* scene = callbacksIn)
            scene->removePostUpdateCallback(this);
        callbacksIn = nullptr;
    }
    if (eScene* scene = commitsIn)
        scene->removeCommitable(this);
    commitsIn = nullptr;
    // Nothing plays any more: the next level's first song starts afresh.
    currentSong = -1;
    requestedSong = -2;
    Gadget::end(actor, state);
}

void eMusicManager::commit()
{
    const float state[8] = {float(currentSong), float(previousSong), float(requestedSong), targetTempo,
                            fadeLimit,          fadeTime,            fade,                 currentTempo};
    std::copy(std::begin(state), std::end(state), committed);
}

void eMusicManager::restart()
{
    if (useNoMusic || !loaded)
        return;
    // All songs are halted first, since the one now playing may not be the committed one; those
    // that are not restartable keep their position.
    for (int i = 0; i < int(songs.size()); ++i)
        SEQSetState(song(i), restartFlags[i] ? SEQ_STATE_STOP : SEQ_STATE_PAUSE);
    currentSong = int(committed[0]);
    previousSong = int(committed[1]);
    requestedSong = int(committed[2]);
    targetTempo = committed[3];
    fadeLimit = committed[4];
    fadeTime = committed[5];
    // The committed fade is not used: the song comes back from silence. A switch pending at the
    // checkpoint goes through on the next update with a positive step, as the fade falls below 0.
    fade = 0.0f;
    currentTempo = committed[7];
    if (currentSong >= int(songs.size()))
        currentSong = -1;
    if (currentSong >= 0) {
        if (restartFlags[currentSong])
            SEQSetState(song(currentSong), SEQ_STATE_STOP);
        SEQSetState(song(currentSong), SEQ_STATE_RUNLOOPED);
    }
}

int eMusicManager::handler(eObject* self, eMsg* msg)
{
    // Handled before self is looked at: the flag is static, so the option works without an
    // instance.
    if (msg->name == "parseOption") {
        if (const eString* option = optionOf(msg)) {
            if (*option == "-nomusic" || *option == "-nosound") {
                useNoMusic = true;
                return 1;
            }
            if (*option == "-music") {
                useNoMusic = false;
                return 1;
            }
        }
        return eObject::_TypeInfo.handler(self, msg);
    }
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("play", &eFloat::_TypeInfo);
            e->enumMsg("stop", nullptr);
            e->enumMsg("forceStop", nullptr);
            e->enumMsg("playLast", nullptr);
            e->enumMsg("setTempo", &eFloat::_TypeInfo);
            e->enumMsg("incTempo", &eFloat::_TypeInfo);
            e->enumMsg("decTempo", &eFloat::_TypeInfo);
            e->enumMsg("setVolume", &eFloat::_TypeInfo);
            e->enumMsg("mute", nullptr);
            e->enumMsg("turnOn", nullptr);
        }
        return eObject::_TypeInfo.handler(self, msg);
    }
    auto* mm = static_cast<eMusicManager*>(self);
    if (!mm)
        return eObject::_TypeInfo.handler(self, msg);
    const eString& n = msg->name;
    float value = 0.0f;
    // The value messages do nothing without a float to act on.
    const bool hasValue = getFloatParam(msg, value);
    // The fraction is dropped, so 2.9 plays song 2. Values from 5 to 127 pass the range test here
    // and are caught by play; the test keeps out floats an int cannot hold.
    if (n == "play") {
        // Out of range, or not a number, is the wrong song's fatal error.
        if (hasValue)
            mm->play(value > -2.0f && value < float(kMaxSongs) ? int(value) : -1);
    } else if (n == "stop") {
        // The fade runs down from its present value at the last fadeTime: from 1 with a fadeTime
        // of 30, that is 15 scene units.
        if (!useNoMusic)
            mm->requestedSong = -1;
    } else if (n == "forceStop") {
        if (mm->currentSong >= 0 && !useNoMusic) {
            SEQSetState(mm->song(mm->currentSong), SEQ_STATE_PAUSE);
            mm->currentSong = -1;
            mm->requestedSong = -1;
        }
    } else if (n == "playLast") {
        // previousSong may be -1, which makes this a fade to silence; the range test below keeps
        // it out of restartFlags.
        if (!useNoMusic && mm->currentSong != mm->previousSong) {
            mm->requestedSong = mm->previousSong;
            mm->fadeLimit = 1.0f;
            mm->fade = 1.0f;
            const int p = mm->previousSong;
            mm->fadeTime = p >= 0 && p < kMaxSongs && mm->restartFlags[p] ? 30.0f : 90.0f;
        }
    } else if (n == "setTempo") {
        if (hasValue)
            mm->targetTempo = value;
    } else if (n == "incTempo") {
        if (hasValue)
            mm->targetTempo += value;
    } else if (n == "decTempo") {
        if (hasValue)
            mm->targetTempo -= value;
    } else if (n == "setVolume") {
        // Holds until the next switch, as starting or switching a song sets fadeLimit back to 1.
        if (hasValue)
            mm->fadeLimit = value;
    } else if (n == "mute") {
        mm->mute();
    } else if (n == "turnOn") {
        mm->turnOn();
    } else {
        return eObject::_TypeInfo.handler(self, msg);
    }
    return 1;
}
