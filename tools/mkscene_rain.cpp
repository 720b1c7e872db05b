// The rain meadow of the sample level (mkscene). It lies 8,000 below the
// terrain, 2,400 west of the creatures corner (mkscene_creatures.cpp), out
// of sight of the recorded runs' cameras. The hero starts at "rainStart" at
// its north edge facing south (-y):
//   - "rainMeadowGround", a floor 1,200 square;
//   - "rainShower", the rain (its flakes' create names it "Snow" when it
//     loads). It is drawn around the camera wherever that is, so it is
//     saved hidden, and "rainSwitch" (scripts/rainSwitch.def) switches its
//     update off for good as the level begins: no other place of the level
//     sees or hears it;
//   - "rainZone", a box over the meadow's south part: coming in sends the
//     rain "show" and "showSystem", going out "hideSystem", after which the
//     rain fades out and switches itself off;
//   - "rainJar", a speed-up (scripts/fireflyJar.def) 350 south of the start:
//     eaten, it lets its fireflies (particle/fireflies.ar, tools/fxbuild)
//     circle where it stood and fly to the hero.
// The drop ring, build/gcn/rainDrop.ar, is a flat disc 24 across that
// collides with nothing; its box is left out so the file names no scene.
#include "mkscene_rain.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "effects/rain.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"

namespace mkscene {

namespace {

const ePoint3 kMeadow(-2600, 3000, -8000);
constexpr uint32_t kNormal = 0;
constexpr unsigned kNoCollision = 0x00FF;
constexpr Tint kGrass{70, 110, 60}, kRing{200, 215, 235};
const eQuat kIdentity(0, 0, 0, 1);

eRef<eGroup> dropRing()
{
    eRef<eGroup> file(new eGroup("rainDrop", nullptr));
    eTriMesh* ring = surface("ring", file, meshbuild::disc(16, 12.0f), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f),
                             kNormal, "misc/rainDrop.tga", kRing);
    ring->setNoCollisionFlags(kNoCollision);
    ring->setALBox(nullptr);
    return file;
}

} // namespace

bool rainMeadow(eScene* scene, eGroup* world)
{
    surface("rainMeadowGround", world, meshbuild::floor(1200, 1200, 2), eSRP(kIdentity, kMeadow, 1.0f), kNormal,
            "levels/demo/grass.tga", kGrass);
    mark("rainStart", world, kMeadow + ePoint3(0, 500, 0));

    auto* rain = new eRain;
    rain->setName("rainShower");
    rain->setUpMaterial();
    rain->flags &= ~NODE_VISIBLE;
    scene->attachChild(rain, -1);
    scriptedActor(scene, "rainSwitch", kMeadow + ePoint3(-500, 500, 0), "scripts/rainSwitch.def");

    auto* zone = new eBoxZone(eBox3(ePoint3(-600, -600, -50), ePoint3(600, 350, 400)));
    zone->setName("rainZone");
    auto* zonePlace = new eTransform("rainZonePlace", world);
    zonePlace->local = zonePlace->setWorld(eSRP(kIdentity, kMeadow, 1.0f));
    zonePlace->attachChild(zone, -1);
    eAction show(rain, "show", nullptr, 0.0f, false), start(rain, "showSystem", nullptr, 0.0f, false);
    eAction stop(rain, "hideSystem", nullptr, 0.0f, false);
    zone->addEnterAction(show);
    zone->addEnterAction(start);
    zone->addLeaveAction(stop);

    auto* jar = new eProxy("rainJar", world, "scripts/fireflyJar.def", eProxy::OBJECT);
    jar->local = jar->setWorld(eSRP(kIdentity, kMeadow + ePoint3(0, 150, 0), 1.0f));
    return save("build/gcn/rainDrop.ar", dropRing());
}

} // namespace mkscene
