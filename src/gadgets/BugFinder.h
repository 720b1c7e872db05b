// Level-setup gadgets. ePlayerStart puts a hero start point into the scene
// from a script: a hero proxy named after the gadget, at a position and yaw,
// which the hero placement finds by name. ePim3L01BoxZoneCameraInstaller
// adapts one box trigger zone at run time: it widens the zone, keeps the path
// camera it switches to from letting go at the end of its path, and raises
// the hero's camera target while the hero is inside.
#pragma once

#include "core/String.h"
#include "scene/Proxy.h"
#include "script/Gadget.h"

class ePlayerStart : public Gadget {
    E_TYPE(ePlayerStart)
    E_HANDLER()
public:
    enum : int {
        POS_X_KEY = 1,
        POS_Y_KEY = 2,
        POS_Z_KEY = 3,
        YAW_KEY = 4,
    };

    float posX = 0.0f, posY = 0.0f, posZ = 0.0f;
    // Degrees about the vertical axis.
    float yaw = 0.0f;

    ePlayerStart();
    ~ePlayerStart() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;

    // The marker made at begin; null before and after.
    eProxy* getMarker() const { return marker; }

private:
    // The scene holds the marker; the gadget only takes it out again.
    eWeakRef<eProxy> marker;
};

class ePim3L01BoxZoneCameraInstaller : public Gadget {
    E_TYPE(ePim3L01BoxZoneCameraInstaller)
    E_HANDLER()
public:
    enum : int {
        Z_KEY = 1,
        NAME_KEY = 2,
    };

    // Height added to the hero's camera target inside the zone.
    float z = 256.0f;
    eString name = "BoxZone02";

    ePim3L01BoxZoneCameraInstaller();
    ~ePim3L01BoxZoneCameraInstaller() override;

    void begin(Actor* actor, State* state) override;
    // The whole work on the current scene's zone of that name. Each step
    // checks what it works on and is skipped when that is not there: a zone
    // that is not a box is not widened, a first enter action that does not
    // aim at a path-camera observer keeps its camera's flag.
    void setup(const char* zoneName);
};

extern unsigned ePlayerStart_ClassID;
extern unsigned ePim3L01BoxZoneCameraInstaller_ClassID;
