// The square's level logic corner (level 2): a floor of its own far east of
// the square (centred on kCorner), out of the ways and views of the square's
// runs, with its start mark "logicStart" at its south end, the hero facing
// north. Its actors, under the group "logicCorner", each with a script of
// its own under scripts/:
// - the lever "logicLever" (logicLever.def): on "pull" it activates the
//   actors named "logicLever.target";
// - the door "logicLever.target" (logicDoor.def), shown and solid; activated
//   it hides (its visibility switch), stops colliding (its collision switch)
//   and tells the gate group "open";
// - the gate group "logicGates" (logicGates.def) forwards "open" to its two
//   gates (logicGate.def), each of which then switches its leaf off;
// - the chest "logicChest" (logicChest.def) carrying a small heart beside
//   it, which takes over the chest's placeholder "logicHeartPlace" and
//   faces the camera; on "open" the heart is left standing where it is;
// - the row "logicRow" (logicRow.def) of a post, which it copies twice when
//   it begins;
// - the lamp "logicLamp" (logicLamp.def), a light scope with a red-white
//   light over a globe, which dims its green and blinks on "ring";
// - the bell "logicBell" (logicBell.def), swinging on a 50-frame loop, which
//   tells the lamp "ring" each time its swing passes frame 10.
#include "mkscene_logic.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/Environment.h"
#include "render/Light.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

namespace mkscene {

namespace {

const eQuat kIdentity(0, 0, 0, 1);
const ePoint3 kCorner(1400, 0, 0);
const char* const kBrick = "levels/demo/brick.tga";
const char* const kSign = "levels/demo/sign.bmp";
constexpr uint32_t kNormal = 0;

// Placed at `at` in the parent's space.
eTriMesh* piece(const std::string& name, eGroup* parent, SavableGeoSet* set, const ePoint3& at, Tint tint)
{
    return surface(name, parent, set, eSRP(kIdentity, at, 1.0f), kNormal, kBrick, tint);
}

Actor* actorAt(eGroup* parent, const char* name, const ePoint3& offset, const char* script)
{
    return scriptedActor(parent, name, kCorner + offset, script);
}

// A transform placed by a combine controller holding it still at `at`, so
// that the chest's heart has a track to take over. The heart plays it in
// the chest's parent's space, the world here, so `at` is a world position.
eTransform* heldPlace(const char* name, eGroup* parent, const ePoint3& at)
{
    auto* t = new eTransform(name, parent);
    t->local = t->setWorld(eSRP(kIdentity, at, 1.0f));
    auto* position = new ePoint3LeafCtrl;
    position->constValue = at;
    t->ctrl = new eSRPCombineCtrl(position, nullptr, nullptr);
    return t;
}

} // namespace

void levelLogic(eScene* square)
{
    auto* corner = new eGroup("logicCorner", square);
    piece("logicFloor", corner, meshbuild::floor(400, 400, 4), kCorner, Tint{150, 150, 140});
    auto* start = new eTransform("logicStart", corner);
    start->local = start->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), kCorner + ePoint3(0, -160, 0), 1.0f));

    Actor* lever = actorAt(corner, "logicLever", ePoint3(-120, -60, 0), "scripts/logicLever.def");
    piece("logicLeverPost", lever, meshbuild::column(4, 30, 1), ePoint3(0, 0, 0), Tint{120, 80, 40});
    Actor* door = actorAt(corner, "logicLever.target", ePoint3(0, 0, 0), "scripts/logicDoor.def");
    piece("logicDoorLeaf", door, meshbuild::wall(80, 100, 2), ePoint3(0, 0, 0), Tint{160, 100, 60});

    Actor* gates = actorAt(corner, "logicGates", ePoint3(0, 80, 0), "scripts/logicGates.def");
    for (int i = 0; i < 2; ++i) {
        const ePoint3 at = ePoint3(i ? 60.0f : -60.0f, 0, 0);
        Actor* gate = scriptedActor(gates, i ? "logicGate2" : "logicGate1", at, "scripts/logicGate.def");
        piece("gateLeaf", gate, meshbuild::wall(50, 60, 1), ePoint3(0, 0, 0), Tint{90, 90, 160});
    }

    Actor* chest = actorAt(corner, "logicChest", ePoint3(120, -60, 0), "scripts/logicChest.def");
    piece("logicChestBody", chest, meshbuild::cube(20), ePoint3(0, 0, 20), Tint{140, 90, 30});
    heldPlace("logicHeartPlace", chest, kCorner + ePoint3(120, -60, 60));

    Actor* row = actorAt(corner, "logicRow", ePoint3(-150, 60, 0), "scripts/logicRow.def");
    // A plain actor: its copies stand where it stands.
    auto* post = new Actor("logicPost");
    row->attachChild(post, -1);
    post->setInitialSRP(post->local);
    piece("logicPostBody", post, meshbuild::column(6, 50, 1), ePoint3(0, 0, 0), Tint{110, 110, 110});

    Actor* lamp = actorAt(corner, "logicLamp", ePoint3(150, 100, 0), "scripts/logicLamp.def");
    auto* scope = new eEnvironment("logicLampLight");
    lamp->attachChild(scope, -1);
    auto* light = new eOmniLight;
    light->setName("logicLampBulb");
    light->position = ePoint3(0, 0, 80);
    light->diffuse = ePoint4(1.0f, 0.9f, 0.8f, 1.0f);
    light->ambient = ePoint4(0.3f, 0.2f, 0.2f, 1.0f);
    scope->attachChild(light, -1);
    scope->lights.add(eRef<eLight>(light));
    piece("logicLampGlobe", scope, meshbuild::cube(10), ePoint3(0, 0, 70), Tint{250, 250, 220});

    Actor* bell = actorAt(corner, "logicBell", ePoint3(0, 160, 0), "scripts/logicBell.def");
    bell->addTrack(new eTrack("swing", 0, 50, LOOP_REPEAT));
    piece("logicBellBody", bell, meshbuild::column(12, 20, 1), ePoint3(0, 0, 60), Tint{200, 170, 40});
}

bool savePuff()
{
    eRef<eScene> scene(new eScene);
    scene->description = "puff";
    auto* puff = new ePivot("puff", scene);
    puff->addTrack(new eTrack("puff", 0, 12, LOOP_SINGLE));
    auto* grow = new eFloatLeafCtrl;
    grow->addKey(eKey<float>(0, 0.33f, 0, 0));
    grow->addKey(eKey<float>(12, 1.0f, 0, 0));
    auto* track = new eSRPMultiCtrl;
    track->addTrack(new eSRPCombineCtrl(nullptr, nullptr, grow));
    puff->ctrl = static_cast<eCtrl<eSRP>*>(track);
    piece("puffCloud", puff, meshbuild::cube(8), ePoint3(0, 0, 8), Tint{235, 235, 225});
    return save("build/gcn/puff.ar", scene);
}

} // namespace mkscene
