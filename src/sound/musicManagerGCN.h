// The music manager: each level's songs, up to five MIDI files named in the
// level's settings, played by the console's sequencer from one bank; the
// master volumes of music and sound effects; the mute used while menus and
// movies run; mono or stereo output; a tempo factor on every song; and a
// copy of its state for restarts at the last checkpoint. One static
// instance, theMusicManager, lives in the static gadget pool, which begins,
// ends and restarts it with each level.
//
// A switch fades the old song out, pauses it and fades the new one in from
// silence; a song either resumes where it was paused or, when restartable,
// starts from its beginning.
#pragma once

#include "core/FocusCallback.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

#include "seq/seq.h"

#include <memory>
#include <vector>

class eMusicManager : public Gadget, public ePostUpdateCallback, public eCommitable, public eFocusCallback {
    E_TYPE(eMusicManager)
    E_HANDLER()
public:
    static constexpr int kSongs = 5;
    static constexpr int kMaxSongs = 128;

    // Module state: music and the manager's volume control off; muted.
    static bool useNoMusic;
    static bool isMuted;
    // The wavetable, kept in main memory while the level's music is loaded.
    static void* wt;

    bool loaded = false;
    int currentSong = -1;
    int previousSong = 0;
    int requestedSong = 0;     // -2 none, -1 fade to silence, else that song
    float volumeFactor = 1.0f; // common factor of both volumes
    float effectsVolume = 1.0f;
    float musicVolume = 1.0f;
    float targetTempo = 1.0f;
    float fadeLimit = 1.0f; // where a fade-in stops ("setVolume")
    float fadeTime = 30.0f; // scene units; a full fade takes half of it
    float fade = 0.0f;
    float currentTempo = 1.0f;
    // current song (as a float), previous, requested, target tempo, fade
    // limit, fade time, fade, current tempo.
    float committed[8] = {0.0f, -1.0f, -2.0f, 1.0f, 1.0f, 30.0f, 0.0f, 1.0f};
    float songVolumes[kMaxSongs] = {};
    bool restartFlags[kMaxSongs] = {};
    // The loaded MIDI files (freed with eFS::freeBuffer) and one sequence
    // each, in song order; a sequence's address is the sequencer's handle.
    std::vector<void*> songData;
    std::vector<std::unique_ptr<SEQSEQUENCE>> songs;
    // The bank's samples in auxiliary RAM.
    uint32_t bankAddress = 0;

    eMusicManager();
    ~eMusicManager() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate*) override {}
    void restart() override;
    // Fades and tempo, after every scene update.
    void postUpdate() override;
    // Keeps the state a restart returns to.
    void commit() override;

    // Switches to song index (fatal when there is no such song).
    void play(int index);
    // Silences music and holds every playing voice; nothing when muted.
    void mute();
    // Resumes them; nothing when not muted.
    void turnOn();
    // forceMonoOutput = mono, and the console's output mode with it.
    void setSteroMode(bool mono);
    // The mono flag (true = mono).
    bool getStereoMode() const;
    float getMasterSFXVolume() const { return effectsVolume; }
    float getMasterMusicVolume() const { return musicVolume; }
    // Kept within 0..1; a value that is not a number keeps the old one.
    void setMasterSFXVolume(float v);
    void setMasterMusicVolume(float v);
    // Nothing to do on this console.
    void commitVolume() {}
    void postRestart() {}

    // The sequencer's level for a value: tenths of a decibel, -900 silent.
    static int level(float v);
    // The level the setters, turnOn and begin give the current song, and the
    // one every post-update gives it (-900 while muted).
    int setLevel() const;
    int runningLevel() const;
    SEQSEQUENCE* song(int index) const
    {
        return index >= 0 && index < int(songs.size()) ? songs[size_t(index)].get() : nullptr;
    }
    // For a program that ends with a level still loaded, whose songs were
    // never ended: they leave the sequencer and free their files.
    void releaseAtExit()
    {
        if (loaded)
            unload();
    }

private:
    // The effects' master volume and, when a song plays, its set level.
    void applyVolumes();
    void unload();
    // The scene whose post-update callbacks and commitables hold the manager.
    eWeakRef<eScene> callbacksIn;
    eWeakRef<eScene> commitsIn;
};

// "musicManager".
extern eMusicManager theMusicManager;
extern unsigned eMusicManager_ClassID;
