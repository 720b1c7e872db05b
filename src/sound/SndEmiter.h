// Sound emitters: scene nodes from which sounds are heard. An emitter owns
// its playing sounds, updates them every frame, plays the sound keys its
// animation crosses, and decides from where the listener stands how loud each
// sound is and where it sits between the speakers. The variants differ only
// in that rule: ambient (everywhere, full volume), omni (fades between two
// radii), directional (as omni) and box (full inside an inner box, fading
// out towards an outer one).
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "scene/Transform.h"
#include "sound/SoundCtrl.h"
#include "sound/sound.h"

#include <vector>

class eSample;
class eSoundKey;

class eSndEmiter : public eTransform {
    E_TYPE(eSndEmiter)
public:
    // Answered by every play while sound is off, so callers may hold and
    // adjust it.
    static eSound emptySound;

    eSndEmiter();
    // A copy: the transform's, the same controllers (shared) and material,
    // no sounds.
    eSndEmiter(eSndEmiter& source, eCloner& cloner);
    // Drops every sound (their voices go with them).
    ~eSndEmiter() override;
    eObject* clone(eCloner& cloner) override;
    // The transform's record, the controllers, then a word written as 0.
    void serialize(eArchive& ar) override;
    // The transform's restart; every sound is stopped and dropped.
    void restart(eAnimate* anim) override;
    // The transform update, the sound keys the animation crossed, then each
    // sound's update; a sound that has ended is dropped.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    void gamePause() override;
    void gameResume() override;

    // The variant's rule: the sound's pan and volume from where the
    // listener stands; true when audible. The base hears nothing.
    virtual bool calcParams(eSoundParams* params, float step);
    // Start a sound, translated for the material: the sound when its sample
    // is looped, null for a one-shot (the emitter keeps those to itself),
    // the empty sound while sound is off. Each play is written down
    // (soundCalls), and each start printed to the standard error.
    virtual eSound* play(eSample* sample, eSoundCallback* callback);
    virtual eSound* play(eSample* sample, float volume, float pitch, float pan);
    // Updates one of its sounds outside the scene update; a sound not in the
    // list is not touched.
    virtual void forceUpdateSound(eSound* sound, float step, float time);
    // The surface material that later plays use; the call is written down.
    virtual void setMaterialType(int type);
    // Played by a sound key: a looped sample already playing from a key of
    // that name is left alone (same time) or switched off (another time).
    eSound* play(eSample* sample, eSoundKey* key);

    int getMaterialType() const { return materialType; }
    const std::vector<eRef<eSound>>& getSounds() const { return sounds; }
    eMultiSoundCtrl& getSoundKeys() { return soundKeys; }

protected:
    // The listener's direction seen from the camera, in the camera's frame,
    // normalised (zero when the emitter is on the listener or there is no
    // camera).
    ePoint3 listenerDirection() const;

public:
    // The same from a world position (the sound gadget's ambient pan).
    static ePoint3 listenerDirectionFrom(const ePoint3& at);

private:
    friend class eSound;
    eMultiSoundCtrl soundKeys;
    // In start order.
    std::vector<eRef<eSound>> sounds;
    int materialType = 0;
    eSound* start(eSound* sound);
    // Stops and drops the sound at that index.
    void drop(std::size_t index);
    void notePlay(const eSound* sound, const eSample* sample, float volume, float pitch, float pan);
    // While sound is off: the empty sound, the ask written down.
    eSound* offPlay(eSample* sample, float volume, float pitch, float pan);
};

// Heard everywhere at full volume: the scene's ambience.
class eSndEmiterAmb : public eSndEmiter {
    E_TYPE(eSndEmiterAmb)
public:
    eSndEmiterAmb() = default;
    eSndEmiterAmb(eSndEmiterAmb& source, eCloner& cloner) : eSndEmiter(source, cloner) {}
    eObject* clone(eCloner& cloner) override;
    bool calcParams(eSoundParams* params, float step) override;
};

// Full volume within the minimum radius, silent beyond the maximum; the
// distance is taken twice.
class eSndEmiterOmni : public eSndEmiter {
    E_TYPE(eSndEmiterOmni)
public:
    float minRadius = 1.0f;
    float maxRadius = 1.0f;

    eSndEmiterOmni() = default;
    eSndEmiterOmni(float minRadius, float maxRadius) : minRadius(minRadius), maxRadius(maxRadius) {}
    eSndEmiterOmni(eSndEmiterOmni& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    bool calcParams(eSoundParams* params, float step) override;
    // Draws only the children, as a group does.
    void innerDraw(eDrawContext* dc) override;
};

// As the omni emitter; its two floats are archived and read by nothing.
class eSndEmiterDir : public eSndEmiterOmni {
    E_TYPE(eSndEmiterDir)
public:
    float dirA = 0.0f;
    float dirB = 0.0f;

    eSndEmiterDir() = default;
    eSndEmiterDir(eSndEmiterDir& source, eCloner& cloner) : eSndEmiterOmni(source, cloner) {}
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
};

// Full volume inside the inner box, fading out to the outer one; both share
// the emitter's world position and rotation.
class eSndEmiterBox : public eSndEmiter {
    E_TYPE(eSndEmiterBox)
public:
    ePoint3 innerHalf{1.0f, 1.0f, 1.0f};
    ePoint3 outerHalf{2.0f, 2.0f, 2.0f};

    eSndEmiterBox() = default;
    eSndEmiterBox(eSndEmiterBox& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    bool calcParams(eSoundParams* params, float step) override;
    void innerDraw(eDrawContext* dc) override;
};

// An oriented box: centre, full edge lengths and rotation.
struct eOBox3 {
    ePoint3 centre{0.0f, 0.0f, 0.0f};
    ePoint3 size{0.0f, 0.0f, 0.0f};
    eQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};

    // The point in the box's frame.
    ePoint3 toLocal(const ePoint3& p) const;
    // Distance to the box; 0 inside.
    float pointDist(const ePoint3& p) const;
};
// As pointDist, but inside the box the distance to its nearest face.
float eObox3_pointDist(const ePoint3& p, const eOBox3& box);

// After the frame's updates: the sounds whose voices are still dirty, each
// updated once more through its emitter (collected first, as those updates
// may stop voices).
void updateSoundsFromPausedEmiters(float step, float time);

extern unsigned eSndEmiter_ClassID;
extern unsigned eSndEmiterAmb_ClassID;
extern unsigned eSndEmiterOmni_ClassID;
extern unsigned eSndEmiterDir_ClassID;
extern unsigned eSndEmiterBox_ClassID;

// The sound listener: the node under the hero from whose parent's world
// placement sounds are heard. No fields of its own; its record is the
// node's.
class eListener : public eNode {
    E_TYPE(eListener)
public:
    // Live listeners; the second and every later one prints a warning.
    static int _InstanceCount;

    eListener();
    ~eListener() override;

    // The node's update, then the parent's world placement becomes the
    // sound device's listener placement.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
};


extern unsigned eListener_ClassID;
