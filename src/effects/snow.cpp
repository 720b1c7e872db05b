/*
 * Simulates a field of falling flakes without storing any motion. create lays down one seed per
 * flake and the particle values that stay fixed between frames; prepare turns the seeds, the scene
 * time and the observer's position into quad positions and opacities. innerDraw ties these
 * together: it moves the fade, calls prepare, then hands over to the base class's draw. Show and
 * hide messages reach handler, which sets targetVisibility and leaves the gradual change to
 * innerDraw.
 */
#include "effects/snow.h"

#include "core/Archive.h"
#include "core/messages.h"
#include "core/random.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "scene/Scene.h"

#include <cmath>

E_REGISTER_CLASS(eSnow, 0x333a7f7, eParticleGeometry, &eSnow::handler)

bool eSnow::particleLowDetail = false;

float snowAngle(float degrees)
{
    // 182.04445 is 65,536 / 360 and 0.0000958738 is 2π / 65,536: one degree becomes 182 units,
    // then about 0.01745 radians.
    const int units = static_cast<int>(degrees * 182.04445f);
    return static_cast<float>(units) * 0.0000958738f;
}

eSnow::eSnow()
{
    flags |= NODE_NO_VFC;
}

eSnow::~eSnow() = default;

void eSnow::serialize(eArchive& ar)
{
    eGeometry::serialize(ar);
    create(true);
}

void eSnow::ofsFunction(ePoint3& out, float t, int group)
{
    const float a1 = snowAngle(2.0f * t + static_cast<float>(16 * group));
    const float a2 = snowAngle(1.4f * t + static_cast<float>(10 * group));
    out = ePoint3(80.0f * std::sin(a1), 80.0f * std::cos(a2), 0.0f);
}

void eSnow::create(bool)
{
    activeCount = 0;
    // Low detail halves the count asked for, never an already halved one:
    // create runs again after every save and load of the node.
    if (flakeCount != createdCount)
        requestedCount = flakeCount;
    if (requestedCount < 0)
        requestedCount = 0;
    // With 500 asked for, low detail gives 250; the next create finds flakeCount equal to
    // createdCount, keeps the request at 500 and gives 250 again.
    flakeCount = particleLowDetail ? requestedCount / 2 : requestedCount;
    createdCount = flakeCount;

    activeCount = 4 * flakeCount;
    setTotalCount(activeCount);
    flakes.resize(flakeCount);

    for (int i = 0; i < flakeCount; ++i) {
        const float x = eRnd::draw();
        const float y = eRnd::draw();
        const float w = eRnd::draw();
        // The whole distance fallen in one period, so that the drop in prepare brings the flake to
        // height 0 just as its cycle ends. By default it runs from 0.72 for flake 0 to about 1.26
        // for flake 499. The two formulas must stay in step.
        const float z = fallPeriod * (speedSpread * static_cast<float>(i) / static_cast<float>(flakeCount + 1)) +
                        fallPeriod * fallPeriod * 0.5f * fallAcceleration;
        flakes[i] = ePoint4(x, y, z, w);
    }

    const float s45 = std::sin(0.7853982f);
    const float c45 = std::cos(0.7853982f);
    for (int j = 0; j < activeCount; ++j) {
        // prepare rewrites this w and the x, y and z of the position; the other values set here
        // last until the next create.
        colors[j] = ePoint4(1.0f, 1.0f, 1.0f, 0.0f);
        positions[j] = ePoint4(1.0f, 1.0f, 1.0f,
                               8.0f + 4.0f * static_cast<float>(j) / static_cast<float>(activeCount + 1));
        rotations[j] = ePoint4(0.0f, 0.0f, s45, c45);
    }

    flags |= NODE_NO_VFC | NODE_BOX_STATIC;
    setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), 1000000.0f));
    setName("Snow");
}

void setWeatherMaterial(eSnow* node, eBitmap* bitmap, int transparencyMode)
{
    eRef<eMaterial> m(new eMaterial(bitmap));
    // The mode is a plain number that is moved up one bit into its field; the other flags keep
    // their values.
    m->flags = static_cast<uint8_t>((m->flags & ~eMaterial::TM_MASK) | (transparencyMode << 1));
    node->setMaterial(m);
}

void eSnow::setUpMaterial()
{
    setWeatherMaterial(this, tgaLoad("misc/spark_zielony.tga"), eMaterial::TM_ADDITIVE);
}

void eSnow::prepare(eDrawContext* dc)
{
    const eObserver* observer = dc->observer;
    // Cleared before the observer test, so that a draw without an observer shows none of the last
    // frame's quads.
    activeCount = 0;
    // Without an observer there is nowhere to place the volume.
    if (!observer)
        return;
    const ePoint3 P = observer->local.position;
    const ePoint3 D = observer->direction;
    const float T = dc->time;
    const float V = volumeSize;

    const float period = tilingScale * V;
    // At P.x = 5000 with a period of 2000, u goes from 2.5 to -9.5. A seed x of 0.25 then gives
    // 9.75, fraction 0.75, and the flake lies at x = 0.5, half of volumeSize from the centre.
    float u = P.x / period;
    float v = P.y / period;
    // Keeps every later fmod argument positive.
    if (u > 0.0f)
        u = std::fmod(u, 1.0f) - 10.0f;
    if (v > 0.0f)
        v = std::fmod(v, 1.0f) - 10.0f;

    // By default 2000 / 100 makes 20 groups of 25 flakes. Flakes beyond the last whole group are
    // not placed, and a groupSize of zero or less gives no groups.
    const int groups = groupSize > 0 ? (4 * flakeCount) / groupSize : 0;
    const int perGroup = groupSize / 4;
    const int seeds = flakes.count < flakeCount ? flakes.count : flakeCount;
    const int slots = positions.count < colors.count ? positions.count : colors.count;
    int i = 0;
    int k = 0;
    for (int g = 0; g < groups; ++g) {
        ePoint3 o(0.0f, 0.0f, 0.0f);
        ofsFunction(o, T, g);
        const ePoint3 B(P.x + o.x, P.y + o.y, P.z - 256.0f + o.z);
        // Offsets from a flake's first quad to the other three, about 200 units along x and y by
        // default. F already contains the sway o, so e1 cancels it and e2 doubles it: the quads of
        // one flake drift against each other.
        const ePoint3 e1(0.1f * V - o.x, -0.1f * V - o.y, o.z);
        const ePoint3 e2(-0.1f * V + o.x, -0.1f * V + o.y, -o.z);
        const ePoint3 e3(0.1f * V + o.y, 0.1f * V - o.x, o.z);
        for (int f = 0; f < perGroup && i < seeds; ++f, ++i) {
            const ePoint4& s = flakes[i];
            const float phase = std::fmod(s.w + T / fallPeriod, 1.0f);
            const float t = fallPeriod * phase;
            const float x = 2.0f * std::fmod(s.x - u, 1.0f) - 1.0f;
            const float y = 2.0f * std::fmod(s.y - v, 1.0f) - 1.0f;
            const float drop =
                (0.5f * fallAcceleration * t + speedSpread * static_cast<float>(i) / static_cast<float>(flakeCount + 1)) *
                t;
            const float z = s.z - layerOffset - drop;
            const float edge = 2.0f * phase - 1.0f;
            const float edge2 = edge * edge;
            // Opacity falls to 0 at both ends of the fall and at the sides, which hides the jump
            // of a flake that wraps round. Phase 0.25 gives edge -0.5 and a vertical factor of 1 -
            // 0.0625 = 0.9375.
            const float alpha = (1.0f - edge2 * edge2) * (1.0f - x * x) * (1.0f - y * y);
            const ePoint3 F(x * V + B.x, y * V + B.y, z * 0.5f * V + B.z);
            if (D * (F - P) <= 0.0f)
                continue;
            if (k + 4 > slots)
                continue;
            const ePoint3 corner[4] = {F, F + e1, F + e2, F + e3};
            const float a = alpha * visibility;
            for (int c = 0; c < 4; ++c) {
                ePoint4& p = positions[k + c];
                p.x = corner[c].x;
                p.y = corner[c].y;
                p.z = corner[c].z;
                colors[k + c].w = a;
            }
            k += 4;
        }
    }
    // Slots are packed from 0, so those past k still hold older data and must stay out of the
    // count.
    activeCount = k;
    convertPCBuffers(activeCount);
}

void eSnow::innerDraw(eDrawContext* dc)
{
    // Tested before the fade step, so the node is switched off on the draw after the one that
    // brought visibility down to 0.
    if (visibility < 0.0001f && targetVisibility < 0.01f)
        flags &= ~NODE_ENABLED;
    if (targetVisibility != visibility) {
        const eScene* scene = eScene::current();
        const float step = scene ? scene->lastStep : 0.0f;
        if (visibility > targetVisibility) {
            // A full fade out takes 10 units of lastStep, a full fade in 50. Without a scene the
            // step is 0 and the fade waits.
            visibility -= 0.1f * step;
            if (visibility < targetVisibility)
                visibility = targetVisibility;
        } else {
            visibility += 0.02f * step;
            if (visibility > targetVisibility)
                visibility = targetVisibility;
        }
    }
    prepare(dc);
    dc->frameStats[STAT_PARTICLE_SYSTEMS] += 1;
    eParticleGeometry::innerDraw(dc);
}

int eSnow::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (option && *option == "-lqae") {
            particleLowDetail = true;
            return 1;
        }
        return eNode::handler(self, msg);
    }
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("showSystem", nullptr);
            e->enumMsg("hideSystem", nullptr);
        }
        return eNode::handler(self, msg);
    }
    auto* snow = dynamic_cast<eSnow*>(self);
    if (snow && msg->name == "showSystem") {
        // Enabled at once, because the fade in runs inside innerDraw. hideSystem leaves the flag
        // alone for the same reason: innerDraw clears it when the fade out is done.
        snow->flags |= NODE_ENABLED;
        snow->targetVisibility = 1.0f;
        return 1;
    }
    if (snow && msg->name == "hideSystem") {
        snow->targetVisibility = 0.0f;
        return 1;
    }
    return eNode::handler(self, msg);
}
