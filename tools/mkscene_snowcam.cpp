// The snow slope of the probe level. A coarse mesh (8 × 8 cells of 125 × 250)
// whose vertices lie on a smooth surface and carry that surface's normals,
// so that the snow camera's curved ground point follows the surface between
// the facets. A rider actor slides down it on a looping track ("slide",
// 240 steps), carrying a snow camera; at the loop it is back at the top at
// once, a rise the camera eases away. On the way it passes under a short
// roof flagged 0x20, under which the camera stops searching the ground for
// the few steps it takes.
#include "mkscene_snowcam.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace snowcam {

namespace {

constexpr float kPi = 3.14159265f;
const eQuat kNoTurn(0, 0, 0, 1);
// Facing +y, down the slope: the rider's forward is its -y.
const eQuat kDownhill(ePoint3(0, 0, 1), 32768, true);
// The trough's rise across x, per unit squared.
constexpr float kTrough = 0.0004f;
constexpr float kKeyStep = 20;

ePoint3 normalAt(float x, float y)
{
    const float length = kFoot - kTop;
    const float dx = 2 * kTrough * (x - kMidX);
    const float dy = -kHigh * 0.5f * kPi / length * std::sin(kPi * (y - kTop) / length);
    return ePoint3(-dx, -dy, 1).normalize();
}

// A mesh of `set` under parent, textured and tinted through its vertex
// colours.
eTriMesh* tintedMesh(const char* name, eGroup* parent, SavableGeoSet* set, const char* texture,
                     const eRGBAColor& tint)
{
    for (int i = 0; i < set->vertexCount; ++i)
        set->colors->data[i] = tint;
    return mkscene::texturedMesh(name, parent, set, texture);
}

// The same at the identity placement (its vertices are in world space),
// with the pale blue of the loading screens' sky for snow.
eTriMesh* placeMesh(const char* name, eScene* scene, SavableGeoSet* set, const eRGBAColor& tint)
{
    auto* t = new eTransform((std::string(name) + "Place").c_str(), scene);
    t->local = t->setWorld(eSRP(kNoTurn, ePoint3(0, 0, 0), 1.0f));
    return tintedMesh(name, t, set, "misc/loading/sky.bmp", tint);
}

// The rider's way: from 100 below the top to 100 above the foot, swaying
// once to the east and once to the west of the trough's middle.
constexpr float kMargin = 100, kSway = 150;

float wayX(float y)
{
    const float run = kFoot - kTop - 2 * kMargin;
    return kMidX + kSway * std::sin(2 * kPi * (y - kTop - kMargin) / run);
}

ePoint3 riderAt(float step)
{
    const float run = kFoot - kTop - 2 * kMargin;
    const float y = kTop + kMargin + run * std::clamp(step / kRunSteps, 0.0f, 1.0f);
    return ePoint3(wayX(y), y, height(wayX(y), y));
}

void rider(eScene* scene)
{
    auto* actor = new Actor(kRider);
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kDownhill, riderAt(0), 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName(kRiderScript);
    actor->addTrack(new eTrack("slide", 0, kRunSteps, LOOP_REPEAT));
    // Hermite keys: a key's tangents are the motion over one key interval.
    auto* run = new ePoint3LeafCtrl;
    for (float t = 0; t <= kRunSteps; t += kKeyStep) {
        const ePoint3 tangent = (riderAt(t + kKeyStep) - riderAt(t - kKeyStep)) * 0.5f;
        run->addKey(eKey<ePoint3>(t, riderAt(t), tangent, tangent));
    }
    auto* facing = new eRotationLeafCtrl;
    facing->addKey(eKey<eQuat>(0, kDownhill, kDownhill, kDownhill));
    facing->addKey(eKey<eQuat>(kRunSteps, kDownhill, kDownhill, kDownhill));
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(run, facing, nullptr));
    actor->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    // The curves give the rider's place itself, not a motion to add to it.
    actor->flags &= ~PIVOT_CTRL_MOTION;
    // A marker for a body: it does not collide.
    eTriMesh* mesh =
        tintedMesh("snowRiderBody", actor, meshbuild::column(15, 50, 1), "levels/demo/sign.bmp", {200, 40, 40, 255});
    mesh->setNoCollisionFlags(0x00FF);
}

} // namespace

float height(float x, float y)
{
    const float length = kFoot - kTop;
    return kHigh * 0.5f * (1 + std::cos(kPi * (y - kTop) / length)) + kTrough * (x - kMidX) * (x - kMidX);
}

void build(eScene* scene)
{
    SavableGeoSet* slope = meshbuild::floor(kEast - kWest, kFoot - kTop, 8);
    for (int i = 0; i < slope->vertexCount; ++i) {
        ePoint3& p = slope->positions[0]->data[i];
        p.x += kMidX;
        p.y += (kTop + kFoot) / 2;
        p.z = height(p.x, p.y);
        slope->normals[0]->data[i] = normalAt(p.x, p.y);
    }
    placeMesh("snowSlope", scene, slope, {235, 240, 255, 255});

    // Over the rider's way.
    const float roofY = (kRoofY0 + kRoofY1) / 2, roofX = wayX(roofY);
    SavableGeoSet* roof = meshbuild::floor(200, kRoofY1 - kRoofY0, 1);
    for (int i = 0; i < roof->vertexCount; ++i)
        roof->positions[0]->data[i] =
            roof->positions[0]->data[i] + ePoint3(roofX, roofY, height(roofX, roofY) + kRoofH);
    placeMesh("snowRoof", scene, roof, {120, 120, 140, 255})->setNoCollisionFlags(0x20);

    rider(scene);
}

} // namespace snowcam
