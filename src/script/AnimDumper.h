// AnimDumper: a debugging gadget that traces its actor's animation playback
// after every scene update, either as one line on the standard output
// whenever the newest track changes, or as a per-frame table of every
// playing animation state (a debug print that this console does not show).
#pragma once

#include "core/String.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

#include <vector>

class AnimDumper : public Gadget, public ePostUpdateCallback {
    E_TYPE(AnimDumper)
    E_HANDLER()
public:
    // Keys of the automatic properties' members.
    enum : int { NAME = 1, PER_FRAME_LOG = 2 };

    // What a track showed at the last dump that included it.
    struct TrackRecord {
        int frame = 0; // the frame counter of that dump
        float pitt = 0.0f, citt = 0.0f, pott = 0.0f, cott = 0.0f, time = 0.0f, w = 0.0f;
    };

    // The "name" property: when not empty, only an actor of that node name
    // is traced.
    eString tracedName;
    bool perFrameLog = true;

    AnimDumper() = default;
    // A dumper released without its end leaves no callback behind.
    ~AnimDumper() override;

    // Registers with the current scene and sizes the records to the actor's
    // tracks.
    void begin(Actor* actor, State* state) override;
    // Leaves the scene it registered with, whichever is current now.
    void end(Actor* actor, State* state) override;
    void restart() override;
    void postUpdate() override;

    const std::vector<TrackRecord>& getRecords() const { return records; }
    int getFrameCounter() const { return frameCounter; }
    eScene* getScene() const { return scene; }

private:
    void unregister();

    // One per track of the actor's animation, from begin.
    std::vector<TrackRecord> records;
    int frameCounter = 0;
    int lastTrack = -1;
    // Weak: a scene that dies first clears it and drops its callbacks.
    eWeakRef<eScene> scene;
};

extern unsigned AnimDumper_ClassID;
