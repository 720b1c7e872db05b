// Sound emitters: scene nodes from which sounds are heard. Only what the
// scene passes, the proxy loader and the hero's history use is here (the
// classes, so that emitters are recognised, the ambient emitter the scene
// keeps, and the surface material and one-shot plays, written down with the
// other sound calls); the sound keys, the playing sounds and the archive
// record come with the sound system.
#pragma once

#include "scene/Transform.h"

class eSample;
class eSound;

class eSndEmiter : public eTransform {
    E_TYPE(eSndEmiter)
public:
    // Fatal: the emitter's record comes with the sound system.
    void serialize(eArchive& ar) override;

    // Starts the sample with that volume, pitch and pan; answers the sound
    // for a looped sample, null for a one-shot. For now the call is only
    // written down (soundCalls) and nothing plays.
    virtual eSound* play(eSample* sample, float volume, float pitch, float pan);
    // The surface material that later plays use; the call is written down.
    virtual void setMaterialType(int type);
    int getMaterialType() const { return materialType; }

private:
    int materialType = 0;
};

// Heard everywhere at full volume: the scene's ambience.
class eSndEmiterAmb : public eSndEmiter {
    E_TYPE(eSndEmiterAmb)
};

extern unsigned eSndEmiter_ClassID;
extern unsigned eSndEmiterAmb_ClassID;

// The sound listener: the node under the hero from whose parent's world
// placement sounds are heard. No fields of its own; its record is the
// node's.
class eListener : public eNode {
    E_TYPE(eListener)
public:
    // Live listeners; the game application warns when a second one is made.
    static int _InstanceCount;

    eListener();
    ~eListener() override;

    // The node's update, then the parent's world placement becomes the
    // sound device's listener placement.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
};

extern unsigned eListener_ClassID;
