// The effects yard of the sample disc (mkscene). Level 1 has it 16,000
// straight below the swimming pool, 8,000 below the throwing yard and behind
// its deck, out of every other course's sight: its looping effects emit only
// while drawn, so elsewhere they cost nothing. The same yard is also a scene
// of its own, output/levels/fx/fx.ar, where gadgetdemo's scenario "fx" plays.
//
// Coordinates relative to the yard's origin; the hero starts at "fxStart"
// facing south (-y), and sees, south of him:
//   - a camp fire (particle effect "campFire": flames and smoke) in the
//     south-west;
//   - a waterfall ("waterfall") pouring down from 300 up in the south-east;
//   - between them, 60 up, a spark burst ("sparkBurst") that waits, and
//     beside it the switch (scripts/fxSwitch.def) that replays it, with its
//     crack "fx\burst.wav", when told "press"; the hero walking south onto
//     the switch (the zone "fxSwitchZone" round it) tells it so.
#include "mkscene_fx.h"

#include "mkscene_build.h"
#include "mkscene_cameras.h"

#include "fxbuild/fxBuild.h"

#include "core/Quat.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "effects/emiter.h"
#include "render/Environment.h"
#include "scene/Transform.h"
#include "script/Actor.h"

namespace mkscene {

namespace {

// Level 1's yard; the scene of its own has it at the origin.
const ePoint3 kLevelYard(860, 400, -16000);
constexpr Tint kGround{110, 100, 90};

// The effect under a transform of its own at `at`, turned by `q`.
void place(eGroup* world, const char* name, const ePoint3& at, const eQuat& q, eParticleEmiter* effect)
{
    auto* t = new eTransform(name, world);
    t->local = t->setWorld(eSRP(q, at, 1.0f));
    t->attachChild(effect, -1);
}

void yardAt(eScene* scene, eGroup* world, const ePoint3& origin)
{
    deck("fxDeck", world, origin.x - 400, origin.x + 400, origin.y - 500, origin.y + 400, origin.z, 0, kGround);
    mark("fxStart", world, origin + ePoint3(0, 250, 0));
    const eQuat upright(0, 0, 0, 1);
    place(world, "fxFirePlace", origin + ePoint3(-140, -150, 0), upright, fxbuild::fire());
    // Turned over about x: the plane's +Z, along which its drops leave,
    // points down.
    place(world, "fxWaterfallPlace", origin + ePoint3(150, -250, 300), eQuat(1, 0, 0, 0), fxbuild::waterfall());
    place(world, "fxBurstPlace", origin + ePoint3(0, -120, 60), upright, fxbuild::sparkBurst("fx\\burst.wav"));
    const ePoint3 switchAt = origin + ePoint3(40, -60, 0);
    Actor* onOff = scriptedActor(world, "fxSwitch", switchAt, "scripts/fxSwitch.def");
    zoneTelling(scene, onOff, "fxSwitchZone", switchAt, "press");
}

} // namespace

void fxYard(eScene* scene, eGroup* world)
{
    yardAt(scene, world, kLevelYard);
}

bool saveFxYard()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The effects yard: a camp fire, a waterfall and a spark burst at a switch.";
    const float sky[3] = {0.1f, 0.12f, 0.2f};
    yardAt(scene, sunlit(scene, sky), ePoint3(0, 0, 0));
    auto* start = new eProxy("pim01", scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 250, 0), 1.0f));
    return save("levels/fx/fx.ar", scene);
}

} // namespace mkscene
