// The effects yard of the sample level (mkscene), where gadgetdemo's
// scenario "fx" plays. It lies 16,000 straight below the swimming pool, 8,000
// below the throwing yard and behind its deck, out of every other course's
// sight: its looping effects emit only while drawn, so elsewhere they cost
// nothing.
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
#include "effects/emiter.h"
#include "scene/Transform.h"

namespace mkscene {

namespace {

const ePoint3 kYard(860, 400, -16000);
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

} // namespace mkscene
