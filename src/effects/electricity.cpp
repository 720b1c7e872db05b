/*
 * Draws a flickering arc as four crossed ribbons and wraps it in a gadget that scripts control.
 * The gadget's begin creates the mesh and the modifier, and setUp joins them through one geometry
 * set: texture coordinates and colours are written once, positions are rewritten by evalState from
 * the scene clock. The gadget's update only times the on and off phases and raises events.
 * Showing, hiding and sound are left to enableElectricity and disableElectricity, which arrive as
 * messages through handler and need the mesh and emitter made in begin.
 */
#include "effects/electricity.h"

#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "core/Matrix.h"
#include "core/messages.h"
#include "core/random.h"
#include "render/Bitmap.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

E_REGISTER_CLASS(eElectricityModyfier, 0x301022, eModifier, &eObject::handler)
E_REGISTER_CLASS(eElectricity, 0x3b3e6942, Gadget, &eElectricity::handler)

float eElectricityModyfier::perlinNoiseLookUp[kNoiseSize];

// ---- the strip modifier

float eElectricityModyfier::integerNoise(int32_t k)
{
    // The products wrap in 32 bits; unsigned arithmetic keeps that defined.
    const uint32_t x = uint32_t(k);
    const uint32_t m = (x << 13) ^ x;
    // The mask leaves 31 bits, so h / 2^30 lies in [0, 2) and the result cannot leave (-1, 1]. For
    // k = 0 the hash is 1376312589, which gives about -0.28.
    const uint32_t h = (m * (m * m * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return float(1.0 - double(h) / 1073741824.0);
}

namespace {

float smoothedNoise(int32_t k)
{
    // The weights 1/2, 1/4 and 1/4 add up to 1, so the blend with both neighbours stays within the
    // range of integerNoise.
    return eElectricityModyfier::integerNoise(k) / 2.0f + eElectricityModyfier::integerNoise(k - 1) / 4.0f +
           eElectricityModyfier::integerNoise(k + 1) / 4.0f;
}

float sampledNoise(float x)
{
    // The cast truncates toward zero, so x is expected to be zero or more. The table passes whole
    // numbers, for which r is 0 and the result is just smoothedNoise(k).
    const int32_t k = int32_t(x);
    const float r = x - float(k);
    return smoothedNoise(k) * (1.0f - r) + smoothedNoise(k + 1) * r;
}

// trunc(x) modulo the table size, for any clock value.
int tableIndex(float x)
{
    // Infinity and NaN have no integer value to convert to, so they read entry 0.
    if (!std::isfinite(x))
        return 0;
    // The reduction is done in double before the conversion to int, so a clock beyond the int
    // range still gives a valid index. A negative remainder is moved up by one table length: -3.7
    // truncates to -3 and becomes 253.
    const double whole = std::fmod(std::trunc(double(x)), double(eElectricityModyfier::kNoiseSize));
    const int i = int(whole);
    return i < 0 ? i + eElectricityModyfier::kNoiseSize : i;
}

int clampSegments(int n)
{
    // A negative count becomes 0, an empty set that evalAt skips. The upper limit gives 8 * 8191 =
    // 65528 vertices in the whole set.
    return std::clamp(n, 0, eElectricityModyfier::kMaxSegments);
}

} // namespace

// Sums six octaves, each with twice the frequency and 0.6 times the amplitude of the one before.
// The amplitudes add up to about 2.38, which bounds the magnitude of an entry and so the bend in
// evalAt.
void eElectricityModyfier::fillNoiseTable()
{
    for (int i = 0; i < kNoiseSize; ++i) {
        float sum = 0.0f;
        float amplitude = 1.0f;
        float frequency = 1.0f;
        for (int o = 0; o < 6; ++o) {
            sum += sampledNoise(float(i) * frequency) * amplitude;
            amplitude *= 0.6f;
            frequency *= 2.0f;
        }
        perlinNoiseLookUp[i] = sum;
    }
}

eRef<eGeoSet> eElectricityModyfier::createGeoSet(int n)
{
    n = clampSegments(n);
    eRef<eGeoSet> set(new eGeoSet);
    set->vertexCount = 8 * n;
    set->numTexCoordArrays = 1;
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    set->stripLengths = new eGeoArray<unsigned short>(4);
    // Strip s begins at vertex 2n * s. setUp and evalAt compute their vertex numbers from this
    // layout, so all three must change together.
    for (int s = 0; s < 4; ++s)
        set->stripLengths->data[s] = static_cast<unsigned short>(2 * n);
    set->endEdit();
    return set;
}

void eElectricityModyfier::setUp(eTriMesh* mesh, int n, float r, float w, const ePoint4& a, const ePoint4& b)
{
    // Clamped here as well as in createGeoSet, so that the loops below and numSegments agree with
    // the size of the arrays.
    n = clampSegments(n);
    eRef<eGeoSet> set = createGeoSet(n);
    if (mesh)
        mesh->setGeoSet(set);
    set->setModifier(this);
    numSegments = n;
    radius = r;
    width = w;
    start = a;
    end = b;
    // A random phase keeps arcs that share the clock and the noise table from flickering in step.
    phase = 1000.0f * eRnd::draw();

    for (int s = 0; s < 4; ++s)
        for (int j = 0; j < 2 * n; ++j) {
            const int v = s * 2 * n + j;
            // The first coordinate runs along the strip over almost eight texture widths, the
            // second alternates between the two edges. With n = 8, vertex j = 3 gets 7.92 * 3 / 16
            // = 1.485 and 0.99.
            set->texCoords[0]->data[v] = ePoint2(0.99f * 8.0f * float(j) / float(2 * n), 0.99f * float(j % 2));
            set->colors->data[v] = eRGBAColor{153, 153, 153, 255};
        }
    fillNoiseTable();
}

void eElectricityModyfier::evalState(eGeoSet* set)
{
    // Without a current scene the clock counts as 0, and the arc holds the shape its phase gives.
    const eScene* scene = eScene::current();
    evalAt(set, scene ? scene->clock : 0.0f);
}

// Writes one vertex pair per segment into each strip. Strips 0 and 1 share the centre C1 and are
// widened along y and x; strips 2 and 3 do the same around C2, one step further on and at 0.8 of
// the width. Each bent segment hands its displacement to the next through prev, so the segments
// must be computed in order.
void eElectricityModyfier::evalAt(eGeoSet* set, float clock)
{
    const int n = numSegments;
    if (!set || n <= 0)
        return;
    e3fXArray* positions = set->positions[set->currentBuffer];
    // A set that is not this modifier's own layout is left alone.
    if (!positions || set->vertexCount < 8 * n || positions->count < 8 * n)
        return;
    ePoint3* out = positions->data;
    const int stripSize = 2 * n;

    // Dividing by n + 1 keeps both centres inside the line: with n = 8 the step is 1/9, C1 starts
    // from 0 to 7/9 of the way and C2 from 1/9 to 8/9.
    const float step = 1.0f / float(n + 1);
    const float tp = clock + phase;
    // Stands in for the displacement of an earlier segment, which the first bent one does not
    // have.
    float prev = 2.0f * perlinNoiseLookUp[tableIndex(tp)] / float(n);
    const ePoint3 s(start.x, start.y, start.z);
    const ePoint3 e(end.x, end.y, end.z);

    for (int i = 0; i < n; ++i) {
        const float t = float(i) * step;
        const ePoint3 P = s * (1.0f - t) + e * t;
        ePoint3 C1 = P;
        ePoint3 C2 = s * (1.0f - t - step) + e * (t + step);
        float w = width;
        // The first and last segments stay on the straight line and are narrowed, so the arc is
        // pinned and tapered at its ends. They leave prev untouched.
        if (i == 0 || i == n - 1) {
            w = 0.3f * width;
        } else {
            const float theta = 3.14f * (t + step);
            // The two factors are reciprocal, so the detour through an integer only rounds the
            // angle to whole units. The sine makes the bend widest in the middle of the arc and
            // small toward both ends.
            const int units = int(theta * 10430.378f);
            const float a = radius * std::sin(float(units) * 9.58738e-05f);
            // Neighbouring segments read the table 32 entries apart, which separates their motion.
            // The index wraps at 256, so segments eight apart read the same entry and differ by
            // the sine factor.
            const float v = a * perlinNoiseLookUp[tableIndex(tp + 32.0f * float(i + 1))];
            C1 = ePoint3(P.x + 0.5f * v, P.y + prev, P.z);
            C2 = ePoint3(P.x - 0.5f * prev, P.y - 0.6f * v, P.z);
            prev = v;
        }
        const float w2 = 0.8f * w;
        const int k = 2 * i;
        out[k] = C1 + ePoint3(0, w, 0);
        out[k + 1] = C1 - ePoint3(0, w, 0);
        out[stripSize + k] = C1 + ePoint3(w, 0, 0);
        out[stripSize + k + 1] = C1 - ePoint3(w, 0, 0);
        out[2 * stripSize + k] = C2 + ePoint3(0, w2, 0);
        out[2 * stripSize + k + 1] = C2 - ePoint3(0, w2, 0);
        out[3 * stripSize + k] = C2 + ePoint3(w2, 0, 0);
        out[3 * stripSize + k + 1] = C2 - ePoint3(w2, 0, 0);
    }
}

// ---- the gadget

namespace {

// Ties each property number to the field that holds it. The same numbers appear in the "enum"
// branch of handler with their names and defaults, so a new property needs an entry in both
// places.
GadgetMembers electricityMembers(&eElectricity::_TypeInfo,
                                 {gadgetMember<&eElectricity::alwaysActive>(eElectricity::ALWAYS_ACTIVE),
                                  gadgetMember<&eElectricity::emitSound>(eElectricity::EMIT_SOUND),
                                  gadgetMember<&eElectricity::numSegments>(eElectricity::NUM_SEGMENTS),
                                  gadgetMember<&eElectricity::minX>(eElectricity::MIN_X),
                                  gadgetMember<&eElectricity::minY>(eElectricity::MIN_Y),
                                  gadgetMember<&eElectricity::minZ>(eElectricity::MIN_Z),
                                  gadgetMember<&eElectricity::maxX>(eElectricity::MAX_X),
                                  gadgetMember<&eElectricity::maxY>(eElectricity::MAX_Y),
                                  gadgetMember<&eElectricity::maxZ>(eElectricity::MAX_Z),
                                  gadgetMember<&eElectricity::preDelay>(eElectricity::PRE_DELAY),
                                  gadgetMember<&eElectricity::blendMode>(eElectricity::BLEND_MODE),
                                  gadgetMember<&eElectricity::textureName>(eElectricity::TEXTURE_NAME),
                                  gadgetMember<&eElectricity::activeTime>(eElectricity::ACTIVE_TIME),
                                  gadgetMember<&eElectricity::notActiveTime>(eElectricity::NOT_ACTIVE_TIME),
                                  gadgetMember<&eElectricity::radius>(eElectricity::RADIUS),
                                  gadgetMember<&eElectricity::width>(eElectricity::WIDTH)});

eRef<eRefCounter> loadArcBitmap(const char* name)
{
    // Returned as a plain eRefCounter, the type the factory hands back; begin casts it to eBitmap
    // again.
    return eRef<eRefCounter>(eBitmap::load(name));
}

} // namespace

eElectricity::eElectricity() = default;
eElectricity::~eElectricity() = default;

void eElectricity::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    modifier = new eElectricityModyfier;
    mesh = new eTriMesh;
    mesh->setNoCollisionFlags(0xFF);

    minPoint = ePoint3(minX, minY, minZ);
    maxPoint = ePoint3(maxX, maxY, maxZ);
    // Scripts may give the corners in either order on each axis. Corners (10, 0, 0) and (0, 5, 0)
    // become (0, 0, 0) and (10, 5, 0). A NaN compares false and is left in place for the check
    // further down.
    for (float ePoint3::*c : {&ePoint3::x, &ePoint3::y, &ePoint3::z})
        if (minPoint.*c > maxPoint.*c)
            std::swap(minPoint.*c, maxPoint.*c);

    modifier->setUp(mesh, numSegments, radius, width, ePoint4(minPoint.x, minPoint.y, minPoint.z, 1.0f),
                    ePoint4(maxPoint.x, maxPoint.y, maxPoint.z, 1.0f));

    // The bitmap loader refuses an empty name with a message that names no
    // script: say which gadget lacks its texture.
    if (textureName.isEmpty())
        error("Electricity: \"textureName\" must name a texture.");
    eRef<eRefCounter> loaded = theFactory.get(textureName, &loadArcBitmap);
    eRef<eMaterial> material(new eMaterial(static_cast<eBitmap*>(static_cast<eRefCounter*>(loaded))));
    // Any value other than the two tested falls back to opaque.
    const int mode = blendMode == MATERIAL_BLEND      ? eMaterial::TM_BLEND
                     : blendMode == MATERIAL_ADDITIVE ? eMaterial::TM_ADDITIVE
                                                      : eMaterial::TM_OPAQUE;
    // The mode is stored one bit up in the flags; clearing TM_MASK first removes the old mode and
    // keeps the other bits.
    material->flags = static_cast<uint8_t>((material->flags & ~eMaterial::TM_MASK) | (mode << 1));
    material->flags |= eMaterial::TWO_SIDED;

    if (actor)
        actor->attachChild(mesh, -1);
    mesh->setMaterial(material);
    mesh->flags |= NODE_BOX_STATIC;
    mesh->setSphBoundStatic(true);

    // The corners are already ordered by the swap above, so what remains to catch is NaN, which
    // the sum carries over from any of the six values.
    if (minPoint.x > maxPoint.x || minPoint.y > maxPoint.y || minPoint.z > maxPoint.z ||
        std::isnan(minPoint.x + minPoint.y + minPoint.z + maxPoint.x + maxPoint.y + maxPoint.z))
        error("Electricity: min > max !");

    // The padding is larger in x and y, the axes along which evalAt bends and widens the ribbons.
    // Along z it leaves them on the line.
    const float e = width + radius;
    const eBox3 box(ePoint3(minPoint.x - e, minPoint.y - e, minPoint.z - width),
                    ePoint3(maxPoint.x + e, maxPoint.y + e, maxPoint.z + width));
    mesh->setBoxBound(box);
    // A negative width or radius can turn the box inside out; the mesh then gets a sphere of
    // radius -1 instead of one computed from it.
    if (box.min.x <= box.max.x) {
        const ePoint3 centre = (box.min + box.max) * 0.5f;
        const ePoint3 d = box.max - centre;
        mesh->setSphBound(eSphere(centre, std::sqrt(d * d)));
    } else {
        mesh->setSphBound(eSphere(ePoint3(0, 0, 0), -1.0f));
    }
    mesh->setALBox(nullptr);
    mesh->setName(eString("Electricity"));

    const ePoint3 span = maxPoint - minPoint;
    const float L = std::sqrt(span * span);
    if (actor) {
        // The cube is centred on the actor's origin, whatever the position of the arc. Corners (0,
        // 0, 0) and (30, 40, 0) give L = 50 and a cube from -25 to 25 on each axis.
        const eBox3 cube(ePoint3(-L / 2, -L / 2, -L / 2), ePoint3(L / 2, L / 2, L / 2));
        eBox3 world;
        actor->getWorldSRP().toMatrix4().xform43(world, cube);
        new eALBox(actor, world);
    }

    // The cycle starts in its active phase without raising an event, so the first one after begin
    // is "isNotActive".
    activePhase = true;
    createSmpl(eString(kSampleName), false, false);

    if (emitSound) {
        eRef<eSndEmiterOmni> omni(new eSndEmiterOmni(L, std::max(2.0f * L, 2000.0f)));
        omni->setName(eString("electr sound emiter"));
        if (actor)
            actor->attachChild(omni, -1);
        emitter = static_cast<eSndEmiterOmni*>(omni);
        sound = nullptr;
    }

    if (actor)
        if (eNode* cylinder = actor->findNode(&eCylNode::_TypeInfo))
            cylinder->setNoCollisionFlags(cylinder->noCollisionFlags | 0x10);
}

void eElectricity::enter(State*)
{
    // A cycling arc is not shown here: it waits for enableElectricity.
    if (alwaysActive && mesh)
        mesh->flags |= NODE_VISIBLE;
}

void eElectricity::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

void eElectricity::update(eAnimate* anim)
{
    if (alwaysActive)
        return;
    const float dt = anim ? anim->lastStep : 0.0f;
    // The step that uses up the delay does not count toward the phase: with 5 left and a step of
    // 10, the timer first moves on the next update.
    if (delay > 0.0f) {
        delay -= dt;
        return;
    }
    timer += dt;
    // A flip sets the timer to zero and drops the overshoot, so the second test cannot fire in the
    // same update unless notActiveTime is negative.
    if (activePhase && timer > activeTime) {
        activePhase = false;
        timer = 0.0f;
        raise("isNotActive");
    }
    if (!activePhase && timer > notActiveTime) {
        activePhase = true;
        timer = 0.0f;
        raise("isActive");
    }
}

void eElectricity::restart()
{
    // preDelay takes effect here; update counts this copy down and leaves the script's value
    // intact for the next restart.
    delay = preDelay;
    timer = 0.0f;
    // The scene restart has taken care of the sound itself.
    sound = nullptr;
}

void eElectricity::enableElectricity()
{
    if (mesh)
        mesh->flags |= NODE_VISIBLE;
    if (!emitSound)
        return;
    // Stops a hum that is still running, so repeated messages do not stack sounds.
    if (eSound* old = sound.get()) {
        old->stop();
        sound = nullptr;
    }
    // The reference is weak, so the emitter may be gone while the gadget lives on; the arc is then
    // shown silently.
    eSndEmiterOmni* on = emitter.get();
    if (!on)
        return;
    // A one-shot sample plays on without a handle: nothing to keep.
    eSound* s = on->play(createSmpl(eString(kSampleName), false, false), static_cast<eSoundCallback*>(nullptr));
    sound = s;
    if (s)
        s->setGlobalVolume(0.5f);
}

void eElectricity::disableElectricity()
{
    if (mesh)
        mesh->flags &= ~NODE_VISIBLE;
    if (!emitSound)
        return;
    if (eSound* s = sound.get()) {
        s->stop();
        s->remove();
        sound = nullptr;
    }
}

int eElectricity::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("alwaysActive", ALWAYS_ACTIVE, false);
            e->enumAutoBProp3("emitSound", EMIT_SOUND, false);
            e->enumAutoIProp3("numSegments", NUM_SEGMENTS, 8);
            e->enumAutoFProp3("minX", MIN_X, 0.0f);
            e->enumAutoFProp3("minY", MIN_Y, 0.0f);
            e->enumAutoFProp3("minZ", MIN_Z, 0.0f);
            e->enumAutoFProp3("maxX", MAX_X, 0.0f);
            e->enumAutoFProp3("maxY", MAX_Y, 0.0f);
            e->enumAutoFProp3("maxZ", MAX_Z, 0.0f);
            e->enumAutoFProp3("preDelay", PRE_DELAY, 0.0f);
            e->enumAutoIProp3("blendMode", BLEND_MODE, 2);
            e->enumIConst("MATERIAL_BLEND", MATERIAL_BLEND);
            e->enumIConst("MATERIAL_OPAQUE", MATERIAL_OPAQUE);
            e->enumIConst("MATERIAL_ADDITIVE", MATERIAL_ADDITIVE);
            e->enumAutoSProp3("textureName", TEXTURE_NAME, "");
            e->enumAutoFProp3("activeTime", ACTIVE_TIME, 90.0f);
            e->enumAutoFProp3("notActiveTime", NOT_ACTIVE_TIME, 30.0f);
            e->enumAutoFProp3("radius", RADIUS, 32.0f);
            e->enumAutoFProp3("width", WIDTH, 16.0f);
            e->enumEvent("isActive", nullptr);
            e->enumEvent("isNotActive", nullptr);
            e->enumMsg("enableElectricity", nullptr);
            e->enumMsg("disableElectricity", nullptr);
        }
        // The message goes on to the base handler, so that it can add its own entries.
        return eObject::handler(self, msg);
    }
    // For an object of another type the cast gives null and the message falls through to the base
    // handler. Handled messages return -1.
    auto* arc = dynamic_cast<eElectricity*>(self);
    if (arc && msg->name == "enableElectricity") {
        arc->enableElectricity();
        return -1;
    }
    if (arc && msg->name == "disableElectricity") {
        arc->disableElectricity();
        return -1;
    }
    return eObject::handler(self, msg);
}
