// npcdemo's lines of the thrown things: the eggs of the egg factories of
// the creatures it shows (bullets, balloon bombs), while they are out of
// their pools.
#pragma once

#include "core/lang.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class Actor;
class State;
class eEggsFactory;

namespace npcdemo {

// The innermost state the actor is in; null when it is in none.
State* innermostState(const Actor* actor);

class ThrownWatch {
public:
    // The pools of `creatures` that have an egg factory, in their order; each
    // egg gets an entry in `told`, where the run gathers the messages of the
    // frame.
    ThrownWatch(const std::vector<eWeakRef<Actor>>& creatures, std::map<const Actor*, std::string>& told);

    // One CSV line for each egg that is out of its pool after this frame or
    // came back into it during the frame, in the columns of the creatures'
    // lines: the frame, the egg's name, position and yaw, its innermost
    // state, then in place of the goal the bomb's crosshair ("crosshair
    // SCALE ALPHA", with " hidden" once it is hidden; "-" for other eggs),
    // the events (the pool's "taken" or "returned" first, then the messages
    // the egg was told), the hero's state and energy (`heroTail`, "STATE,ENERGY").
    void print(FILE* csv, unsigned long frame, const std::string& heroTail);

private:
    struct Pool {
        eWeakRef<eEggsFactory> factory;
        // Each egg's free flag after the frame before.
        std::vector<bool> wasFree;
    };
    std::vector<Pool> pools;
    std::map<const Actor*, std::string>& told;
};

} // namespace npcdemo
