// The music manager: each level's songs, the master volumes of music and
// sound effects, the mute used while menus and movies run, and mono or
// stereo output. One static instance, theMusicManager, lives in the static
// gadget pool. For now the songs do not play: the manager keeps its state
// and records the calls that would reach the sequencer.
#pragma once

#include "script/Gadget.h"

class eMusicManager : public Gadget {
    E_TYPE(eMusicManager)
public:
    // Module state: music and the manager's volume control off; muted.
    static bool useNoMusic;
    static bool isMuted;

    bool loaded = false;
    int currentSong = -1;
    int previousSong = 0;
    int requestedSong = 0;     // -2 none, -1 fade to silence, else that song
    float volumeFactor = 1.0f; // common factor of both volumes
    float effectsVolume = 1.0f;
    float musicVolume = 1.0f;

    eMusicManager();

    // Silences music and holds every playing voice; nothing when muted.
    void mute();
    // Resumes them; nothing when not muted.
    void turnOn();
    // forceMonoOutput = mono.
    void setSteroMode(bool mono);
    // The mono flag (true = mono).
    bool getStereoMode() const;
    float getMasterSFXVolume() const { return effectsVolume; }
    float getMasterMusicVolume() const { return musicVolume; }
    void setMasterSFXVolume(float v);
    void setMasterMusicVolume(float v);
    // Nothing to do on this console.
    void commitVolume() {}
    void postRestart() {}
};

// "musicManager".
extern eMusicManager theMusicManager;
extern unsigned eMusicManager_ClassID;
