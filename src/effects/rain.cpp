/*
 * Scatters impacts on the ground around the player and drives the rain sound, on top of the
 * falling quads inherited from the snow system. The first begin that finds the scene's ambient
 * emitter fills two pools; until then update does no more than the snow's own step. Later updates
 * move the collision box, probe one random point of it for ground, let spawn take a drop and a
 * splash from the free lists, then age both pools. A member is known by its index, which moves
 * between a free and an active list while its node is reused.
 */
#include "effects/rain.h"

#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/Quat.h"
#include "core/random.h"
#include "effects/emiter.h"
#include "game/hero/checkers.h"
#include "render/Bitmap.h"
#include "render/Environment.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <cmath>

E_REGISTER_CLASS(eRain, 0x323a7f8, eSnow, &eSnow::handler)
E_REGISTER_CLASS(eRainSoundCallback, 0x9923456, eSoundCallback, &eObject::handler)

namespace {

const char* const kRainSound = "ambients//rain.wav";
const char* const kDropArchive = "rainDrop.ar";
const char* const kSplashArchive = "particle/deszcz_krople.ar";

// Rewrites the whole local SRP with only the scale changed. The bound is marked dirty because it
// depends on the scale; scale 0 is how a pool member is hidden.
void setScale(eTransform* t, float scale)
{
    eSRP local = t->getLocalSRP();
    local.scale = scale;
    t->setLocalSRP(local);
    t->dirtySphBound();
}

// Radians to 16-bit angle units, truncated toward zero, modulo a turn.
int angleUnits(float radians)
{
    // A quarter turn of 1.5708 gives 16384. A negative quarter turn gives -16384, which the mask
    // turns into 49152, the same angle counted the other way round.
    const int units = static_cast<int>(radians * 65536.0f / 6.2831855f);
    return static_cast<int>(static_cast<unsigned>(units) & 0xFFFFu);
}

// Copies a pool member from its template, hidden at the origin, ready to draw.
eTransform* hiddenCopy(eTransform* pattern)
{
    eCloner cloner(eCloner::ShareData);
    eTransform* copy = cloner.clone<eTransform>(pattern);
    eSRP local = copy->getLocalSRP();
    local.position = ePoint3(0.0f, 0.0f, 0.0f);
    copy->setLocalSRP(local);
    copy->dirtySphBound();
    setScale(copy, 0.0f);
    compileScene(copy);
    return copy;
}

// Swap-with-last removal from a list of pool indices; the moved entry is
// examined next, so two expiring in one step both go back.
template <class Expire, class Live>
void age(eArray<int>& active, eArray<int>& free, eArray<float>& ages, float step, float life, Expire expire,
         Live live)
{
    // Each active entry ages once per call. With {4, 7, 9} and entry 0 expired, 9 moves into its
    // place and the list becomes {9, 7}; i stays at 0 because 9 has not been aged yet.
    for (int i = 0; i < active.count;) {
        const int k = active[i];
        ages[k] += step;
        if (ages[k] > life) {
            free.add(k);
            const int last = active.count - 1;
            if (i != last)
                active[i] = active[last];
            active.pop();
            expire(k);
        } else {
            live(k, i);
            ++i;
        }
    }
}

// The first triangle mesh of a loaded tree, the root included; null when
// there is none or the object is no node.
eNode* firstTriMesh(eRefCounter* object)
{
    if (!object || !object->instanceOf(&eNode::_TypeInfo))
        return nullptr;
    if (object->instanceOf(&eTriMesh::_TypeInfo))
        return static_cast<eNode*>(object);
    if (object->instanceOf(&eGroup::_TypeInfo))
        return static_cast<eGroup*>(object)->findNode(&eTriMesh::_TypeInfo);
    return nullptr;
}

} // namespace

bool eRainSoundCallback::update(eSound* sound, eAnimate*, float, float time)
{
    if (volume == targetVolume)
        return true;
    // Closes a tenth of the gap per call: from 0 towards 1 the volume runs 0.1, 0.19, 0.271. The
    // easing goes on even while there is no sound to set.
    volume = 0.9f * volume + 0.1f * targetVolume;
    // The factor swings between 0.59 and 0.99, and one swing takes 180 units of time, since the
    // sine's argument is twice the time taken as degrees.
    if (sound)
        sound->setGlobalVolume(volume * (0.79f + 0.2f * std::sin(2.0f * time * 0.017453292f)));
    return true;
}

eRain::eRain()
{
    groupSize = 200;
    fallPeriod = 60.0f;
    fallAcceleration = 0.00072f;
    volumeSize = 1300.0f;
    layerOffset = 0.1f;
}

eRain::~eRain() = default;

void eRain::ofsFunction(ePoint3& out, float, int)
{
    out = ePoint3(16.0f, 8.0f, 0.0f);
}

void eRain::create(bool b)
{
    // The base call has to come first, as the loop overwrites colours, rotations and positions for
    // the activeCount it leaves behind. With 200 quads the sizes run from 12 for quad 0 through 13
    // for quad 100 to 13.99 for quad 199.
    eSnow::create(b);
    const int n = activeCount;
    for (int i = 0; i < n; ++i) {
        const float c = 0.8f + 0.2f * eRnd::draw();
        colors[i] = ePoint4(c, c, c, 1.0f);
        rotations[i] = ePoint4(0.0f, 0.0f, std::sin(0.0f), std::cos(0.0f));
        positions[i] = ePoint4(1.0f, 1.0f, 1.0f, 12.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n));
    }
}

void eRain::setUpMaterial()
{
    setWeatherMaterial(this, tgaLoad("misc/rainDrop.tga"), eMaterial::TM_BLEND);
}

void eRain::buildDropPool()
{
    eRef<eRefCounter> loaded = theFactory.clone(kDropArchive, &loadObjectProxy);
    if (!firstTriMesh(loaded))
        errorf("%s: no triangle mesh for the rain drops", kDropArchive);
    eRef<eNode> copy;
    {
        eCloner cloner(eCloner::ShareData);
        // The mesh is cut out of a clone, so the tree the factory returned stays whole.
        copy = cloner.clone<eNode>(static_cast<eNode*>(static_cast<eRefCounter*>(loaded)));
    }
    eNode* found = firstTriMesh(copy);
    if (!found)
        errorf("%s: no triangle mesh for the rain drops", kDropArchive);
    eRef<eNode> mesh(found);
    if (eGroup* holder = mesh->getParent())
        holder->detachChild(mesh);

    eRef<eTransform> pattern(new eTransform(eString("rainDrop"), nullptr));
    pattern->flags &= ~NODE_UPDATABLE;
    mesh->setALBox(nullptr);
    pattern->attachChild(mesh, -1);

    // Index i names one member in both drops and dropAges, and it sits in either freeDrops or
    // activeDrops, never in both. Indices 0 to 59 are copies and 60 is the template.
    for (int i = 0; i < kDropCount - 1; ++i) {
        drops.add(eRef<eTransform>(hiddenCopy(pattern)));
        freeDrops.add(i);
        dropAges.add(0.0f);
    }
    // The template itself is the last member, and the first one used.
    compileScene(pattern);
    drops.add(pattern);
    freeDrops.add(kDropCount - 1);
    dropAges.add(0.0f);
}

void eRain::buildSplashPool()
{
    eObject* loaded = eArchive::load(kSplashArchive, 84, 137, false);
    eRef<eRefCounter> held;
    // A counted object passes to held, which releases its reference at the end. An object of
    // another kind is deleted here, before the type check reports the error.
    if (loaded && loaded->instanceOf(&eRefCounter::_TypeInfo))
        held = static_cast<eRefCounter*>(loaded);
    else
        delete loaded;
    if (!held || !held->instanceOf(&eParticleEmiter::_TypeInfo))
        errorf("%s: the root is no particle emitter", kSplashArchive);
    eRef<eParticleEmiter> emitter;
    {
        eCloner cloner(eCloner::ShareData);
        emitter = cloner.clone<eParticleEmiter>(static_cast<eParticleEmiter*>(static_cast<eRefCounter*>(held)));
    }
    eRef<eTransform> pattern(new eTransform(eString("rainDropParticles"), nullptr));
    pattern->flags |= NODE_UPDATABLE;
    pattern->attachChild(emitter, -1);

    for (int i = 0; i < kSplashCount - 1; ++i) {
        splashes.add(eRef<eTransform>(hiddenCopy(pattern)));
        freeSplashes.add(i);
        splashAges.add(0.0f);
    }
    compileScene(pattern);
    splashes.add(pattern);
    freeSplashes.add(kSplashCount - 1);
    splashAges.add(0.0f);
}

void eRain::begin()
{
    eSnow::begin();
    eScene* scene = eScene::current();
    // A set ambientEmitter marks the pools as built, so a second begin stops here. When the scene
    // has no such emitter nothing is built and a later begin tries again.
    if (ambientEmitter || !scene)
        return;
    eNode* ambient = getSceneGlobalAmbSoundEmiter(scene);
    if (!ambient || !ambient->instanceOf(&eSndEmiter::_TypeInfo))
        return;
    ambientEmitter = static_cast<eSndEmiter*>(ambient);

    // Level loading restarts the scene after this, which stops the sound
    // again; the first update starts it anew.
    soundCallback = new eRainSoundCallback;
    ambientEmitter->play(createSmpl(eString(kRainSound), false, false), soundCallback);

    buildDropPool();
    buildSplashPool();

    // Only its extent matters: every update centres it on the rain.
    const eBox3 box(ePoint3(-612.0f, -512.0f, -400.0f), ePoint3(512.0f, 512.0f, 150.0f));
    new eALBox(this, box);
    noCollisionFlags = 0x00FF;
    setBoxBound(box);

    // The group hangs under the scene and not under the rain, so spawn can write world-space
    // ground points into local positions.
    rainGroup = new eEnvironment(eString("Rain group"));
    scene->attachChild(rainGroup, -1);
}

void eRain::restart(eAnimate* anim)
{
    eSnow::restart(anim);
    soundStarted = false;
    flags |= NODE_UPDATABLE;
}

void eRain::spawn(const ePoint3& ground, const ePoint3& normal)
{
    const ePoint3 p = ground + ePoint3(0.0f, 0.0f, 10.0f);
    // A downward normal is turned up, then split into a lean about y and one about x. Flat ground
    // gives 0 for both angles; a normal of (0.7, 0, 0.7) gives an a1 of 8192, an eighth of a turn.
    const ePoint3 n = normal.z < 0.0f ? -normal : normal;
    const int a1 = angleUnits(std::atan2(n.x, n.z));
    const int a2 = angleUnits(std::atan2(n.y, std::fabs(n.z)));
    const eQuat q = eQuat(ePoint3(0.0f, 1.0f, 0.0f), -a1, true) * eQuat(ePoint3(1.0f, 0.0f, 0.0f), a2, true);

    if (freeDrops.count == 0 || !(visibility > 0.95f))
        return;
    const int k = freeDrops.pop();
    activeDrops.add(k);
    eTransform* drop = drops[k];
    eSRP local = drop->getLocalSRP();
    local.position = p;
    local.rotation = q;
    // This size does not last: ageDrops runs later in the same update and replaces it with one
    // taken from the age.
    local.scale = 1.0f;
    drop->setLocalSRP(local);
    drop->dirtySphBound();
    dropAges[k] = 0.0f;
    // Moved to the end of the group, even when it hangs there already.
    eRef<eTransform> hold(drop);
    if (eGroup* holder = drop->getParent())
        holder->detachChild(drop);
    rainGroup->attachChild(drop, -1);

    if (freeSplashes.count == 0)
        return;
    const int m = freeSplashes.pop();
    activeSplashes.add(m);
    eTransform* splash = splashes[m];
    local = splash->getLocalSRP();
    local.position = p;
    local.rotation = eQuat(0.0f, 0.0f, 0.0f, 1.0f);
    local.scale = 0.8f + 0.3f * eRnd::draw();
    splash->setLocalSRP(local);
    splash->dirtySphBound();
    eRef<eTransform> holdSplash(splash);
    if (eGroup* holder = splash->getParent())
        holder->detachChild(splash);
    rainGroup->attachChild(splash, -1);
    splashAges[m] = 0.0f;
    // Child 0 is the emitter buildSplashPool attached. A member taken from the pool again has to
    // play its effect from the start.
    if (splash->getNumChildren() > 0 && splash->getIthChild(0)->instanceOf(&eParticleEmiter::_TypeInfo))
        static_cast<eParticleEmiter*>(splash->getIthChild(0))->restartThenPlay();
}

void eRain::ageDrops(float step)
{
    age(
        activeDrops, freeDrops, dropAges, step, kDropLife, [this](int k) { setScale(drops[k], 0.0f); },
        [this](int k, int i) {
            eTransform* drop = drops[k];
            // The ring grows while it fades: at age 7.5 and list place 3 the scale is 0.25 + 0.5 +
            // 0.03 = 0.78, and the alpha is half the visibility. The last term keeps drops of
            // equal age apart in size.
            setScale(drop, 0.25f + dropAges[k] / 15.0f + 0.01f * static_cast<float>(i));
            drop->setAlpha(visibility * (1.0f - dropAges[k] / 15.0f));
        });
}

void eRain::ageSplashes(float step)
{
    age(activeSplashes, freeSplashes, splashAges, step, kSplashLife, [](int) {}, [](int, int) {});
}

void eRain::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eSnow::update(anim, dt, t, parentWorld, parentMoved);
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    eNode* hero = app ? app->getHero() : nullptr;
    // Without both there is no place for the rain; before begin, no pools.
    if (!observer || !hero || !hero->instanceOf(&eTransform::_TypeInfo) || !ambientEmitter || !alBox)
        return;

    if (!soundStarted) {
        ambientEmitter->play(createSmpl(eString(kRainSound), false, false), soundCallback);
        soundStarted = true;
    }

    const ePoint3 centre =
        (observer->getLocalSRP().position + static_cast<eTransform*>(hero)->getLocalSRP().position) * 0.5f;
    // The box moves first, since the probe point is drawn from the extent read back after it.
    alBox->setPos(centre);
    const ePoint3 lo = alBox->getMin();
    const ePoint3 hi = alBox->getMax();

    soundCallback->targetVolume = visibility;

    const float u1 = eRnd::draw();
    const float u2 = eRnd::draw();
    const float x = lo.x + (hi.x - lo.x) * u2;
    const float y = lo.y + (hi.y - lo.y) * u1;
    eVerticalTrace probe;
    probe.reset();
    probe.start = ePoint3(x, y, hi.z + 144.0f);
    probe.end = ePoint3(x, y, hi.z - 1024.0f);
    probe.groundThreshold = probe.ceilingThreshold = hi.z + 144.0f;
    probe.skipWater = probe.skipHurting = false;
    probe.iterateColliders(alBox);
    if (probe.groundType != -1)
        spawn(probe.groundPoint, probe.groundNormal);

    const float step = anim ? anim->lastStep : dt;
    ageDrops(step);
    ageSplashes(step);
}
