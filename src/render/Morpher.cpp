/*
 * Animates a geometry set by blending between stored shapes. On each evaluation evalState() asks
 * choose() for two target indices and a weight, then blend() writes the result to the set's
 * current positions and normals. choose() prefers the block controller and otherwise runs a blink
 * clock kept in the modifier, fed by the current scene and guarded by the draw context's frame
 * counter. Targets are held by counted reference and can be shared between modifiers, while the
 * clock belongs to each modifier.
 */
#include "render/Morpher.h"

#include <algorithm>
#include <cmath>

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/random.h"
#include "render/DrawContext.h"
#include "render/GeoSet.h"
#include "scene/Scene.h"

E_REGISTER_CLASS(eMorpherTarget, 0x3017, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eMorpherMod, 0x3018, eModifier, &eObject::handler)

// ---- targets

void eMorpherTarget::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    serialize3fXArray(normals, ar);
    serialize3fXArray(positions, ar);
}

namespace {

bool samePoints(const e3fXArray* a, const e3fXArray* b)
{
    // A missing array counts as an empty one, so null and zero points are equal.
    const int na = a ? a->count : 0, nb = b ? b->count : 0;
    if (na != nb)
        return false;
    for (int i = 0; i < na; ++i) {
        const ePoint3 &p = a->data[i], &q = b->data[i];
        if (std::fabs(p.x - q.x) > 1e-6f || std::fabs(p.y - q.y) > 1e-6f || std::fabs(p.z - q.z) > 1e-6f)
            return false;
    }
    return true;
}

} // namespace

bool eMorpherTarget::equals(eObject* other)
{
    // The type is checked before the cast, so an object of another class is merely unequal.
    if (!other || !other->instanceOf(&eMorpherTarget::_TypeInfo))
        return false;
    auto* t = static_cast<eMorpherTarget*>(other);
    return samePoints(normals, t->normals) && samePoints(positions, t->positions);
}

// ---- life

eMorpherMod::eMorpherMod(eMorpherMod& source, eCloner& cloner) : eModifier(source, cloner)
{
    for (eMorpherTarget* t : source.targets)
        addTarget(t);
}

eMorpherMod::~eMorpherMod()
{
    blockCtrl = nullptr;
    targets.create(0, 0);
}

eObject* eMorpherMod::clone(eCloner& cloner)
{
    return new eMorpherMod(*this, cloner);
}

// ---- record

void eMorpherMod::serialize(eArchive& ar)
{
    eModifier::serialize(ar);
    serializeRefArray(ar, targets);
    // The archive works on a plain pointer; the counted reference is assigned only after loading,
    // so saving leaves it untouched.
    eMultiBlockIndexCtrl* ctrl = blockCtrl;
    ar.serializePtr(ctrl);
    if (!ar.isLoading())
        return;
    blockCtrl = ctrl;
    // Forgets the frame and clock seen before loading, so that the next evaluation is not mistaken
    // for a repeat of one already counted.
    lastFrameStamp = -1;
    lastSceneTime = -1.0f;
}

// ---- evaluation

bool eMorpherMod::choose(int& a, int& b, float& t)
{
    // While the controller answers, the blink clock is held at zero, so a full delay passes before
    // the first blink after it stops answering.
    if (blockCtrl && blockCtrl->update(a, b, t)) {
        blinkTime = 0.0f;
        return true;
    }
    eScene* scene = eScene::current();
    if (!scene)
        return false;
    const float clock = scene->clock;
    const bool moved = clock != lastSceneTime;
    if (moved)
        lastSceneTime = clock;
    // Without a draw context every evaluation counts as a frame of its own.
    const eDrawContext* dc = eDrawContext::_Current;
    const bool newFrame = !dc || dc->frameCounter != lastFrameStamp;
    // Both are required: several evaluations in one drawn frame must not speed up the blink, and a
    // paused scene must not advance it.
    if (newFrame && moved) {
        if (dc)
            lastFrameStamp = dc->frameCounter;
        blinkTime += scene->lastStep;
    }
    a = 0;
    b = 1;
    // With a delay of 60, a blink time of 61 gives e = 1 and t of about 0.59; 62.5 gives e = 2.5
    // and t = 1, fully target 1; 65 is back at rest.
    const float e = blinkTime - blinkDelay;
    if (e < 0.0f) {
        t = 0.0f;
    } else if (e > 5.0f) {
        // The blink is over: a new delay is drawn and the clock restarts, so blinks do not come at
        // a regular beat.
        blinkDelay = 30.0f + 30.0f * eRnd::draw();
        blinkTime = 0.0f;
        t = 0.0f;
    } else {
        // The clamp matters at e = 5, where rounding can leave the sine slightly below zero.
        t = std::min(1.0f, std::max(0.0f, std::sin(3.14159265f * e / 5.0f)));
    }
    return true;
}

namespace {

// dst = a blended towards b by t; at the rest positions a block copy. Only
// the points that every array holds.
void blend(e3fXArray* dst, const e3fXArray* a, const e3fXArray* b, float t)
{
    if (!dst || !a || !b)
        return;
    if (t == 0.0f || t == 1.0f) {
        const e3fXArray* src = t == 0.0f ? a : b;
        std::copy_n(src->data, std::min(src->count, dst->count), dst->data);
        return;
    }
    const int n = std::min({dst->count, a->count, b->count});
    for (int i = 0; i < n; ++i) {
        const ePoint3 &p = a->data[i], &q = b->data[i];
        dst->data[i] = ePoint3(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z));
    }
}

} // namespace

void eMorpherMod::evalState(eGeoSet* set)
{
    int a = 0, b = 0;
    float t = 0.0f;
    // choose() runs before the set is tested, so the blink clock advances even when there is
    // nothing to write to.
    if (!choose(a, b, t) || !set)
        return;
    // A target that does not exist is stood in for by the other one.
    const int n = targets.count;
    // With a single target the blink asks for 0 and 1; 1 is missing, so both ends are target 0 and
    // the shape stays still.
    const bool haveA = a >= 0 && a < n, haveB = b >= 0 && b < n;
    if (!haveA && !haveB)
        return;
    const eMorpherTarget* ta = targets.data[haveA ? a : b];
    const eMorpherTarget* tb = targets.data[haveB ? b : a];
    if (!ta || !tb)
        return;
    blend(set->positions[set->currentBuffer], ta->positions, tb->positions, t);
    blend(set->normals[set->currentBuffer], ta->normals, tb->normals, t);
}

void eMorpherMod::deindex(const eGeoArray<unsigned short>* indices)
{
    // In place: the clones sharing the targets see the change.
    for (eMorpherTarget* t : targets) {
        if (!t)
            continue;
        // Normals and positions go through the same index list, which keeps each normal with its
        // point.
        deindexInPlace<ePoint3>(t->normals, indices);
        deindexInPlace<ePoint3>(t->positions, indices);
    }
}
