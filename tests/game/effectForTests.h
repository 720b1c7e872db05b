// An effect as eAddFX holds it after begin: a pivot with one track, hanging
// disabled and paused, its animation advanced so that a play from the start
// shows.
#pragma once

#include "scene/Pivot.h"

inline eRef<ePivot> effectForTests()
{
    eRef<ePivot> fx(new ePivot("puff", nullptr));
    fx->tracks.add(eRef<eTrack>(new eTrack("puff", 0.0f, 30.0f, LOOP_SINGLE)));
    fx->eAnimate::play(0, 0.0f, 0.0f);
    fx->eAnimate::update(5.0f, 0.0f, nullptr);
    fx->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    fx->pause();
    return fx;
}
