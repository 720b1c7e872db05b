// Particle emitters: the scene nodes that own particle sets and decide where,
// when and in which direction new particles are born. An emitter follows its
// parent transform: each emission update copies the parent's world placement,
// advances the embedded global controller, thins emission with the distance
// to the observer and asks every child set to add the particles now due; the
// set calls back createParticle, and the shape decides the start position and
// direction.
//
// A looping effect emits from the draw pass (not drawn: nothing emitted), a
// one-shot effect from the update pass (it runs its course unseen). Paused
// and finished emitters switch their own update off, and a single-child
// parent's, through the enabled flag.
//
// The shapes: ePointEmiter (one point, spread along the path the emitter
// moved), eLineEmiter (a segment), ePlaneEmiter (a rectangle) and
// eSphereEmiter (a sphere's surface, inwards or outwards).
//
// Messages (none with a parameter): "play", "restartThenPlay", "finishEmit",
// "startEmit", "kill", "stopEmit".
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "effects/prtctrl.h"
#include "scene/Group.h"

class eParticleSet;
class eSndEmiter;
class eTransform;
struct eParticle;

class eParticleEmiter : public eGroup {
    E_TYPE(eParticleEmiter)
    E_HANDLER()
public:
    static int _InstanceCount;

    // Scene time of the last emission update; negative: none since the last
    // restart.
    float lastTime = -1.0f;
    // Step of the last emission update, clamped (0.5 after a restart).
    float timeStep = 0.0f;
    // Opening of the emission cone from the parent's +Z axis, and the range
    // of the angle around it, in degrees.
    float spreadX = 0.0f;
    float spreadY = 0.0f;
    // The parent transform's world and previous-frame world position at the
    // last emission update.
    ePoint3 worldPosition{0.0f, 0.0f, 0.0f};
    ePoint3 previousWorldPosition{0.0f, 0.0f, 0.0f};
    eGlobalCtrl globalCtrl;
    eQuat worldRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float worldScale = 1.0f;
    // The state paused takes on every restart.
    bool pausedByDefault = false;
    bool paused = false;
    int degradationLevel = 0;
    // Thinning by distance: 0 full emission, 1 the sets keep only their share.
    float degradationFactor = 0.0f;
    float degradationNear = 32000.0f;
    float degradationFar = 16000.0f;
    int updateCounter = 0;
    // Set by every emission update; the sets prepare only while it is set.
    bool refreshParticles = false;
    // The sample a replay plays on soundEmitter; empty for none.
    eString soundName;
    eRef<eSndEmiter> soundEmitter;
    // False: loading detaches a child sound emitter nothing refers to.
    bool keepSoundChild = false;
    // The last emission update ran while another scene than the
    // application's was current: no thinning.
    bool inOtherScene = false;

    // A plain emitter emits nothing (createParticle leaves the particle as
    // it is); records make only the shapes.
    eParticleEmiter();
    eParticleEmiter(eParticleEmiter& source, eCloner& cloner);
    ~eParticleEmiter() override;
    void serialize(eArchive& ar) override;

    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    void innerDraw(eDrawContext* dc) override;
    void begin() override;
    void restart(eAnimate* anim) override;

    virtual eGlobalCtrl* getGlobalCtrl() { return &globalCtrl; }
    // Writes the particle's position, birthTime and direction.
    virtual void createParticle(eParticle& particle, float birthTime, float fraction);
    virtual void setSpreadX(float s) { spreadX = s; }
    virtual void setSpreadY(float s) { spreadY = s; }
    virtual float getSpreadX() { return spreadX; }
    virtual float getSpreadY() { return spreadY; }
    virtual bool isPaused() { return paused; }
    // Un-pausing enables the emitter, and its parent too when the emitter
    // is that parent's only child (an emitter wrapped in its own placement).
    virtual void setPaused(bool on);
    virtual void setPausedDefault(bool on) { pausedByDefault = on; }
    virtual bool isPausedByDefault() { return pausedByDefault; }
    virtual void calculateDegradation(const ePoint3& position, float scale);
    // The bounding sphere about the box; an empty box: no bound.
    virtual void setBoxBound(const eBox3& box);

    // Placed again at its parent transform; every child set emits again from
    // the present time. Does not un-pause.
    void startEmit();
    // Every child set stops emitting; the live particles run out.
    void finishEmit();
    // Placed again, restarted, un-paused, and the replay sound played.
    void restartThenPlay();
    // Pre-runs one set for 15 s of emission (225 steps of 2.0).
    void fakeUpdate(eParticleSet* set);
    // The sets fade a close emitter out only when it loops, is not paused by
    // default and is none of the named effects that are always shown.
    bool canBeAlphaCulledWhenCloser();
    // The emission update at scene time t from the parent transform.
    void calculateUpdate(float t, eTransform* parent);

    // The direction of a cone particle from the sine table, in the parent's
    // world orientation: draws spreadY's angle, then spreadX's.
    ePoint3 coneDirection();

protected:
    // A shape's defaults: the spreads, the bounding sphere, a fresh counter.
    eParticleEmiter(float spreadX, float spreadY);
    // The debug shapes are drawn when this key is toggled.
    static constexpr int kDebugShapeKey = 63;
    // Clears the enabled flag on the emitter and a single-child parent.
    void disableUpdate(bool alsoBegun);

private:
    void construct();
    // The parent transform's world placement (and previous one) set from its
    // local placement and its own parent's world placement.
    void replaceParentTransform();
    // The parent's placement into the world fields.
    void copyPlacement(eTransform* parent);
    // The sound child that loading drops when nothing refers to it.
    void dropUnreferencedSoundChild();
};

class ePointEmiter : public eParticleEmiter {
    E_TYPE(ePointEmiter)
public:
    ePointEmiter();
    ePointEmiter(ePointEmiter& source, eCloner& cloner) : eParticleEmiter(source, cloner) {}
    eObject* clone(eCloner& cloner) override;
    void innerDraw(eDrawContext* dc) override;
    void createParticle(eParticle& particle, float birthTime, float fraction) override;
};

class eLineEmiter : public eParticleEmiter {
    E_TYPE(eLineEmiter)
public:
    float length = 128.0f;
    // The segment's ends about the emitter position, in world orientation.
    ePoint3 endA{0.0f, 0.0f, 0.0f};
    ePoint3 endB{0.0f, 0.0f, 0.0f};

    eLineEmiter();
    eLineEmiter(eLineEmiter& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    void innerDraw(eDrawContext* dc) override;
    void restart(eAnimate* anim) override;
    void createParticle(eParticle& particle, float birthTime, float fraction) override;
    virtual void setLength(float l) { length = l; }
    virtual float getLength() { return length; }

private:
    void setSegment(const eQuat& rotation, float scale);
};

class ePlaneEmiter : public eParticleEmiter {
    E_TYPE(ePlaneEmiter)
public:
    float width = 256.0f;
    float height = 256.0f;

    ePlaneEmiter();
    ePlaneEmiter(ePlaneEmiter& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    void innerDraw(eDrawContext* dc) override;
    void createParticle(eParticle& particle, float birthTime, float fraction) override;
    virtual void setWidth(float w) { width = w; }
    virtual float getWidth() { return width; }
    virtual void setHeight(float h) { height = h; }
    virtual float getHeight() { return height; }
};

class eSphereEmiter : public eParticleEmiter {
    E_TYPE(eSphereEmiter)
public:
    float radius = 256.0f;
    // True: particles start on the surface and move towards the centre.
    bool isInside = true;

    eSphereEmiter();
    eSphereEmiter(eSphereEmiter& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    void innerDraw(eDrawContext* dc) override;
    void createParticle(eParticle& particle, float birthTime, float fraction) override;
    virtual void setRadius(float r) { radius = r; }
    virtual float getRadius() { return radius; }
    virtual void setIsInside(bool on) { isInside = on; }
    virtual bool getIsInside() { return isInside; }
};

extern unsigned eParticleEmiter_ClassID;
extern unsigned ePointEmiter_ClassID;
extern unsigned eLineEmiter_ClassID;
extern unsigned ePlaneEmiter_ClassID;
extern unsigned eSphereEmiter_ClassID;
