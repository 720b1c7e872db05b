// The chain corner of the sample level (mkscene), where gadgetdemo's
// scenario "chain" watches. It lies 8,000 below the terrain like the
// throwing yard, 2,600 north of the yard's centre, behind the cameras of
// the runs that play there (they look south), and stays out of every other
// course's sight:
//   - "torpedoChain" (scripts/torpedoChain.def): the chain gadget with five
//     copies of objects/torpeda/scripts/torpeda_level16.def, the default
//     member file; they are made as the level begins and stand in a line
//     north of it, the first three shown, until the chain is activated;
//   - a lift: the transform "liftCarrier" rises 200 and comes down again
//     every 120 scene steps, turning a quarter and back, and the actor
//     "liftPlatform" (scripts/liftPlatform.def) is linked to it, a deck the
//     hero can stand on 10 above it, turning with it over 30 steps;
//   - the windmill "chainWindmill" (scripts/windmill.def), two crossed
//     sails round an upright axis, spinning up to 3 degrees a step.
// The corner has no ground of its own: what stands there hangs in the air,
// which keeps the level's file small.
// The torpedo's body, build/gcn/objects/torpeda/torpeda.ar, is a lying
// column 80 long along y that no query meets. Above the swimming pool's
// water, the mark "chainStart" is where the scenario drops the hero in.
#include "mkscene_chain.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/Ctrl.h"
#include "scene/Group.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdint>
#include <string>

namespace mkscene {

namespace {

const ePoint3 kCorner(860, 3000, -8000);
constexpr uint32_t kNormal = 0;
constexpr unsigned kNoCollision = 0x00FF;
constexpr Tint kTorpedo{90, 90, 110}, kDeck{150, 110, 70}, kMill{200, 200, 210};
const eQuat kIdentity(0, 0, 0, 1);
const char* const kTexture = "levels/demo/sign.bmp";

ePoint3 corner(float x, float y, float z = 0)
{
    return kCorner + ePoint3(x, y, z);
}

// A column of `half` thickness and `length` laid along +y, centred on the
// origin, that collides with nothing.
eRef<eGroup> torpedoBody()
{
    eRef<eGroup> body(new eGroup("torpedoBody", nullptr));
    const eQuat along(ePoint3(1, 0, 0), -16384, true);
    ePoint3 top;
    along.xform(top, ePoint3(0, 0, 80));
    eTriMesh* mesh =
        surface("torpedo", body, meshbuild::column(10, 80, 2), eSRP(along, top * -0.5f, 1.0f), kNormal, kTexture, kTorpedo);
    mesh->setNoCollisionFlags(kNoCollision);
    // Made while the level is current, its box would name the level's scene,
    // which the body's file does not hold.
    mesh->setALBox(nullptr);
    return body;
}

// Up 200 and down again over 120 steps, turning a quarter about z and back.
eCtrl<eSRP>* liftCurves(const ePoint3& at)
{
    auto* way = new ePoint3LeafCtrl;
    way->beforeType = way->afterType = OORT_CYCLE;
    way->addKey(eKey<ePoint3>(0, at, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    way->addKey(eKey<ePoint3>(60, at + ePoint3(0, 0, 200), ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    way->addKey(eKey<ePoint3>(120, at, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    auto* turn = new eRotationLeafCtrl;
    turn->beforeType = turn->afterType = OORT_CYCLE;
    const eQuat quarter(ePoint3(0, 0, 1), 16384, true);
    turn->addKey(eKey<eQuat>(0, kIdentity, kIdentity, kIdentity));
    turn->addKey(eKey<eQuat>(60, quarter, quarter, quarter));
    turn->addKey(eKey<eQuat>(120, kIdentity, kIdentity, kIdentity));
    return new eSRPCombineCtrl(way, turn, nullptr);
}

void lift(eGroup* world)
{
    const ePoint3 at = corner(-300, 0);
    auto* carrier = new eTransform("liftCarrier", world);
    carrier->local = carrier->setWorld(eSRP(kIdentity, at, 1.0f));
    carrier->ctrl = liftCurves(at);

    Actor* platform = scriptedActor(world, "liftPlatform", at + ePoint3(0, 0, 10), "scripts/liftPlatform.def");
    // Found through the actor's box, which moves with it.
    platform->setNoCollisionFlags(0);
    platform->setALBox(new eALBox(platform, eBox3(at + ePoint3(-80, -80, -20), at + ePoint3(80, 80, 40))));
    eTriMesh* deckMesh =
        surface("liftDeck", platform, meshbuild::floor(160, 160, 2), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), kNormal,
                kTexture, kDeck);
    deckMesh->setALBox(nullptr);
}

void windmill(eGroup* world)
{
    Actor* mill = scriptedActor(world, "chainWindmill", corner(300, 0, 160), "scripts/windmill.def");
    // Two sails through the axis, crossed: four vanes 100 out, 80 tall.
    for (int i = 0; i < 2; ++i)
        surface("chainWindmillSail" + std::to_string(i + 1), mill, meshbuild::wall(200, 80, 1),
                eSRP(eQuat(ePoint3(0, 0, 1), i * 16384, true), ePoint3(0, 0, 0), 1.0f), kNormal, kTexture, kMill)
            ->setNoCollisionFlags(kNoCollision);
}

} // namespace

bool chainCorner(eGroup* world)
{
    // Where gadgetdemo's hero drops into the swimming pool, facing west:
    // an activated chain lines up east of him, over the water.
    auto* start = new eTransform("chainStart", world);
    start->local = start->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 16384, true), ePoint3(560, 0, 20), 1.0f));
    scriptedActor(world, "torpedoChain", corner(0, 0), "scripts/torpedoChain.def");
    lift(world);
    windmill(world);
    return save("build/gcn/objects/torpeda/torpeda.ar", torpedoBody());
}

} // namespace mkscene
