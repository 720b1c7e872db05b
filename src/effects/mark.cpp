/*
 * Lists the settings and commands of the two mark gadgets for scripts and rebuilds the fading
 * ribbon of the mark modifier. The gadgets and the ribbon share no state: the modifier works from
 * its own ring of samples and its own settings. An evaluation walks the ring from newest to
 * oldest, writes two vertices per sample into the set's current buffer and ages the samples by the
 * scene's last step. It then drops at most one spent sample and collapses the rest of the strip,
 * so the vertex count stays the same while the ribbon shrinks.
 */
#include "effects/mark.h"

#include "core/messages.h"
#include "render/GeoSet.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eMarks, 0x3b3e6951, Gadget, &eMarks::handler)

static GadgetMembers marksMembers(&eMarks::_TypeInfo,
                                  {gadgetMember<&eMarks::totalTime>(eMarks::TOTAL_TIME),
                                   gadgetMember<&eMarks::timeToStart>(eMarks::TIME_TO_START),
                                   gadgetMember<&eMarks::scaleOutFactor>(eMarks::SCALE_OUT_FACTOR),
                                   gadgetMember<&eMarks::innerAlpha>(eMarks::INNER_ALPHA),
                                   gadgetMember<&eMarks::outerAlpha>(eMarks::OUTER_ALPHA),
                                   gadgetMember<&eMarks::fadeOutFactor>(eMarks::FADE_OUT_FACTOR),
                                   gadgetMember<&eMarks::blendMode>(eMarks::BLEND_MODE),
                                   gadgetMember<&eMarks::useAlternatePos>(eMarks::USE_ALTERNATE_POS)});

// The bone, segment and texture settings are declared for the scripts that
// give them; nothing here reads them. The messages are accepted and change
// nothing.
int eMarks::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const char* p : {"bone1Name", "bone2Name", "numSegments", "textureName"})
                e->enumProperty(p, nullptr, true);
            // Each key has to be the one that marksMembers ties to the field of the same name. The
            // last argument equals the field's initial value in the class.
            e->enumAutoIProp3("blendMode", BLEND_MODE, 0);
            e->enumAutoFProp3("fadeOutFactor", FADE_OUT_FACTOR, 0.1f);
            e->enumAutoFProp3("innerAlpha", INNER_ALPHA, 1.0f);
            e->enumAutoFProp3("outerAlpha", OUTER_ALPHA, 1.0f);
            e->enumAutoFProp3("scaleOutFactor", SCALE_OUT_FACTOR, 0.0f);
            e->enumAutoFProp3("timeToStart", TIME_TO_START, 0.0f);
            e->enumAutoFProp3("totalTime", TOTAL_TIME, 0.0f);
            e->enumAutoBProp3("useAlternatePos", USE_ALTERNATE_POS, false);
            e->enumMsg("reset", nullptr);
            e->enumIConst("MATERIAL_BLEND", MATERIAL_BLEND);
            e->enumIConst("MATERIAL_OPAQUE", MATERIAL_OPAQUE);
            e->enumIConst("MATERIAL_ADDITIVE", MATERIAL_ADDITIVE);
            e->enumMsg("makeInvisible", nullptr);
            e->enumMsg("makeVisible", nullptr);
        }
        return eObject::handler(self, msg);
    }
    if (msg->name == "reset" || msg->name == "makeInvisible" || msg->name == "makeVisible")
        return 1;
    return eObject::handler(self, msg);
}

E_REGISTER_CLASS(eIceCubeMarks, 0x3b3e6952, eMarks, &eIceCubeMarks::handler)

static GadgetMembers iceCubeMarksMembers(&eIceCubeMarks::_TypeInfo,
                                         {gadgetMember<&eIceCubeMarks::samplingPeriod>(eIceCubeMarks::SAMPLING_PERIOD)});

int eIceCubeMarks::handler(eObject* self, eMsg* msg)
{
    // The extra property is listed first and the base handler adds the rest, so one enum covers
    // both classes. Its key is 9, one past the last key of eMarks, so the two sets cannot collide.
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoFProp3("samplingPeriod", SAMPLING_PERIOD, 10.0f);
    return eMarks::handler(self, msg);
}

// ---- the ribbon

E_REGISTER_CLASS(eMarkModifier, 0x301021, eModifier, &eObject::handler)

const MarkSample& eMarkModifier::sampleAt(int ringPosition) const
{
    // The remainder takes the sign of the dividend, hence the correction below: with 4 samples,
    // head -1 and position 0 give -1, then slot 3. An empty ring would divide by zero.
    const int n = int(samples.size());
    int slot = (head + ringPosition) % n;
    if (slot < 0)
        slot += n;
    return samples[size_t(slot)];
}

namespace {

unsigned char alphaByte(float a)
{
    // Lives above 1 or factors outside 0..1 would not fit the byte.
    const float v = std::floor(a);
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<unsigned char>(v);
}

ePoint3 xyz(const ePoint4& p)
{
    return ePoint3(p.x, p.y, p.z);
}

template <class A>
int usableCount(const eRef<A>& array)
{
    // A missing array counts as length 0, which brings room to 0 and keeps evalState from writing
    // through any of the pointers.
    return array ? array->count : 0;
}

} // namespace

void eMarkModifier::evalState(eGeoSet* set)
{
    if (!set)
        return;
    const eScene* scene = eScene::current();
    // Without a current scene the step is 0: the ribbon is still rebuilt, but no life runs down.
    const float dt = scene ? scene->lastStep : 0.0f;
    const int n = int(samples.size());

    // Writes stay inside the set whatever its size: the vertex count and
    // each array's own length bound them.
    e3fXArray* positions = set->positions[set->currentBuffer];
    eGeoArray<eRGBAColor>* colours = set->colors;
    eGeoArray<ePoint2>* uvs = set->texCoords[0];
    int room = set->vertexCount;
    room = std::min(room, usableCount(set->positions[set->currentBuffer]));
    room = std::min(room, usableCount(set->colors));
    room = std::min(room, usableCount(set->texCoords[0]));
    room = std::max(room, 0);
    // Only the newest samples that fit are drawn; all of them age.
    const int drawn = std::min(n, room / 2);

    ePoint3 last(0.0f, 0.0f, 0.0f);
    int k = 0;
    // An empty ring leaves k at 0 and last at the origin, so the whole strip collapses there. The
    // visible flag is only cleared here; nothing in this method sets it again when samples return.
    if (n <= 0) {
        if (eNode* hidden = node.get())
            hidden->flags &= ~NODE_VISIBLE;
    } else {
        for (int j = n - 1; j >= 0; --j) {
            const MarkSample& s = sampleAt(j);
            // Copied before the ageing below, which may hit this very slot, so position, width and
            // alpha all use one value.
            const float L = s.life;
            const int p = n - 1 - j;
            if (p < drawn) {
                k = 2 * p;
                const float twoN = float(2 * drawn);
                const ePoint3 base = xyz(s.base);
                const ePoint3 a = base + xyz(s.offsetA) * s.scale;
                // Only the second edge narrows with age: at widthFade 0.5 and life 0.5, w is 0.75,
                // while a life of 1 gives the full offset.
                const float w = 1.0f + widthFade * (L - 1.0f);
                const ePoint3 b = base + xyz(s.offsetB) * s.scale * w;
                positions->data[k] = a;
                positions->data[k + 1] = b;
                // The first coordinate runs along the strip and the second alternates between the
                // edges. With 4 samples drawn, vertex 2 gets (0.2475, 0) and vertex 3 gets
                // (0.37125, 0.99).
                uvs->data[k] = ePoint2(0.99f * float(k) / twoN, 0.99f * float(k % 2));
                uvs->data[k + 1] = ePoint2(0.99f * float(k + 1) / twoN, 0.99f * float((k + 1) % 2));
                colours->data[k] = eRGBAColor{255, 255, 255, alphaByte(255.0f * L * firstAlpha)};
                colours->data[k + 1] = eRGBAColor{255, 255, 255, alphaByte(255.0f * L * secondAlpha)};
                last = b;
            }
            // The slot aged here is slot j of the array, not necessarily the
            // sample just drawn: every slot ages once per evaluation.
            MarkSample& aged = samples[size_t(j)];
            aged.life -= decayRate * dt;
            // The negated test also catches a NaN. Clamping to exactly 0 is what lets the expiry
            // test below compare for equality.
            if (!(aged.life > 0.0f))
                aged.life = 0.0f;
        }
        // With 5 samples and room for 7 vertices, drawn is 3 and k becomes 6, so the tail loop
        // fills vertex 6.
        k = 2 * drawn;

        // At most one sample expires per evaluation: the oldest, once spent.
        int slot = head % n;
        if (slot < 0)
            slot += n;
        if (samples[size_t(slot)].life == 0.0f) {
            // Later slots move down by one, so an unchanged head already names the next oldest
            // sample. If the last slot goes, as with head 3 of 4, the modulo by the new count 3
            // wraps head to slot 0.
            samples.erase(samples.begin() + slot);
            if (head >= n)
                --head;
        }
    }

    // The unused end of the strip collapses onto the last point.
    for (int v = k; v < room; ++v) {
        // Triangles whose corners coincide have no area, so the tail draws nothing. Its texture
        // coordinates are left as they were.
        positions->data[v] = last;
        colours->data[v] = eRGBAColor{0, 0, 0, 255};
    }
}
