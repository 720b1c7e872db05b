// eJumpPhysics: the movement mode in which the hero is in the air. Only what
// the ledge-hanging mode builds on is here yet: its properties, binding the
// state's gravity and ledge-hanging gadgets, and the ledge search that lets
// the hero grab, with the two detectors after it, which do nothing yet.
// Until its own motion comes it moves by the common responses of ePhysics.
// The ledge search follows each of its responses in checkEnv, before the
// events are sent: the ledge mode forgets the ledge at the end of its
// airborne response, and so keeps an edge found after it for the update in
// which its script has it hang.
#pragma once

#include "game/hero/BasePhysics.h"

class eEdgePhysics;
class eGravity;

class eJumpPhysics : public ePhysics {
    E_TYPE(eJumpPhysics)
    E_HANDLER()
public:
    // Keys of the members properties write; the ledge mode's follow on.
    enum { ALLOW_ROTATION = 1, ROT_INERTIA, EDGE_DETECTOR_R, EDGE_DETECTOR_Y, EDGE_DETECTOR_Z, LAST_KEY };

    eRef<eGravity> gravity;
    bool allowRotation = false;
    float rotInertia = 0.1f;
    // The ledge finder's detector: reach radius, distance ahead along the
    // hero's forward axis and height above its position.
    float edgeDetectorR = 0.0f;
    float edgeDetectorY = 0.0f;
    float edgeDetectorZ = 0.0f;
    // The state's ledge-hanging gadget; null when it declares none. Not
    // counted: in the ledge mode it is the gadget itself.
    eWeakRef<eEdgePhysics> edgePhysics;

    eJumpPhysics();
    ~eJumpPhysics() override;

    // Requires the state's eGravity (fatal otherwise).
    void begin(Actor* actor, State* state) override;
    const char* getGadgetName() const override { return "eJumpPhysics"; }
    // The common response; the ledge search follows it.
    void collisionResponse() override;
    // The ledge search, after an airborne response.
    void checkEnv() override;

    // The ledge finder ahead of the hero; with a find, the edge goes into the
    // history, and environment flag 0x20 rises when the hero's way to the
    // hanging position is free. True when an edge was found.
    virtual bool detectEdge();
    virtual bool detectClimbWall() { return false; }
    virtual void precipiceCheck(const ePoint3&) {}

private:
    // Set by the airborne response for the checkEnv after it.
    bool ledgeSearch = false;
};

extern unsigned eJumpPhysics_ClassID;
