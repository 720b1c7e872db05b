// Sound emitters: scene nodes from which sounds are heard. Only what the
// scene passes, the proxy loader, the hero's history and the boat use is
// here (the classes, so that emitters are recognised, the ambient emitter the
// scene keeps, the surface material and the plays, written down with the
// other sound calls, and the sounds they start); the sound keys, the mixing
// and the archive record come with the sound system.
#pragma once

#include "scene/Transform.h"
#include "sound/sound.h"

#include <vector>

class eSample;

class eSndEmiter : public eTransform {
    E_TYPE(eSndEmiter)
public:
    // Nothing plays a sample to its end, so a sound ends only when stopped:
    // an emitter keeps its newest sounds and stops the oldest one without a
    // callback (or, with none such, the oldest) to make room (a caller's
    // counted reference keeps its own sound alive).
    static constexpr std::size_t kKeptSounds = 64;

    eSndEmiter();
    ~eSndEmiter() override;
    // Fatal: the emitter's record comes with the sound system.
    void serialize(eArchive& ar) override;
    // The transform's restart; every sound is stopped and dropped.
    void restart(eAnimate* anim) override;
    // The transform's update, then this frame's update of each playing
    // sound's callback.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    // Runs the callbacks of the sounds (only the dirty ones when asked); a
    // false answer stops its sound.
    void updateSounds(eAnimate* anim, float step, float time, bool onlyDirty);
    // Every live emitter, in creation order: the frame's marks and the
    // paused emitters' refresh reach the sounds through them.
    static const std::vector<eSndEmiter*>& liveEmitters();

    // Starts the sample with that global volume, pitch and pan and answers
    // the new sound, never null. The call is written down (soundCalls).
    virtual eSound* play(eSample* sample, float volume, float pitch, float pan);
    // Starts the sample at full volume and pitch, centred, shaped while it
    // plays by the callback (held by the sound); written down like the other.
    virtual eSound* play(eSample* sample, eSoundCallback* callback);
    // The surface material that later plays use; the call is written down.
    virtual void setMaterialType(int type);
    int getMaterialType() const { return materialType; }

    const std::vector<eRef<eSound>>& getSounds() const { return sounds; }

private:
    friend class eSound;
    // In start order.
    std::vector<eRef<eSound>> sounds;
    int materialType = 0;
    eSound* start(eSample* sample, eSoundCallback* callback, float volume, float pitch, float pan);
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
