// eDemoPlayer: plays the attract movie when a script asks for it. The whole
// movie runs inside the "play" message (the scene stands still meanwhile);
// the owning actor hears "finished" before the message returns.
#pragma once

#include "script/Gadget.h"

class eDemoPlayer : public Gadget {
    E_TYPE(eDemoPlayer)
    E_HANDLER()
public:
    static constexpr const char* kMovieNTSC = "misc/movies/demo_ntsc.thp";
    static constexpr const char* kMoviePAL = "misc/movies/demo_pal.thp";

    // "isCapableToPlayDemo": always true; others are the base's (fatal).
    int getStatus(const eString& statusName, eObject* argument) override;

    // The movie for the television's format.
    static const char* movieName();
    void play();
};

extern unsigned eDemoPlayer_ClassID;
