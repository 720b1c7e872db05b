/*
 * Shows splashes and spreading rings on water, using a pool of effect groups that the gadgets of a
 * scene share. The first begin builds empty groups, the first restart loads the models and fills
 * them, and only then can splash take a free group. While a gadget holds a group, update drops,
 * grows and retires the rings of its three sets, and once none is alive the group goes back to
 * freeGroups. The pool's contents sit in static members, so the first gadget to end takes them
 * down for the others too, and splash and update test the slots before use.
 */
#include "effects/WaterCircles.h"

#include "core/Application.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "core/random.h"
#include "effects/emiter.h"
#include "render/Environment.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "render/firstTriMesh.h"
#include "scene/Factory.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eWaterCircles, 0x3dc2f58a, Gadget, &eWaterCircles::handler)

static GadgetMembers waterCirclesMembers(
    &eWaterCircles::_TypeInfo,
    {gadgetMember<&eWaterCircles::splashAtBoneOnly>(eWaterCircles::SPLASH_AT_BONE_ONLY),
     gadgetMember<&eWaterCircles::boneName>(eWaterCircles::BONE_NAME),
     gadgetMember<&eWaterCircles::numCircles>(eWaterCircles::NUM_CIRCLES),
     gadgetMember<&eWaterCircles::zOffset>(eWaterCircles::Z_OFFSET),
     gadgetMember<&eWaterCircles::playSound>(eWaterCircles::PLAY_SOUND)});

namespace {

// The times count in units of the scene clock: a splash drops small rings for 14 and big ones for
// 10, and its model is hidden after 15. kSplashRise lifts a splash at the actor above its origin,
// and kStillBone is the movement per update below which the bone counts as resting.
constexpr float kSplashRise = 8.0f;
constexpr float kSplashTime = 14.0f;
constexpr float kBigTime = 10.0f;
constexpr float kPivotShown = 15.0f;
constexpr float kStillBone = 2.0f;
constexpr unsigned kShownFlags = NODE_ENABLED | NODE_RESTART_ENABLED;

// Here and in setPosition local is written directly, so the bound has to be marked stale by hand.
void setScale(eTransform* t, float scale)
{
    t->local.scale = scale;
    t->dirtySphBound();
}

void setPosition(eTransform* t, const ePoint3& p)
{
    t->local.position = p;
    t->dirtySphBound();
}

float distance(const ePoint3& a, const ePoint3& b)
{
    const ePoint3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Loading may make the loaded file's scene current: the caller's stays so.
eRef<eRefCounter> cached(const char* name, eRef<eRefCounter> (*loader)(const char*))
{
    eScene* before = eScene::current();
    eRef<eRefCounter> loaded = theFactory.clone(eString(name), loader);
    if (before)
        before->setAsCurrent();
    return loaded;
}

} // namespace

// ---------------------------------------------------------------- ring sets

eWaterCircle::~eWaterCircle()
{
    clear();
}

// Only the set's references go; a ring attached to the group stays in that tree until the tree
// itself is taken down.
void eWaterCircle::clear()
{
    while (rings.count)
        rings.pop();
    rings.create(0, 0);
    ages.create(0, 0);
    freeRings.create(0, 0);
    activeRings.create(0, 0);
    group = nullptr;
}

void eWaterCircle::init(const eString& model, int count, eGroup* parent)
{
    // A set is built once per scene; what an earlier scene left goes first.
    clear();
    if (count < 0)
        count = 0;
    eRef<eRefCounter> loaded = cached(*model, &loadObjectProxy);
    eRef<eRefCounter> copy;
    if (loaded) {
        // The mesh is cut out of its model and altered, so this is done on a clone and the loaded
        // object stays whole.
        eCloner cloner(eCloner::ShareData);
        copy = static_cast<eRefCounter*>(cloner.cloneObject(loaded));
    }
    eTriMesh* found = firstTriMesh(copy);
    if (!found)
        errorf("%s: no triangle mesh for the water rings", *model);
    // The reference is taken before detach, which may drop the one the parent held.
    eRef<eTriMesh> mesh(found);
    mesh->detach();
    mesh->visCtrl = nullptr;
    mesh->setALBox(nullptr);

    eRef<eTransform> pattern(new eTransform(eString("waterCircle"), nullptr));
    pattern->flags |= NODE_UPDATABLE | NODE_TRANSIENT | NODE_VISIBLE;
    pattern->visCtrl = nullptr;
    pattern->attachChild(mesh, -1);

    // The copies plus the template make count + 1 rings, so 32 gives indexes 0 to 32 and a count
    // of 0 still gives one ring. rings and ages share an index, and freeRings and activeRings hold
    // such indexes.
    for (int k = 0; k < count; ++k) {
        eCloner cloner(eCloner::ShareData);
        eRef<eTransform> ring(cloner.clone<eTransform>(static_cast<eTransform*>(pattern)));
        setPosition(ring, ePoint3(0.0f, 0.0f, 0.0f));
        setScale(ring, 0.0f);
        compileScene(ring);
        rings.add(ring);
        ages.add(0.0f);
        freeRings.add(k);
    }
    // The template is the last ring, handed out like the copies.
    compileScene(pattern);
    rings.add(pattern);
    ages.add(0.0f);
    freeRings.add(count);

    group = parent;
    if (parent)
        for (eTransform* ring : rings)
            parent->attachChild(ring, -1);
}

// Puts every ring back on the free list, switched off. Ages need no reset, since update zeroes one
// when it hands the ring out. With lastEmitTime at the present clock the first ring comes only
// after a full interval.
void eWaterCircle::restart()
{
    freeRings.count = 0;
    activeRings.count = 0;
    for (int k = 0; k < rings.count; ++k) {
        freeRings.add(k);
        setScale(rings[k], 0.0f);
        rings[k]->flags &= ~NODE_ENABLED;
    }
    eScene* scene = eScene::current();
    lastEmitTime = scene ? scene->clock : 0.0f;
}

// Turns a ring about z as it ages, with 20 age units between neighbouring indexes so that rings of
// the same age are turned differently. Age 10 at index 1 gives 30 * 182.04444, cut to 5461.
eQuat eWaterCircle::spin(float age, int index)
{
    const int a = static_cast<int>((age + 20.0f * static_cast<float>(index)) * 182.04444f);
    return eQuat(ePoint3(0.0f, 0.0f, 1.0f), a, true);
}

// Full alpha for the first half of the life, then a straight fall to 0: a fraction of 0.75 gives
// 0.5.
float eWaterCircle::fade(float fraction)
{
    return fraction < 0.5f ? 1.0f : 1.0f - 2.0f * (fraction - 0.5f);
}

// Hands out at most one ring per call, then ages the living ones, the new ring included. emit
// governs new rings only; those alive run on without it.
void eWaterCircle::update(float time, float dt, const ePoint3& position, bool emit)
{
    // The absolute difference lets a ring out even after the clock was set back, instead of
    // waiting for it to catch up.
    if (emit && std::fabs(time - lastEmitTime) > interval) {
        if (freeRings.count > 0) {
            const int k = freeRings.pop();
            activeRings.add(k);
            eTransform* ring = rings[k];
            setPosition(ring, position);
            ring->flags |= NODE_ENABLED;
            ages[k] = 0.0f;
        }
        // A skipped emission starts a new interval too.
        lastEmitTime = time;
    }
    for (int i = 0; i < activeRings.count;) {
        const int k = activeRings[i];
        eTransform* ring = rings[k];
        ages[k] += dt;
        if (ages[k] > lifetime) {
            freeRings.add(k);
            // The last active index fills the gap and i stays put, so the moved ring is handled
            // next: with 4, 7, 9 active and 4 expired the list becomes 9, 7 and position 0 is
            // looked at again.
            const int last = activeRings.count - 1;
            if (i != last)
                activeRings[i] = activeRings[last];
            activeRings.pop();
            setScale(ring, 0.0f);
            ring->flags &= ~NODE_ENABLED;
            continue;
        }
        // Older rings were retired above, so f does not pass 1. A big ring, with startScale 1 and
        // growth 8, ends at scale 9.
        const float f = ages[k] / lifetime;
        setScale(ring, startScale + growth * f);
        ring->local.rotation = spin(ages[k], k);
        if (ring->getNumChildren() > 0)
            ring->getIthChild(0)->setAlpha(fade(f));
        ++i;
    }
}

// ------------------------------------------------------------ splash gadget

eWaterCircle eWaterCircles::circles[kGroups];
eWaterCircle eWaterCircles::smallCircles[kGroups];
eWaterCircle eWaterCircles::bigCircles[kGroups];
eRef<eGroup> eWaterCircles::wcGroups[kGroups];
eRef<eTransform> eWaterCircles::splashParticle[kGroups];
eRef<ePivot> eWaterCircles::splashPivot[kGroups];
// Indexes of the groups that no gadget holds, used as a stack. An index may be in it only once, or
// two gadgets would play in the same group.
eArray<int> eWaterCircles::freeGroups;
// Set by the begin that built the pool and cleared by the restart that fills it, whichever gadget
// that comes from.
bool eWaterCircles::firstRestart = false;
// The numCircles of the gadget that built the pool; that of later gadgets does not change it.
int eWaterCircles::poolCircles = 32;
eWeakRef<eSample> eWaterCircles::sample;
eWeakRef<eSndEmiter> eWaterCircles::soundEmiter;

// Full strength up to 1000, then a straight fall with a floor of 0.2: 5500 gives 0.5, and from
// 8200 on the result stays 0.2.
float eWaterCircles::falloff(float d)
{
    float f = 1.0f;
    if (d > 1000.0f) {
        f = 1.0f - (d - 1000.0f) / 9000.0f;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    return f < 0.2f ? 0.2f : (f > 1.0f ? 1.0f : f);
}

// Makes empty groups only, with no index in freeGroups yet. The pool's name is how a later
// gadget's begin finds it in the scene instead of building another.
void eWaterCircles::buildPool(eScene* scene)
{
    eRef<eEnvironment> pool(new eEnvironment(eString("UntitledEnvironment")));
    pool->setName(kPoolName);
    poolNode = pool;
    scene->attachChild(pool, -1);
    for (int i = 0; i < kGroups; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "wc%i", i);
        wcGroups[i] = new eGroup(eString(name), nullptr);
        poolNode->attachChild(wcGroups[i], -1);
    }
    poolCircles = numCircles;
}

void eWaterCircles::fillPool()
{
    for (int i = 0; i < kGroups; ++i) {
        if (!wcGroups[i])
            continue;
        circles[i].init(eString(kRingModel), poolCircles, wcGroups[i]);
        // Small rings grow from scale 0.1 to 1.4 in 40 clock units, big ones from 1 to 9 in 80.
        // The main set is not tuned here, because update writes its values whenever there is a
        // bone.
        smallCircles[i].init(eString(kRingModel), 16, wcGroups[i]);
        smallCircles[i].startScale = 0.1f;
        smallCircles[i].growth = 1.3f;
        smallCircles[i].lifetime = 40.0f;
        smallCircles[i].interval = 0.5f;
        bigCircles[i].init(eString(kRingModel), 10, wcGroups[i]);
        bigCircles[i].startScale = 1.0f;
        bigCircles[i].growth = 8.0f;
        bigCircles[i].lifetime = 80.0f;
        bigCircles[i].interval = 8.0f;

        eRef<eRefCounter> burst = cached(kBurstName, &loadArchive);
        if (!burst || !burst->instanceOf(&eParticleEmiter::_TypeInfo))
            error("bad archive: eParticleEmiter expected in '%s'", kBurstName);
        splashParticle[i] = new eTransform(eString("UntitledTransform"), nullptr);
        // splash looks for the burst at child 0 of this transform, so it has to be attached before
        // the pivot.
        splashParticle[i]->attachChild(static_cast<eParticleEmiter*>(static_cast<eRefCounter*>(burst)), -1);
        wcGroups[i]->attachChild(splashParticle[i], -1);

        eRef<eRefCounter> model = cached(WATER_SPLASH_NAME, &loadObjectProxy);
        if (!model || !model->instanceOf(&eNode::_TypeInfo))
            error("cannot load '%s'", WATER_SPLASH_NAME);

        splashPivot[i] = new ePivot(eString("UntitledPivot"), nullptr);
        ePivot* pivot = splashPivot[i];
        splashParticle[i]->attachChild(pivot, -1);
        pivot->addTrack(new eTrack(eString("default"), 0.0f, 16.0f, LOOP_SINGLE));
        // Started and paused at once, so the model waits at the start of its single-run track
        // until splash plays it.
        pivot->play(0, 0.0f, 0.0f);
        pivot->pause();
        const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
        pivot->setInitialSRP(identity);
        pivot->local = identity;
        pivot->attachChild(static_cast<eNode*>(static_cast<eRefCounter*>(model)), -1);

        compileScene(splashParticle[i]);
        splashParticle[i]->flags &= ~NODE_ENABLED;
    }
    sample = createSmpl(eString(kSplashSound), false, false);
}

void eWaterCircles::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    groupIndex = -1;
    // A repeated begin leaves the bone and the pool as they are, so nothing is rebuilt or filled
    // again.
    if (begun) {
        if (actor)
            actor->visCtrl = nullptr;
        return;
    }
    begun = true;
    if (!splashAtBoneOnly) {
        eNode* found = actor ? actor->findNode(boneName) : nullptr;
        if (!found || !found->instanceOf(&eTransform::_TypeInfo))
            error("Cannot find bone %s in actor %s", *boneName, actor ? *actor->getName() : "");
        bone = static_cast<eTransform*>(found);
    } else {
        bone = nullptr;
    }

    eScene* scene = eScene::current();
    if (!scene)
        error("no scene for the water splashes");
    // Another gadget built the pool: this one keeps a reference to it and shares the builder's
    // ring count and sound emitter.
    if (eNode* existing = scene->getChild(eString(kPoolName))) {
        if (!existing->instanceOf(&eGroup::_TypeInfo))
            error("'%s' is no group", kPoolName);
        poolNode = static_cast<eGroup*>(existing);
        return;
    }
    buildPool(scene);

    eNode* ambient = getSceneGlobalAmbSoundEmiter(scene);
    soundEmiter = ambient && ambient->instanceOf(&eSndEmiter::_TypeInfo) ? static_cast<eSndEmiter*>(ambient) : nullptr;

    // Loading is left to the next restart; until then splash finds no free group and returns
    // false.
    firstRestart = true;
    isOn = isSplashing = false;
    groupIndex = -1;
    if (actor)
        actor->visCtrl = nullptr;
}

// A gadget that already holds a group replays the splash there. Otherwise it takes one from the
// pool, and with none free the splash is dropped with false.
bool eWaterCircles::splash(eTransform* at)
{
    pivotTimer = 0.0f;
    Actor* actor = owner;
    if (!actor)
        return false;
    if (groupIndex == -1) {
        if (freeGroups.count == 0)
            return false;
        groupIndex = freeGroups.pop();
    }
    const int g = groupIndex;
    // The pool went down under a group this gadget held.
    if (g < 0 || g >= kGroups || !wcGroups[g] || !splashParticle[g] || !splashPivot[g]) {
        groupIndex = -1;
        return false;
    }

    // The rise and zOffset apply only to a splash at the actor; a given transform is used at its
    // exact position.
    splashPoint = at ? at->getWorldSRP().position
                     : actor->getWorldSRP().position + ePoint3(0.0f, 0.0f, kSplashRise + zOffset);
    eTransform* place = splashParticle[g];
    place->flags |= NODE_ENABLED;
    setPosition(place, splashPoint);
    if (place->getNumChildren() > 0 && place->getIthChild(0)->instanceOf(&eParticleEmiter::_TypeInfo))
        static_cast<eParticleEmiter*>(place->getIthChild(0))->restartThenPlay();

    isSplashing = true;
    splashTimer = kSplashTime;
    isBig = true;
    bigTimer = kBigTime;

    splashPivot[g]->flags |= NODE_ENABLED;
    wcGroups[g]->flags |= NODE_ENABLED;
    splashPivot[g]->play(0, 0.0f, 0.0f);

    if (playSound && sample && soundEmiter) {
        // The factor passed on is 0.36 within 1000 of the listener and sinks to 0.072 at 8200 and
        // beyond.
        const float d = distance(actor->getWorldSRP().position, eSoundDevice::lstnrWorldSRP.position);
        soundEmiter->play(createSmpl(eString(kSplashSound), false, false), 0.6f * 0.6f * falloff(d), 1.0f, 0.0f);
    }
    // The transform splashed at also becomes the bone that update drops the main rings around,
    // until another replaces it.
    if (at)
        bone = at;
    return true;
}

// Nothing happens without a held group, so "on" by itself shows no rings until a splash has taken
// one.
void eWaterCircles::update(eAnimate* anim)
{
    eApplication* app = eApplication::_Current;
    if (groupIndex == -1 || !app || !app->getHero() || !anim)
        return;
    const int g = groupIndex;
    if (g < 0 || g >= kGroups || !wcGroups[g]) {
        groupIndex = -1;
        return;
    }
    const float t = anim->clock;
    const float dt = anim->lastStep;

    eWaterCircle& main = circles[g];
    eTransform* followed = bone;
    ePoint3 bonePos = lastBonePos;
    if (followed) {
        bonePos = followed->getWorldSRP().position;
        const float d = distance(bonePos, lastBonePos);
        main.startScale = 0.5f;
        main.growth = 2.5f;
        main.lifetime = 30.0f;
        // A bone that moved less than kStillBone since the last update drops a ring about every 4
        // clock units, a moving one about every 1.
        main.interval = d < kStillBone ? 4.0f : 1.0f;
        lastBonePos = bonePos;
    }
    // The draws scatter the rings. For the main set a draw of 0 gives -16, 0.5 gives 0 and 1 gives
    // 16 around the bone; for the small set the same draws give -96, 0 and 96 around the splash
    // point.
    const float u1 = eRnd::draw();
    const float u2 = eRnd::draw();
    // Without a bone no main ring is dropped; those alive keep ageing.
    main.update(t, dt, ePoint3(bonePos.x + 32.0f * u2 - 16.0f, bonePos.y + 32.0f * u1 - 16.0f, bonePos.z + zOffset),
                isOn && followed);

    const float u3 = eRnd::draw();
    const float u4 = eRnd::draw();
    smallCircles[g].update(t, dt,
                           ePoint3(splashPoint.x + 1.5f * (128.0f * u4 - 64.0f),
                                   splashPoint.y + 1.5f * (128.0f * u3 - 64.0f), splashPoint.z),
                           isSplashing);
    bigCircles[g].update(t, dt, splashPoint, isBig);

    // The timers run down after the sets were updated, so the update in which one expires may
    // still drop a ring.
    splashTimer -= dt;
    if (splashTimer < 0.0f)
        isSplashing = false;
    bigTimer -= dt;
    if (bigTimer < 0.0f)
        isBig = false;

    pivotTimer += dt;
    // Hides the splash model once: 200 lies past the upper limit of 100, so this does not run
    // again until splash zeroes the timer.
    if (pivotTimer > kPivotShown && pivotTimer < 100.0f) {
        if (splashPivot[g])
            splashPivot[g]->flags &= ~kShownFlags;
        pivotTimer = 200.0f;
    }

    // The group is held while any of its rings lives, so a gadget that is on and has a bone keeps
    // it by dropping new ones.
    if (main.livingCount() == 0 && smallCircles[g].livingCount() == 0 && bigCircles[g].livingCount() == 0) {
        wcGroups[g]->flags &= ~NODE_ENABLED;
        freeGroups.add(g);
        groupIndex = -1;
        // More entries than groups would mean that an index was given back twice.
        if (freeGroups.count > kGroups)
            error("Water splash free groups number exceed !!");
    } else {
        wcGroups[g]->flags |= NODE_ENABLED;
    }
}

// particleFlags are the bits cleared on the splash transform: the first fill clears both shown
// flags, a gadget's own restart only NODE_ENABLED.
void eWaterCircles::hideGroup(int g, unsigned particleFlags)
{
    if (wcGroups[g])
        wcGroups[g]->flags &= ~kShownFlags;
    if (splashPivot[g]) {
        splashPivot[g]->pause();
        if (splashParticle[g])
            splashParticle[g]->flags &= ~particleFlags;
    }
    circles[g].restart();
    smallCircles[g].restart();
    bigCircles[g].restart();
}

void eWaterCircles::restart()
{
    // The first restart after the build treats the whole pool; later ones touch only the group
    // their own gadget holds.
    if (firstRestart) {
        firstRestart = false;
        fillPool();
        // Filled once, in index order: the first splash takes group 4.
        freeGroups.count = 0;
        for (int i = 0; i < kGroups; ++i) {
            hideGroup(i, kShownFlags);
            freeGroups.add(i);
        }
    }
    if (groupIndex >= 0 && groupIndex < kGroups) {
        const int g = groupIndex;
        hideGroup(g, NODE_ENABLED);
        // The block above may just have listed every index, so the held one is added only if it is
        // not there yet.
        if (freeGroups.find(g) < 0)
            freeGroups.add(g);
    }
    groupIndex = -1;
    isOn = false;
}

// Empties the static slots, which is how gadgets still running notice: splash and update find them
// null and give up their group index.
void eWaterCircles::takePoolDown()
{
    for (int i = 0; i < kGroups; ++i) {
        circles[i].clear();
        smallCircles[i].clear();
        bigCircles[i].clear();
        wcGroups[i] = nullptr;
        splashParticle[i] = nullptr;
        if (eRef<ePivot> pivot = splashPivot[i]) {
            splashPivot[i] = nullptr;
            eNode* found = pivot->getChild(eString(WATER_SPLASH_NAME));
            if (!found)
                continue;
            // This has to stay the only local reference to the model, because the count is
            // compared with 1 below; another one would keep the bones from being released.
            eRef<eNode> model(found);
            pivot->detachChild(model);
            // The last holder lets go of the skinned meshes' bones first.
            if (model->getRefCount() == 1)
                ePhyTriMesh::unrefPhysiqueBones(model);
            model = nullptr;
            pivot->detach();
        }
    }
    freeGroups.create(0, 0);
    firstRestart = false;
    // Neither may outlive the scene or the sample cache it came from.
    sample = nullptr;
    soundEmiter = nullptr;
}

void eWaterCircles::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
    if (!poolNode)
        return;
    begun = false;
    // The local reference keeps the pool alive until it is detached at the end, after poolNode has
    // let go.
    eRef<eGroup> pool = poolNode;
    poolNode = nullptr;
    // An earlier gadget's end took the pool down already.
    if (!pool->getParent())
        return;
    eGroup* model = nullptr;
    // Looks for a pivot that has lost its model before takePoolDown runs, so the error is raised
    // while the pool is still whole.
    for (int i = 0; i < kGroups && !model; ++i)
        if (splashPivot[i] && !splashPivot[i]->getChild(eString(WATER_SPLASH_NAME)))
            model = splashPivot[i];
    if (model)
        error("%s not found.", WATER_SPLASH_NAME);
    takePoolDown();
    pool->detach();
}

int eWaterCircles::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("on", nullptr);
            e->enumMsg("off", nullptr);
            e->enumMsg("splash", nullptr);
            e->enumMsg("splashAtBone", &eTransform::_TypeInfo);
            e->enumAutoSProp3("boneName", BONE_NAME, "Undefined bone i eWaterCircles habdler");
            e->enumAutoIProp3("numCircles", NUM_CIRCLES, 32);
            e->enumAutoFProp3("zOffset", Z_OFFSET, 0.0f);
            e->enumAutoBProp3("playSound", PLAY_SOUND, false);
            e->enumAutoBProp3("splashAtBoneOnly", SPLASH_AT_BONE_ONLY, false);
        }
        return eObject::handler(self, msg);
    }
    auto* w = dynamic_cast<eWaterCircles*>(self);
    if (!w)
        return eObject::handler(self, msg);
    if (msg->name == "on") {
        w->isOn = true;
        return 1;
    }
    if (msg->name == "off") {
        w->isOn = false;
        return 1;
    }
    if (msg->name == "splash") {
        // The result is not used: a splash dropped for want of a free group still counts as a
        // handled message.
        w->splash(nullptr);
        return 1;
    }
    if (msg->name == "splashAtBone") {
        // Without a transform there is no point to splash at.
        if (eTransform* at = refParam<eTransform>(msg))
            w->splash(at);
        return 1;
    }
    return eObject::handler(self, msg);
}
