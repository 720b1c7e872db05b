// The effects yard of the sample disc (mkscene), a scene of its own,
// output/levels/fx/fx.ar, where gadgetdemo's scenario "fx" plays. It is kept
// out of level 1 for now: every recorded run of that level waits for its
// load, which the yard's effects would lengthen.
//
// Coordinates relative to kYard; the hero starts at "fxStart" facing south
// (-y), and sees, south of him:
//   - a camp fire (particle effect "campFire": flames and smoke) in the
//     south-west;
//   - a waterfall ("waterfall") pouring down from 300 up in the south-east;
//   - between them, 60 up, a spark burst ("sparkBurst") that waits, and
//     beside it the switch (scripts/fxSwitch.def) that replays it, with its
//     crack "fx\burst.wav", when told "press".
#include "mkscene_fx.h"

#include "mkscene_build.h"

#include "fxbuild/fxBuild.h"

#include "core/Quat.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "effects/emiter.h"
#include "render/Environment.h"
#include "scene/Transform.h"

namespace mkscene {

namespace {

const ePoint3 kYard(0, 0, 0);
constexpr Tint kGround{110, 100, 90};

// The effect under a transform of its own at `at`, turned by `q`.
void place(eGroup* world, const char* name, const ePoint3& at, const eQuat& q, eParticleEmiter* effect)
{
    auto* t = new eTransform(name, world);
    t->local = t->setWorld(eSRP(q, kYard + at, 1.0f));
    t->attachChild(effect, -1);
}

} // namespace

void fxYard(eGroup* world)
{
    deck("fxDeck", world, kYard.x - 400, kYard.x + 400, kYard.y - 500, kYard.y + 400, kYard.z, 0, kGround);
    mark("fxStart", world, kYard + ePoint3(0, 250, 0));
    const eQuat upright(0, 0, 0, 1);
    place(world, "fxFirePlace", ePoint3(-140, -150, 0), upright, fxbuild::fire());
    // Turned over about x: the plane's +Z, along which its drops leave,
    // points down.
    place(world, "fxWaterfallPlace", ePoint3(150, -250, 300), eQuat(1, 0, 0, 0), fxbuild::waterfall());
    place(world, "fxBurstPlace", ePoint3(0, -120, 60), upright, fxbuild::sparkBurst("fx\\burst.wav"));
    scriptedActor(world, "fxSwitch", kYard + ePoint3(40, -60, 0), "scripts/fxSwitch.def");
}

bool saveFxYard()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The effects yard: a camp fire, a waterfall and a spark burst at a switch.";
    const float sky[3] = {0.1f, 0.12f, 0.2f};
    fxYard(sunlit(scene, sky));
    auto* start = new eProxy("pim01", scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(eQuat(0, 0, 0, 1), kYard + ePoint3(0, 250, 0), 1.0f));
    return save("levels/fx/fx.ar", scene);
}

} // namespace mkscene
