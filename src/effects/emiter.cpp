/*
 * Emits particles from a point, a line, a rectangle or a sphere into the particle sets among its
 * children. calculateUpdate is the core: it measures the time step, copies the parent transform's
 * placement, evaluates the global parameters and lets each set add particles. Looping effects are
 * stepped from innerDraw, one-shot effects from update. The shapes differ mainly in
 * createParticle, which works from the placement copied last. Messages reach handler and start or
 * stop an effect through the paused field and the node flags, which have to be kept in step.
 */
#include "effects/emiter.h"

#include "core/Application.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "core/random.h"
#include "effects/particleSet.h"
#include "platform/debugHooks.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <cmath>
#include <cstring>

E_REGISTER_ABSTRACT(eParticleEmiter, 0x1e000, eGroup, &eParticleEmiter::handler)
E_REGISTER_CLASS(ePointEmiter, 0x1e001, eParticleEmiter, &eParticleEmiter::handler)
E_REGISTER_CLASS(eLineEmiter, 0x1e002, eParticleEmiter, &eParticleEmiter::handler)
E_REGISTER_CLASS(ePlaneEmiter, 0x1e003, eParticleEmiter, &eParticleEmiter::handler)
E_REGISTER_CLASS(eSphereEmiter, 0x1e004, eParticleEmiter, &eParticleEmiter::handler)

int eParticleEmiter::_InstanceCount = 0;

namespace {

// A direction from two angles in tenths of a degree, read from the particle
// sine table (which wraps them to one turn: a spread beyond 360 degrees would
// otherwise read past the filled entries).
ePoint3 directionFromAngles(int a, int b)
{
    const float sinB = ePrtLookUp::sinAt(b);
    // b is the angle away from the z axis and a the turn around it: b = 0 gives (0, 0, 1) for any
    // a, while a = 0 with b = 900 gives (1, 0, 0).
    return ePoint3(ePrtLookUp::cosAt(a) * sinB, ePrtLookUp::sinAt(a) * sinB, ePrtLookUp::cosAt(b));
}

// Effects that stay fully visible however close the observer comes.
const char* const kNeverFaded[] = {"waterfall_polana_grzybowa", "deszcz_polana_grzybowa", "torch", "palca_linia",
                                   "palaca_kupa"};

void debugArrow()
{
    gleArrow(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 64.0f));
}

} // namespace

// --- construction, copy, record ---

eParticleEmiter::eParticleEmiter()
{
    construct();
}

eParticleEmiter::eParticleEmiter(float sx, float sy)
{
    construct();
    spreadX = sx;
    spreadY = sy;
}

void eParticleEmiter::construct()
{
    // Each constructor has to count its instance, the copying one included, because the destructor
    // always subtracts one.
    ++_InstanceCount;
    setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), 128.0f));
    setSphBoundStatic(true);
    // A random start below 1024 keeps emitters created together from counting in step.
    updateCounter = int(1024.0f * eRnd::draw());
}

// worldPosition is not copied: the new emitter takes its own from its parent transform in
// copyPlacement.
eParticleEmiter::eParticleEmiter(eParticleEmiter& source, eCloner& cloner)
    : eGroup(source, cloner), spreadX(source.spreadX), spreadY(source.spreadY), globalCtrl(source.globalCtrl),
      worldRotation(source.worldRotation), worldScale(source.worldScale), pausedByDefault(source.pausedByDefault),
      paused(source.paused), degradationLevel(source.degradationLevel), degradationFactor(source.degradationFactor),
      degradationNear(source.degradationNear), degradationFar(source.degradationFar), soundName(source.soundName),
      keepSoundChild(source.keepSoundChild)
{
    ++_InstanceCount;
    timeStep = 0.0f;
    updateCounter = int(1024.0f * eRnd::draw());
    // A sound emitter inside the copied subtree was copied with it: the copy
    // refers to its own.
    soundEmitter = cloner.clone(source.soundEmitter);
}

eParticleEmiter::~eParticleEmiter()
{
    --_InstanceCount;
}

void eParticleEmiter::serialize(eArchive& ar)
{
    // The order of the calls is the stored layout, for reading and writing alike. A new field
    // needs a version test such as those for 71 and 105, or older data would be read out of step.
    eGroup::serialize(ar);
    ar.swap4(&lastTime);
    ar.swap4(&timeStep);
    ar.swap4(&spreadX);
    ar.swap4(&spreadY);
    ar.swap4(&worldPosition.x);
    ar.swap4(&worldPosition.y);
    ar.swap4(&worldPosition.z);
    globalCtrl.serialize(ar);
    ar.swap4(&worldRotation.x);
    ar.swap4(&worldRotation.y);
    ar.swap4(&worldRotation.z);
    ar.swap4(&worldRotation.w);
    if (ar.version() >= 71)
        ar.swap1(&paused);
    else if (ar.isLoading())
        paused = false;
    ar.swap1(&pausedByDefault);
    // On load the stored paused value is read only to keep the position in the stream; the default
    // replaces it.
    if (ar.isLoading())
        paused = pausedByDefault;
    ar.swap4(&degradationLevel);
    ar.swap4(&degradationNear);
    ar.swap4(&degradationFar);
    ar.swap4(&updateCounter);
    // One-shot effects wait for a message.
    if (!globalCtrl.loop) {
        pausedByDefault = true;
        setPaused(true);
    }
    if (ar.version() >= 105) {
        ar.swap1(&keepSoundChild);
        ar << soundName;
        ar << soundEmitter;
        // Only on load: a save must not change the tree it has just written.
        if (ar.isLoading())
            dropUnreferencedSoundChild();
    } else if (ar.isLoading()) {
        // Data before version 105 holds no sound fields, so loading resets them.
        soundName = eString();
        keepSoundChild = false;
        soundEmitter = nullptr;
    }
}

void eParticleEmiter::dropUnreferencedSoundChild()
{
    // Decides by soundEmitter and keepSoundChild, so it must run after both have been read.
    if (keepSoundChild || soundEmitter)
        return;
    if (eNode* child = findNode(&eSndEmiter::_TypeInfo))
        if (child != this)
            child->detach();
}

// --- passes ---

void eParticleEmiter::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eGroup::update(anim, dt, t, parentWorld, parentMoved);
    // A one-shot effect is stepped here and not in innerDraw, so it runs to its end even when it
    // is not drawn.
    if (!globalCtrl.loop && !isPaused())
        calculateUpdate(t, getParentTransform());
    // A finished or paused emitter leaves the update pass, but NODE_RESTART_ENABLED stays set.
    if (globalCtrl.isEmited() || isPaused())
        disableUpdate(false);
}

void eParticleEmiter::innerDraw(eDrawContext* dc)
{
    // Stepped before the test for paused: a paused loop still keeps lastTime current, so the pause
    // is not counted as one long step on resuming.
    if (globalCtrl.loop)
        calculateUpdate(dc->time, dc->currentTransform);
    if (!paused)
        eGroup::innerDraw(dc);
}

void eParticleEmiter::begin()
{
    eNode::begin();
    if (!soundName.isEmpty())
        createSmpl(soundName, false, false);
}

void eParticleEmiter::restart(eAnimate* anim)
{
    globalCtrl.restart();
    setPaused(pausedByDefault);
    // A negative lastTime marks the clock as unset, so the next calculateUpdate starts from its
    // own time and does not measure a step across the restart.
    lastTime = -1.0f;
    timeStep = 0.5f;
    eGroup::restart(anim);
    // setPaused(true) leaves the node flags alone, so a paused emitter is switched off here, as
    // the last step, after the base restart.
    if (paused)
        disableUpdate(true);
}

void eParticleEmiter::disableUpdate(bool alsoBegun)
{
    const unsigned mask = NODE_ENABLED | (alsoBegun ? NODE_RESTART_ENABLED : 0u);
    flags &= ~mask;
    // A parent whose only child is this emitter is switched off along with it; one with other
    // children must stay on for them.
    if (parent && parent->children.count == 1)
        parent->flags &= ~mask;
}

void eParticleEmiter::setPaused(bool on)
{
    // Pausing only sets the field; update or restart clears the flags later. Resuming has to set
    // NODE_ENABLED again, on the same two nodes disableUpdate may have cleared, or update would
    // not be reached.
    paused = on;
    if (on)
        return;
    flags |= NODE_ENABLED;
    if (parent && parent->children.count == 1)
        parent->flags |= NODE_ENABLED;
}

// --- emission ---

void eParticleEmiter::copyPlacement(eTransform* p)
{
    const eSRP& world = p->getWorldSRP();
    worldPosition = world.position;
    // The previous position is kept too, because ePointEmiter spreads births between the two.
    previousWorldPosition = p->previousWorld.position;
    worldRotation = world.rotation;
    worldScale = world.scale;
}

void eParticleEmiter::calculateUpdate(float time, eTransform* parentTransform)
{
    eApplication* app = eApplication::_Current;
    // Set when the scene being processed is not the application's own. Distances to the
    // application's observer mean nothing there, so calculateDegradation then leaves emission at
    // full.
    inOtherScene = eScene::current() != (app ? app->getScene() : nullptr);
    // The first call has no earlier time to measure from and assumes half a unit. Later steps are
    // held between 0.001 and 1: a jump from 10 to 14 counts as 1 and the rest is dropped, and a
    // repeated time still gives a step above zero.
    if (lastTime < 0.0f) {
        lastTime = time;
        timeStep = 0.5f;
    } else {
        timeStep = time - lastTime;
        lastTime = time;
        if (timeStep < 0.001f)
            timeStep = 0.001f;
        else if (timeStep > 1.0f)
            timeStep = 1.0f;
    }
    // An emitter outside any transform has nowhere to emit from.
    if (paused || !parentTransform)
        return;
    // The order matters: degradation and the parent scale read the placement just copied, and the
    // sets read the parameters eval has just produced.
    copyPlacement(parentTransform);
    calculateDegradation(worldPosition, worldScale);
    globalCtrl.setParentScale(worldScale);
    globalCtrl.eval(timeStep);
    refreshParticles = true;
    for (int i = 0; i < children.count; ++i) {
        eNode* c = children[i];
        // Children may be other nodes, such as a sound emitter, so the type is checked before the
        // cast.
        if (c->instanceOf(&eParticleSet::_TypeInfo))
            static_cast<eParticleSet*>(c)->addParticles(*globalCtrl.getGlobalParams());
    }
    ++updateCounter;
}

// Gives 0 for full emission near the observer, 1 beyond the far distance and a linear value
// between. With near 1000, far 3000 and scale 1, a distance of 1500 gives 500 / 2000 = 0.25.
void eParticleEmiter::calculateDegradation(const ePoint3& pos, float scale)
{
    degradationLevel = 0;
    degradationFactor = 0.0f;
    if (inOtherScene)
        return;
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    // Without an observer nothing is seen from afar: full emission.
    if (!observer)
        return;
    const float d = (pos - observer->getLocalSRP().position).length();
    // A mirrored transform can have a negative scale, which would turn both limits negative.
    const float s = std::fabs(scale);
    if (d < degradationNear * s)
        return;
    if (d > degradationFar * s) {
        degradationFactor = 1.0f;
        return;
    }
    const float denominator = s * (degradationFar - degradationNear);
    // When near and far coincide, a distance exactly on the limit passes both tests above; the
    // factor then stays 0 and nothing is divided by zero.
    if (denominator > 0.0f)
        degradationFactor = (d - degradationNear * s) / denominator;
}

void eParticleEmiter::createParticle(eParticle&, float, float) {}

// Picks a direction up to spreadX degrees away from the z axis, turned around it by up to spreadY
// degrees, and rotates it into the world. The factor 10 converts to tenths of a degree: a spreadX
// of 5 draws b from 0 to 50. A spreadX of 0 gives the axis itself.
ePoint3 eParticleEmiter::coneDirection()
{
    const int a = int(10.0f * spreadY * eRnd::draw());
    const int b = int(10.0f * spreadX * eRnd::draw());
    ePoint3 out;
    worldRotation.xform(out, directionFromAngles(a, b));
    return out;
}

void eParticleEmiter::replaceParentTransform()
{
    eTransform* p = getParentTransform();
    if (!p)
        return;
    eTransform* g = p->getParentTransform();
    // The world placement is composed here from the grandparent's, without waiting for the
    // transform's own update. Setting previousWorld to the same value keeps ePointEmiter from
    // drawing a trail from wherever the effect was before.
    const eSRP s = g ? p->getLocalSRP() + g->getWorldSRP() : p->getLocalSRP();
    p->setWorld(s);
    p->previousWorld = s;
}

void eParticleEmiter::startEmit()
{
    replaceParentTransform();
    for (int i = 0; i < children.count; ++i) {
        eNode* c = children[i];
        if (c->instanceOf(&eParticleSet::_TypeInfo))
            static_cast<eParticleSet*>(c)->startEmit(*globalCtrl.getGlobalParams());
    }
}

void eParticleEmiter::finishEmit()
{
    for (int i = 0; i < children.count; ++i) {
        eNode* c = children[i];
        if (c->instanceOf(&eParticleSet::_TypeInfo))
            static_cast<eParticleSet*>(c)->finishEmit();
    }
}

void eParticleEmiter::restartThenPlay()
{
    replaceParentTransform();
    restart(nullptr);
    // Must follow restart, which puts paused back to its default.
    setPaused(false);
    if (soundEmitter && !soundName.isEmpty())
        soundEmitter->play(createSmpl(soundName, false, false), 1.0f, 1.0f, 0.0f);
}

void eParticleEmiter::fakeUpdate(eParticleSet* set)
{
    eTransform* p = getParentTransform();
    if (!p || pausedByDefault)
        return;
    globalCtrl.restart();
    copyPlacement(p);
    // Runs 225 steps of 2 units, 450 in all, to fill the set as if the effect had been going for
    // that long. In each step liveParticle comes first and so does not touch the particles that
    // step adds.
    for (int i = 0; i < 225; ++i) {
        globalCtrl.setParentScale(worldScale);
        globalCtrl.eval(2.0f);
        eGlobalParams& params = *globalCtrl.getGlobalParams();
        set->liveParticle(params);
        set->addParticles(params);
    }
}

bool eParticleEmiter::canBeAlphaCulledWhenCloser()
{
    // Effects that wait for a message or play once are excluded, and so are those listed by node
    // name. Renaming such a node in the data changes the answer.
    if (pausedByDefault || !globalCtrl.loop)
        return false;
    for (const char* n : kNeverFaded)
        if (name == n)
            return false;
    return true;
}

void eParticleEmiter::setBoxBound(const eBox3& box)
{
    // Only a sphere is kept from the box. An inverted box counts as empty and gives radius -1; a
    // box from (-3, -4, 0) to (3, 4, 0) gives radius 5.
    if (box.min.x > box.max.x) {
        setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), -1.0f));
        return;
    }
    const ePoint3 centre = (box.min + box.max) * 0.5f;
    setSphBound(eSphere(centre, (box.max - centre).length()));
}

int eParticleEmiter::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            for (const char* n : {"play", "restartThenPlay", "finishEmit", "startEmit", "kill", "stopEmit"})
                e->enumMsg(n, nullptr);
        return eGroup::handler(self, msg);
    }
    auto* e = dynamic_cast<eParticleEmiter*>(self);
    if (!e)
        return eGroup::handler(self, msg);
    if (msg->name == "play") {
        e->setPaused(false);
    } else if (msg->name == "startEmit") {
        e->setPaused(false);
        e->startEmit();
    } else if (msg->name == "finishEmit") {
        e->finishEmit();
    } else if (msg->name == "restartThenPlay") {
        e->restartThenPlay();
    } else if (msg->name == "kill") {
        // The paused state after "kill" is the default one, so a looping effect may carry on,
        // whereas "stopEmit" always ends paused.
        e->restart(nullptr);
    } else if (msg->name == "stopEmit") {
        e->restart(nullptr);
        e->setPaused(true);
    } else {
        return eGroup::handler(self, msg);
    }
    return 1;
}

// --- the shapes ---

ePointEmiter::ePointEmiter() : eParticleEmiter(5.0f, 360.0f) {}

eObject* ePointEmiter::clone(eCloner& cloner)
{
    return new ePointEmiter(*this, cloner);
}

// A fraction of 0 is the previous position and 1 the current one; 0.25 lies a quarter of the way
// along. A fast emitter thus leaves a trail and not a clump per update.
void ePointEmiter::createParticle(eParticle& p, float birthTime, float fraction)
{
    // Spread along the path the emitter moved during the update.
    p.position = worldPosition * fraction + previousWorldPosition * (1.0f - fraction);
    p.birthTime = birthTime;
    p.direction = coneDirection();
}

void ePointEmiter::innerDraw(eDrawContext* dc)
{
    eParticleEmiter::innerDraw(dc);
    // Tested after the base draw, so the debug shape appears for a paused emitter as well.
    if (!eisKeyToggled(kDebugShapeKey))
        return;
    dc->beginAmbient();
    dc->syncTransform();
    gleSphere(ePoint3(0.0f, 0.0f, 0.0f), 8.0f, true);
    debugArrow();
    dc->endAmbient();
}

eLineEmiter::eLineEmiter() : eParticleEmiter(30.0f, 360.0f) {}

// The segment waits for the next restart or draw.
eLineEmiter::eLineEmiter(eLineEmiter& source, eCloner& cloner) : eParticleEmiter(source, cloner), length(source.length)
{
}

eObject* eLineEmiter::clone(eCloner& cloner)
{
    return new eLineEmiter(*this, cloner);
}

void eLineEmiter::serialize(eArchive& ar)
{
    eParticleEmiter::serialize(ar);
    ar.swap4(&length);
    for (ePoint3* p : {&endA, &endB}) {
        ar.swap4(&p->x);
        ar.swap4(&p->y);
        ar.swap4(&p->z);
    }
}

void eLineEmiter::setSegment(const eQuat& rotation, float scale)
{
    // The ends are rotated and scaled but not moved, since createParticle adds worldPosition.
    // Length 100 at scale 2 puts them at -100 and 100 along the rotated x axis.
    const float half = length / 2.0f * scale;
    rotation.xform(endA, ePoint3(-half, 0.0f, 0.0f));
    rotation.xform(endB, ePoint3(half, 0.0f, 0.0f));
}

void eLineEmiter::restart(eAnimate* anim)
{
    // Done before the base restart, because innerDraw sets the segment only after stepping and the
    // first particles would otherwise use an old one.
    if (eTransform* p = getParentTransform())
        setSegment(p->getWorldSRP().rotation, p->getWorldSRP().scale);
    eParticleEmiter::restart(anim);
}

void eLineEmiter::createParticle(eParticle& p, float birthTime, float)
{
    // One draw places the particle evenly along the segment; the fraction is ignored, so movement
    // between updates is not filled in.
    const float r = eRnd::draw();
    p.position = endA * (1.0f - r) + endB * r + worldPosition;
    p.birthTime = birthTime;
    p.direction = coneDirection();
}

void eLineEmiter::innerDraw(eDrawContext* dc)
{
    eParticleEmiter::innerDraw(dc);
    // Particles born in this draw used the previous draw's segment.
    setSegment(worldRotation, worldScale);
    if (!eisKeyToggled(kDebugShapeKey))
        return;
    dc->beginAmbient();
    dc->syncTransform();
    gleLine(ePoint3(-length / 2.0f, 0.0f, 0.0f), ePoint3(length / 2.0f, 0.0f, 0.0f));
    debugArrow();
    dc->endAmbient();
}

// With both spreads 0, coneDirection returns the rotated z axis, so particles leave at right
// angles to the rectangle.
ePlaneEmiter::ePlaneEmiter() : eParticleEmiter(0.0f, 0.0f) {}

ePlaneEmiter::ePlaneEmiter(ePlaneEmiter& source, eCloner& cloner)
    : eParticleEmiter(source, cloner), width(source.width), height(source.height)
{
}

eObject* ePlaneEmiter::clone(eCloner& cloner)
{
    return new ePlaneEmiter(*this, cloner);
}

void ePlaneEmiter::serialize(eArchive& ar)
{
    eParticleEmiter::serialize(ar);
    ar.swap4(&width);
    ar.swap4(&height);
}

void ePlaneEmiter::createParticle(eParticle& p, float birthTime, float)
{
    // The offset runs from plus half the width to minus half: width 100, scale 1 and a draw of
    // 0.25 give 50 - 25 = 25.
    const float x = worldScale * (width / 2.0f - width * eRnd::draw());
    const float y = worldScale * (height / 2.0f - height * eRnd::draw());
    ePoint3 local;
    worldRotation.xform(local, ePoint3(x, y, 0.0f));
    p.position = local + worldPosition;
    p.birthTime = birthTime;
    p.direction = coneDirection();
}

void ePlaneEmiter::innerDraw(eDrawContext* dc)
{
    eParticleEmiter::innerDraw(dc);
    if (!eisKeyToggled(kDebugShapeKey))
        return;
    dc->beginAmbient();
    dc->syncTransform();
    gleBox(eBox3(ePoint3(-width / 2.0f, -height / 2.0f, 0.0f), ePoint3(width / 2.0f, height / 2.0f, 0.0f)), false);
    debugArrow();
    dc->endAmbient();
}

// The spreads have no effect here, as createParticle does not call coneDirection.
eSphereEmiter::eSphereEmiter() : eParticleEmiter(0.0f, 0.0f) {}

eSphereEmiter::eSphereEmiter(eSphereEmiter& source, eCloner& cloner)
    : eParticleEmiter(source, cloner), radius(source.radius), isInside(source.isInside)
{
}

eObject* eSphereEmiter::clone(eCloner& cloner)
{
    return new eSphereEmiter(*this, cloner);
}

void eSphereEmiter::serialize(eArchive& ar)
{
    eParticleEmiter::serialize(ar);
    ar.swap4(&radius);
    ar.swap1(&isInside);
}

void eSphereEmiter::createParticle(eParticle& p, float birthTime, float)
{
    p.birthTime = birthTime;
    // Both angles cover a full turn evenly, which reaches the whole surface but gathers particles
    // toward the poles on the z axis. Neither the rotation nor the spread of the emitter plays a
    // part.
    const int a = int(3600.0f * eRnd::draw());
    const int b = int(3600.0f * eRnd::draw());
    const ePoint3 d = directionFromAngles(a, b);
    p.position = d * radius * worldScale + worldPosition;
    // Particles start on the surface and move along the radius, toward the centre when isInside is
    // set.
    p.direction = isInside ? -d : d;
}

void eSphereEmiter::innerDraw(eDrawContext* dc)
{
    eParticleEmiter::innerDraw(dc);
    if (!eisKeyToggled(kDebugShapeKey))
        return;
    // Drawn faint, in colour (1, 1, 1, 0.1), where the hooks can draw.
    dc->beginAmbient();
    gleSphere(ePoint3(0.0f, 0.0f, 0.0f), radius, true);
    dc->endAmbient();
}
