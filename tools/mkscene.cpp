// mkscene DISC: builds the sample disc's scene archives, output/levels/demo/demo.ar,
// through the engine's own save path. The scene holds a ground transform and a
// pivot "hero" with two tracks, "idle" (a loop of 30 frames: the body bobs and
// sways) and "walk" (a loop of 30 frames: the body strides forward, taken as
// root motion). It is saved while idle plays and walk has just begun to fade
// in over 20 frames. A cart rides a Bezier path and a skinned puppet sways
// and blinks. The scenery: a textured terrain, a wall of strips and a crate
// with a colour per face, meshes built by meshbuild with the sample disc's
// compiled textures (the textures must be on the disc first), and static
// pillars and stones in world space for the level load to batch. A gate
// zone between the hero and the first sign hides the sign while a hero
// stands in it. Three proxies wait for the level's upload: a lantern from
// its object archive (particle/lantern.ar, a transform that takes the
// proxy's place), a heap of rocks from a geometry file
// (build/gcn/objects/rocks.ar, three meshes the proxy keeps as one group)
// and a guard that its script (enemies/guard.def) turns into an actor,
// taking over the proxy's child. A field of thirty rocks is one instanced
// group of a single cube, each rock tinted by its own colour (the field
// itself collides with nothing; one rock by the start, the same cube drawn
// as an ordinary mesh at the origin, is met where it stands); two windmills
// on either side of the wall show one shared scene file
// (build/gcn/objects/windmill.ar, its blades turning on their own clock)
// through external references. A sentry post and a beacon are actors whose
// scripts are built here and saved inside the level with them; the level's
// load begins them and enters their default states, and as the level runs
// they wake, warn and alarm each other by messages; the beacon's post rises
// and bobs on tracks its script's animation gadget plays.
// A door in a brick frame is an actor that names its script
// (scripts/door.def, compiled as the level loads); a zone on the free
// camera's flight tells it to open. A shrine is a persistent actor, which
// the level list tracks from visit to visit. Around "heroStart", where the
// hero proxy "pim01" marks the game's start point, lies the hero's course:
// collision cylinders upright and tilted, a drum the hero can stand on and a
// turntable (the hero's own archive, build/gcn/characters/pim/pim.ea, is
// tools/herobuild's). A tour actor (scripts/tour.def) asks for the
// second level after a while. Far north-west of the terrain and below it,
// actors walk, run and fly their paths over a field of their own, and a fish
// circles in the swimming pool (mkscene_splines.h). Far below the pool the
// hero throws a stone and a ball in a yard of their own (mkscene_throw.h),
// and north of it wait a torpedo chain, a lift and a windmill
// (mkscene_chain.h); below the yard a fire burns, a waterfall pours and
// sparks burst at a switch (mkscene_fx.h).
// After it, the second level (the square, output/levels/hub/hub.ar), the
// probe scene of probescene/probeScene.h, output/levels/probe/probe.ar, and
// the camera collision scene of cdrscene/cdrScene.h, output/levels/cdr/cdr.ar.
// With the square, the binoculars mask build/gcn/binoculars.ar.
#include "cdrscene/cdrScene.h"
#include "herobuild/heroBuild.h"
#include "meshbuild/meshBuild.h"
#include "mkscene_actorgadgets.h"
#include "mkscene_board.h"
#include "mkscene_boat.h"
#include "mkscene_bones.h"
#include "mkscene_build.h"
#include "mkscene_cameras.h"
#include "mkscene_chain.h"
#include "mkscene_omb.h"
#include "mkscene_creatures.h"
#include "mkscene_electricity.h"
#include "mkscene_shadow.h"
#include "mkscene_follow.h"
#include "mkscene_fx.h"
#include "mkscene_logic.h"
#include "mkscene_lookat.h"
#include "mkscene_minigames.h"
#include "mkscene_pathcam.h"
#include "mkscene_pickups.h"
#include "mkscene_projectiles.h"
#include "mkscene_splines.h"
#include "mkscene_eggs.h"
#include "mkscene_modes.h"
#include "mkscene_music.h"
#include "mkscene_npc.h"
#include "mkscene_props.h"
#include "mkscene_rain.h"
#include "mkscene_splash.h"
#include "mkscene_sound.h"
#include "mkscene_swim.h"
#include "mkscene_talk.h"
#include "mkscene_throw.h"
#include "mkscene_weather.h"
#include "probescene/probeScene.h"
#include "stateTree.h"

#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "gadgets/eDzwig.h"
#include "game/hero/padgadget.h"
#include "game/combat/PowerUp.h"
#include "render/Billboard.h"
#include "render/Environment.h"
#include "render/GeoEdge.h"
#include "render/Light.h"
#include "render/MultiTransform.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "scene/PathConstrainCtrl.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/XRef.h"
#include "scene/Zone.h"
#include "script/Actor.h"
#include "script/Anim.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/When.h"
#include "script/collision.h"
#include "script/gadgets.h"
#include "script/code.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const eQuat kIdentity(0, 0, 0, 1);
// The door's hinge, beside the free camera's flight, and the corners of its
// zone, up in the air where the flight passes, in world space.
const ePoint3 kDoorAt(140, -150, -36), kDoorZoneMin(5, -370, 40), kDoorZoneMax(50, -330, 150);

eKey<ePoint3> pointKey(float time, const ePoint3& value, const ePoint3& tangent)
{
    return eKey<ePoint3>(time, value, tangent, tangent);
}

// A turn about z; its tangents hold it, so the segments pass straight through.
eKey<eQuat> turnKey(float time, int angle)
{
    const eQuat q(ePoint3(0, 0, 1), angle, true);
    return eKey<eQuat>(time, q, q, q);
}

// Idle, frames 0 to 30: up 0.2 and down again, with a slight sway.
eCtrl<eSRP>* idleCurves()
{
    auto* bob = new ePoint3LeafCtrl;
    bob->beforeType = bob->afterType = OORT_CYCLE;
    bob->addKey(pointKey(0, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    bob->addKey(pointKey(15, ePoint3(0, 0, 0.2f), ePoint3(0, 0, 0)));
    bob->addKey(pointKey(30, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    auto* sway = new eRotationLeafCtrl;
    sway->beforeType = sway->afterType = OORT_CYCLE;
    sway->addKey(turnKey(0, -600));
    sway->addKey(turnKey(15, 600));
    sway->addKey(turnKey(30, -600));
    return new eSRPCombineCtrl(bob, sway, nullptr);
}

// Walk, frames 30 to 60: 1.5 units forward along x per loop, repeated on
// from where each loop ends, and a little turn.
eCtrl<eSRP>* walkCurves()
{
    auto* stride = new ePoint3LeafCtrl;
    stride->afterType = OORT_RELATIVE_REPEAT;
    stride->addKey(pointKey(30, ePoint3(0, 0, 0), ePoint3(1.5f, 0, 0)));
    stride->addKey(pointKey(60, ePoint3(1.5f, 0, 0), ePoint3(1.5f, 0, 0)));
    auto* turn = new eRotationLeafCtrl;
    turn->afterType = OORT_CYCLE;
    turn->addKey(turnKey(30, 0));
    turn->addKey(turnKey(45, 1200));
    turn->addKey(turnKey(60, 0));
    return new eSRPCombineCtrl(stride, turn, nullptr);
}

// A mesh of set under parent, textured with the compiled texture of name,
// lit by the environment's lights.
void mesh(const char* meshName, eGroup* parent, eGeoSet* set, const char* texture, unsigned flags = 0)
{
    eRef<eBitmap> bitmap = eBitmap::load(texture);
    auto* material = new eMaterial(static_cast<eBitmap*>(bitmap));
    material->name = texture;
    material->flags = uint8_t(flags);
    material->state = new eMaterialState;
    eBox3 box;
    set->getBound(box);
    auto* m = new eTriMesh(meshName, parent, material, box);
    m->setGeoSet(set);
    set->buildAB();
}

eTransform* place(const char* name, eGroup* parent, const ePoint3& at, float scale = 1.0f)
{
    auto* t = new eTransform(name, parent);
    t->local = t->setWorld(eSRP(kIdentity, at, scale));
    return t;
}

using mkscene::save;

// The files the level's proxies name; built before the level, so none of
// their nodes joins its scene.
bool saveProxyFiles()
{
    eRef<eTransform> lantern(new eTransform("lantern", nullptr));
    mesh("lanternPost", place("post", lantern, ePoint3(0, 0, 20)), meshbuild::cube(6), "levels/demo/brick.tga");
    mesh("lanternHead", place("head", lantern, ePoint3(0, 0, 46), 0.5f), meshbuild::cube(12), "levels/demo/sign.bmp");
    eRef<eGroup> rocks(new eGroup("rocks", nullptr));
    const ePoint3 spots[] = {ePoint3(0, 0, 0), ePoint3(30, 10, -4), ePoint3(12, 34, -6)};
    for (int i = 0; i < 3; ++i) {
        const std::string n = "rock" + std::to_string(i + 1);
        mesh(n.c_str(), place(n.c_str(), rocks, spots[i], 1.0f - 0.2f * float(i)), meshbuild::cube(14),
             "levels/demo/grass.tga");
    }
    return save("particle/lantern.ar", lantern) && save("build/gcn/objects/rocks.ar", rocks);
}

// A box zone under "gatePlace" whose actions target named nodes of the
// scenery: a hero coming in hides "signpost1" and, the first time only,
// disables "lamp"; going out shows the sign again.
void addGateZone(eScene* scene)
{
    eNode* sign = scene->findNode(eString("signpost1"));
    eNode* lamp = scene->findNode(eString("lamp"));
    auto* zone = new eBoxZone(eBox3(ePoint3(-30, -80, -20), ePoint3(30, 80, 60)));
    zone->setName("gateZone");
    place("gatePlace", scene, ePoint3(60, 0, -30))->attachChild(zone, -1);
    eAction hide(sign, "hide", nullptr, 0.0f, false), darken(lamp, "disable", nullptr, 0.0f, true);
    eAction show(sign, "show", nullptr, 0.0f, false);
    zone->addEnterAction(hide);
    zone->addEnterAction(darken);
    zone->addLeaveAction(show);
}

// A skinned puppet beside the path: a brick column on two bones, hip and
// spine, the spine swaying on the puppet's track "sway" (26 frames, leaning
// furthest at frame 13, where the sample picture catches it), and a blink
// of its top ring by a morpher that the skinning runs first.
void skinnedPuppet(eGroup* world)
{
    auto* puppet = new ePivot("puppet", world);
    puppet->local = puppet->setWorld(eSRP(kIdentity, ePoint3(70, -90, -28), 1.0f));
    puppet->addTrack(new eTrack("sway", 0, 26, LOOP_REPEAT));
    auto* hip = place("hip", puppet, ePoint3(0, 0, 0));
    auto* spine = place("spine", hip, ePoint3(0, 0, 50));
    auto* rise = new ePoint3LeafCtrl;
    rise->addKey(pointKey(0, ePoint3(0, 0, 50), ePoint3(0, 0, 0)));
    rise->addKey(pointKey(26, ePoint3(0, 0, 50), ePoint3(0, 0, 0)));
    auto* bend = new eRotationLeafCtrl;
    bend->beforeType = bend->afterType = OORT_CYCLE;
    // A lean of 0.5 radians to one side and to the other about y, held by
    // the tangents; both keys on the same side of the quaternion sphere, so
    // the sway takes the short way.
    for (int k = 0; k <= 2; ++k) {
        const float half = k == 1 ? 0.25f : -0.25f;
        const eQuat q(0, std::sin(half), 0, std::cos(half));
        bend->addKey(eKey<eQuat>(13.0f * k, q, q, q));
    }
    spine->ctrl = new eSRPCombineCtrl(rise, bend, nullptr);

    const float half = 12, height = 110;
    const int rows = 11;
    SavableGeoSet* set = meshbuild::column(half, height, rows);
    const int n = set->vertexCount;
    auto* skin = new SavablePhyTriMesh;
    skin->bindPositions = new e3fXArray(n);
    skin->bindNormals = new e3fXArray(n);
    skin->physiqueVertices = new eGeoArray<ePhyVertex>(n);
    // Below 30 the hip alone, above 70 the spine alone, a ramp between.
    for (int i = 0; i < n; ++i) {
        const ePoint3 p = set->positions[0]->data[i];
        const float w = std::min(1.0f, std::max(0.0f, (p.z - 30.0f) / 40.0f));
        skin->physiqueVertices->data[i] = w == 0.0f ? ePhyVertex{{0, 255, 255}, 0, {1, 0, 0}}
                                        : w == 1.0f ? ePhyVertex{{1, 255, 255}, 0, {1, 0, 0}}
                                                    : ePhyVertex{{0, 1, 255}, 0, {1.0f - w, w, 0}};
        skin->bindPositions->data[i] = p;
        skin->bindNormals->data[i] = set->normals[0]->data[i];
    }
    eMatrix4 offset;
    for (int e = 0; e < 16; ++e)
        offset.m[e] = e % 5 == 0 ? 1.0f : 0.0f;
    skin->addBone(hip, offset);
    offset.m[14] = -50.0f; // the spine's bind placement, undone
    skin->addBone(spine, offset);

    // Target 0 the column as built, target 1 with the top ring drawn in.
    auto* morph = new eMorpherMod;
    for (int k = 0; k < 2; ++k) {
        auto* t = new SavableMorpherTarget;
        t->positions = new e3fXArray(n);
        t->normals = new e3fXArray(n);
        for (int i = 0; i < n; ++i) {
            ePoint3 p = set->positions[0]->data[i];
            if (k == 1 && p.z > height - 1.0f)
                p = ePoint3(p.x * 0.25f, p.y * 0.25f, p.z - 6.0f);
            t->positions->data[i] = p;
            t->normals->data[i] = set->normals[0]->data[i];
        }
        morph->addTarget(t);
    }
    skin->next = morph;
    set->setModifier(skin);
    mesh("puppetSkin", puppet, set, "levels/demo/brick.tga");
    skin->ownerGeoSet = set;
    skin->meshNode = static_cast<eNode*>(puppet->children[puppet->children.count - 1]);
    // Scenery, not a body: its skin bends and blinks from frame to frame, and
    // whoever brushed it would be pushed by the blink's random timing.
    skin->meshNode->setNoCollisionFlags(0x00FF);
    puppet->play(0, 0, 0);
}

// Static scenery with its vertices in world space, under plain groups of the
// scene that the level load batches: a ring of ruined pillars with a glow
// among them, and stepping stones. Every mesh loads its texture and builds
// its material anew, so the load's merge finds duplicates to fold. Unlit by
// the hardware: the vertex colours, lit in advance, and the texture alone.
void staticScenery(eScene* scene)
{
    const auto place = [](const char* name, eGroup* parent, SavableGeoSet* set, const ePoint3& at,
                          const char* texture, unsigned flags = 0) {
        set->resetXform(eSRP(kIdentity, at, 1.0f));
        // Lit once here by the sun, from the normals, into the vertex colours.
        const ePoint3 sun = ePoint3(-0.62f, -0.5f, 0.6f) / ePoint3(-0.62f, -0.5f, 0.6f).length();
        for (int i = 0; i < set->vertexCount; ++i) {
            const float lit = std::max(0.0f, set->normals[0]->data[i] * sun);
            const auto c = (unsigned char)(255.0f * (0.5f + 0.5f * lit));
            set->colors->data[i] = {c, c, c, 255};
        }
        mesh(name, parent, set, texture, flags);
        auto* made = static_cast<eTriMesh*>(parent->getIthChild(parent->getNumChildren() - 1));
        made->material->state->a3d = false;
    };
    // On the terrain: the pillars' feet a little below its surface, the
    // stones' tops a little above.
    auto* ruins = new eGroup("ruins", scene);
    const float pillars[][4] = {{210, -10, -28, 70}, {270, 10, -34, 45}, {280, 80, -47, 60}, {220, 100, -43, 30}};
    for (int i = 0; i < 4; ++i) {
        const std::string n = "pillar" + std::to_string(i + 1);
        const float* p = pillars[i];
        place(n.c_str(), ruins, meshbuild::column(10, p[3], 3), ePoint3(p[0], p[1], p[2]), "levels/demo/brick.tga");
    }
    place("ruinGlow", ruins, meshbuild::wall(50, 50, 1), ePoint3(245, 45, -14), "particle/glow.tga",
          (eMaterial::TM_ADDITIVE << 1) | eMaterial::TWO_SIDED);
    // The glow is light, not a body: its sheet reaches over the walking
    // course's slope, whose foot it would fence off.
    static_cast<eNode*>(ruins->getIthChild(ruins->getNumChildren() - 1))->setNoCollisionFlags(0x00FF);
    auto* stones = new eGroup("stones", scene);
    const float stoneZ[5] = {-17, -18, -23, -31, -38};
    for (int i = 0; i < 5; ++i) {
        const std::string n = "stone" + std::to_string(i + 1);
        const ePoint3 at(-40.0f - 28.0f * float(i), -150.0f + 22.0f * float(i), stoneZ[i]);
        place(n.c_str(), stones, meshbuild::cube(9), at, i == 2 ? "levels/demo/sign.bmp" : "levels/demo/brick.tga");
    }
}

// A cart that rides a Bezier path, once round its four knots every 90
// frames (track "ride"): a pivot whose position is the path point at a 0..1
// curve, both under the transform that places the path.
void pathRider(eGroup* parent)
{
    auto* place = new eTransform("pathPlace", parent);
    place->local = place->setWorld(eSRP(kIdentity, ePoint3(60, -40, -25), 1.0f));
    auto* spline = new eSpline3D;
    spline->addKnot(ePoint3(0, 0, 0), ePoint3(-20, 0, 0), ePoint3(20, 0, 0), "start");
    spline->addKnot(ePoint3(60, 30, 0), ePoint3(45, 10, 0), ePoint3(75, 50, 0), "bend");
    spline->addKnot(ePoint3(60, 90, 10), ePoint3(70, 75, 5), ePoint3(50, 105, 15), "top");
    spline->addKnot(ePoint3(0, 60, 0), ePoint3(20, 70, 0), ePoint3(-20, 50, 0), "end");
    spline->length = 220;
    auto* path = new eBezierSplineNode;
    path->setName("ridePath");
    path->addSpline(spline);
    place->attachChild(path, -1);

    auto* along = new eFloatLeafCtrl;
    along->addKey(eKey<float>(0, 0, 1, 1));
    along->addKey(eKey<float>(90, 1, 1, 1));
    auto* rider = new ePivot("rider", place);
    rider->addTrack(new eTrack("ride", 0, 90, LOOP_REPEAT));
    // The placement is the curve's own, not a motion added each step.
    rider->flags &= ~(PIVOT_CTRL_MOTION | PIVOT_CTRL_BLENDED);
    rider->ctrl = new eSRPCombineCtrl(new ePathConstrainCtrl(path, along), nullptr, nullptr);
    new eNode("cart", rider);
    rider->play(rider->getAnimByName("ride"), 0, 0);
}

// Thirty rocks in front of the crate: one cube drawn once per instance,
// scattered, scaled and tinted from grey to brown. Queries meet the field's
// cube once, in the field's own space, at the origin where no instance is
// drawn: so that cube collides with nothing, and the rock that stops the hero
// south of the start is an ordinary one at the origin, sharing the cube's
// geometry and material, drawn where it is met.
void rockField(eGroup* world)
{
    auto* field = new eMultiTransform;
    field->setName("rockField");
    world->attachChild(field, -1);
    mesh("rock", field, meshbuild::cube(8), "levels/demo/brick.tga");
    auto* rock = static_cast<eTriMesh*>(field->getIthChild(0));
    rock->setNoCollisionFlags(0x00FF);
    rock->setALBox(nullptr);
    eBox3 bound;
    rock->getGeoSet()->getBound(bound);
    auto* originRock = new eTriMesh("originRock", world, rock->getMaterial(), bound);
    originRock->setGeoSet(rock->getGeoSet());
    const int rows = 5, columns = 6;
    field->setMatrixCount(rows * columns);
    for (int i = 0; i < rows * columns; ++i) {
        const float jitterX = float((i * 37) % 11) - 5.0f, jitterY = float((i * 53) % 13) - 6.0f;
        const float scale = 0.6f + 0.1f * float((i * 7) % 9);
        const eQuat turn(ePoint3(0, 0, 1), (i * 9973) % 65536, true);
        eMatrix4 m = eSRP(turn, ePoint3(-270.0f + 34.0f * float(i % columns) + jitterX,
                                        -230.0f + 30.0f * float(i / columns) + jitterY, -10.0f),
                          scale)
                         .toMatrix4();
        field->setMatrix(i, m);
        // Red, green, blue, alpha in memory order: stone, sand, slate, moss
        // and rust, each a little lighter or darker.
        static const unsigned char tints[5][3] = {
            {215, 215, 210}, {235, 205, 145}, {140, 160, 205}, {150, 200, 130}, {225, 145, 105}};
        const float light = 0.75f + 0.05f * float((i * 11) % 6);
        unsigned char rgba[4] = {0, 0, 0, 255};
        for (int k = 0; k < 3; ++k)
            rgba[k] = (unsigned char)std::min(255.0f, float(tints[i % 5][k]) * light);
        unsigned colour;
        std::memcpy(&colour, rgba, 4);
        field->setColor(i, colour);
    }
    field->preProcess();
}

const char* const kWindmillFile = "objects/windmill.ar";

// The shared windmill: a brick tower and four blades on a hub that turns
// once every 60 frames (track "spin", one track of a track-blending
// controller), inside an environment with a lamp of its own: the level
// lights it instead, so loading the file dissolves both.
bool saveWindmillFile()
{
    eRef<eScene> mill(new eScene);
    mill->setName("windmill");
    auto* own = new eEnvironment("millLight");
    mill->attachChild(own, -1);
    auto* lamp = new eOmniLight;
    lamp->setName("millLamp");
    own->attachChild(lamp, -1);
    own->lights.add(eRef<eLight>(lamp));
    mesh("tower", place("towerPlace", own, ePoint3(0, 0, 0)), meshbuild::column(9, 80, 3), "levels/demo/brick.tga");
    auto* hub = new ePivot("hub", own);
    hub->local = hub->setWorld(eSRP(kIdentity, ePoint3(0, -11, 72), 1.0f));
    hub->setInitialSRP(hub->local);
    hub->addTrack(new eTrack("spin", 0, 60, LOOP_REPEAT));
    hub->flags &= ~(PIVOT_CTRL_MOTION | PIVOT_CTRL_BLENDED);
    auto* at = new ePoint3LeafCtrl;
    at->addKey(pointKey(0, ePoint3(0, -11, 72), ePoint3(0, 0, 0)));
    at->addKey(pointKey(60, ePoint3(0, -11, 72), ePoint3(0, 0, 0)));
    auto* spin = new eRotationLeafCtrl;
    spin->beforeType = spin->afterType = OORT_CYCLE;
    for (int k = 0; k <= 3; ++k) {
        const eQuat q(ePoint3(0, 1, 0), k == 3 ? 65535 : k * 21845, true);
        spin->addKey(eKey<eQuat>(20.0f * k, q, q, q));
    }
    auto* track = new eSRPMultiCtrl;
    track->addTrack(new eSRPCombineCtrl(at, spin, nullptr));
    hub->ctrl = static_cast<eCtrl<eSRP>*>(track);
    for (int k = 0; k < 4; ++k) {
        auto* blade = new eTransform("blade", hub);
        blade->local = blade->setWorld(eSRP(eQuat(ePoint3(0, 1, 0), k * 16384, true), ePoint3(0, 0, 0), 1.0f));
        mesh("sail", blade, meshbuild::wall(12, 48, 1), "levels/demo/sign.bmp", eMaterial::TWO_SIDED);
    }
    hub->play(hub->getAnimByName("spin"), 0, 0);
    const eString path = eFS::getBuildPath() + kWindmillFile;
    if (!save(*path, mill))
        return false;
    // The level takes the windmill from the archive cache, as a load of the
    // file leaves it there: the tool can save the geometry it built, not
    // geometry it loaded.
    theFactory.add(path, mill, &loadArchive);
    return true;
}

// Two windmills flanking the wall, one shared scene between them. Their
// places come before the lighting scope that the first reference appends,
// so the proxies queue their placements before the manager draws.
void placeWindmills(eScene* scene)
{
    const ePoint3 spots[] = {ePoint3(-250, 170, -28), ePoint3(255, 160, -30)};
    eTransform* places[2];
    for (int i = 0; i < 2; ++i)
        places[i] = place(("windmill" + std::to_string(i + 1)).c_str(), scene, spots[i], 1.0f - 0.15f * float(i));
    for (eTransform* at : places)
        at->attachChild(eXRefManager::factoryXRefScene(eFS::getBuildPath() + kWindmillFile), -1);
}

// The sentry's script: Sentry { default Watch { default Scan, Alarm }, Rest },
// with its collision sphere and its watch range in string properties, and a
// node reference "#1" to the beacon. Scanning wakes the beacon ten frames
// later; when a beacon says it has seen something, the watch turns to alarm,
// five frames after that every beacon is told, and after twenty frames of
// alarm the sentry scans again.
eRef<Namespace> sentryScript()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Sentry");
    ns->setDepth(0);
    declareRootGadgets(ns);
    ns->setNumNodes(2);
    ns->addNodePath(".");
    ns->addNodePath("/*/beacon");
    ns->addNodeRef(new NodeRef("me", &Actor::_TypeInfo, 0));
    auto* beacon = new NodeRef("#1", &Actor::_TypeInfo, 1);
    ns->addNodeRef(beacon);
    State* watch = addState(ns, "Watch", true);
    State* scan = addState(watch, "Scan", true);
    State* alarm = addState(watch, "Alarm", false);
    addState(ns, "Rest", false);
    ns->addStringProp("misc", new StringProperty("sphere.radius", "12.0"));
    watch->addStringProp("watch", new StringProperty("range", "150.0"));
    scan->setEnterCode(new AfterInstruction(10.0f, new NodeRefSendInstruction(beacon, "wake", nullptr)));
    watch->addWhen(new ActorClassWhen("Beacon", "seen", new ShiftInstruction(alarm, watch)));
    alarm->setEnterCode(new AfterInstruction(5.0f, new McastClassInstruction("Beacon", "alarm")));
    alarm->setUpdateCode(
        new IfInstruction(new StatusInstruction(1, "elapsed", new eFloat(20.0f)), new ShiftInstruction(scan, watch)));
    return ns;
}

// The beacon's script: Beacon [beacon] { default Lamp { default Dark,
// Lit (rise), Blink (blink) } }. The sentry's wake lights it: its post rises
// on the track beacon_rise, and when the rise has finished it tells every
// actor whose name begins with "sentr" that it has seen something. The
// sentry's alarm sets it bobbing on beacon_blink.
eRef<Namespace> beaconScript()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Beacon");
    ns->setDepth(0);
    ns->setAnimPrefix("beacon");
    declareRootGadgets(ns);
    State* lamp = addState(ns, "Lamp", true);
    addState(lamp, "Dark", true);
    State* lit = addState(lamp, "Lit", false);
    lit->setAnimName("rise");
    State* blink = addState(lamp, "Blink", false);
    blink->setAnimName("blink");
    lamp->addWhen(new ActorInstanceWhen("sentry", "wake", new ShiftInstruction(lit, lamp)));
    lamp->addWhen(new ActorInstanceWhen("sentry", "alarm", new ShiftInstruction(blink, lamp)));
    lit->addWhen(new GadgetInstanceWhen(0, "finished", new McastInstanceInstruction("sentr", "seen")));
    return ns;
}

// An actor that runs its script from the level's own archive, with a post
// for a body.
Actor* scriptedPost(eGroup* world, const char* name, const ePoint3& at, eRef<Namespace> script, float height)
{
    auto* post = new Actor(name);
    world->attachChild(post, -1);
    post->local = post->setWorld(eSRP(kIdentity, at, 1.0f));
    post->setNamespace(script);
    // Without tracks of its own the actor advances, and its script runs,
    // only while it is not paused.
    post->resume();
    mesh((std::string(name) + "Post").c_str(), post, meshbuild::column(7, height, 3), "levels/demo/sign.bmp");
    return post;
}

// The beacon's two tracks, in its own place: beacon_rise (frames 0 to 6,
// once) lifts the post by 8 units; beacon_blink (frames 10 to 20, looping)
// bobs it between that height and 4 units lower.
void beaconTracks(Actor* beacon, const ePoint3& at)
{
    const ePoint3 up(0, 0, 8), half(0, 0, 4), still(0, 0, 0);
    auto* rise = new ePoint3LeafCtrl;
    rise->addKey(pointKey(0, at, still));
    rise->addKey(pointKey(6, at + up, still));
    auto* bob = new ePoint3LeafCtrl;
    bob->beforeType = bob->afterType = OORT_CYCLE;
    bob->addKey(pointKey(10, at + up, still));
    bob->addKey(pointKey(15, at + half, still));
    bob->addKey(pointKey(20, at + up, still));
    beacon->addTrack(new eTrack("beacon_rise", 0, 6, LOOP_SINGLE));
    beacon->addTrack(new eTrack("beacon_blink", 10, 20, LOOP_REPEAT));
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(rise, nullptr, nullptr));
    curves->addTrack(new eSRPCombineCtrl(bob, nullptr, nullptr));
    beacon->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    // The curves give the post's place itself, not a motion to add to it:
    // every rise starts from the ground again.
    beacon->flags &= ~PIVOT_CTRL_MOTION;
}

// The sentry, a post on the terrain between the hero and the stepping
// stones, and the beacon it watches with.
void sentry(eGroup* world)
{
    scriptedPost(world, "sentry", ePoint3(-40, -70, -32), sentryScript(), 40);
    const ePoint3 beaconAt(-10, -95, -32);
    beaconTracks(scriptedPost(world, "beacon", beaconAt, beaconScript(), 24), beaconAt);
}

// The shrine, a persistent actor: Shrine { default Lit, Spent }, its
// script declared persistent, so the level list tracks it. Told "use" by
// anyone, it turns to Spent, a terminal state: the level list records it as
// gone when the level ends, and at the next visit its "finalize" turns it
// to Spent at once. It has no body of its own.
void shrine(eGroup* world)
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Shrine");
    ns->setDepth(0);
    ns->setPersistent(true);
    declareRootGadgets(ns);
    addState(ns, "Lit", true);
    State* spent = addState(ns, "Spent", false);
    spent->setTerminal(true);
    ns->addWhen(new WorldWhen("use", new ShiftInstruction(spent, ns)));
    ns->addWhen(new WorldWhen("finalize", new ShiftInstruction(spent, ns)));
    auto* actor = new Actor("shrine");
    world->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, ePoint3(-70, -20, -30), 1.0f));
    actor->setNamespace(ns);
    actor->resume();
}

// The level's star, an item to collect that the level list asks what it
// counts as (Star { ePowerUp, powerUp.type "power_star" }), with a body and
// a box (misc.cylinder) through which the hero touches it.
void item(eGroup* world, const char* name, const char* script, const eTypeInfo* gadget, const ePoint3& at,
          const char* powerUpType)
{
    eRef<Namespace> ns(new Namespace);
    ns->setName(script);
    ns->setDepth(0);
    declareRootGadgets(ns);
    ns->addGadget(GadgetDesc(gadget, 3, gadget->getName()));
    ns->setNumGadgets(4);
    if (powerUpType) {
        ns->addStringProp("powerUp", new StringProperty("type", powerUpType));
        ns->addStringProp("misc", new StringProperty("cylinder.radius", "20"));
        ns->addStringProp("misc", new StringProperty("cylinder.height", "40"));
    }
    addState(ns, "Idle", true);
    auto* actor = new Actor(name);
    world->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, at, 1.0f));
    actor->setNamespace(ns);
    actor->resume();
    if (powerUpType) {
        // A golden cube on its corner; the actor's box finds the hero, the
        // body itself stops nobody.
        eTriMesh* body = mkscene::surface(std::string(name) + "Body", actor, meshbuild::cube(9),
                                          eSRP(eQuat(ePoint3(1, 1, 0), 8192, false), ePoint3(0, 0, 22), 1.0f), 0,
                                          "levels/demo/brick.tga", mkscene::Tint{255, 220, 40});
        body->setNoCollisionFlags(0x00FF);
    }
}

// A transform under parent held at its place by a keyframed track, the kind
// of controller the crane puts its offsets over.
eTransform* craneArm(const char* name, eGroup* parent, const ePoint3& at)
{
    eTransform* arm = place(name, parent, at);
    auto* still = new ePoint3LeafCtrl;
    still->addKey(pointKey(0, at, ePoint3(0, 0, 0)));
    auto* tracks = new eSRPMultiCtrl;
    tracks->addTrack(new eSRPCombineCtrl(still, nullptr, nullptr));
    arm->ctrl = static_cast<eCtrl<eSRP>*>(tracks);
    return arm;
}

// The crane game's booth (Crane { ePadGadget, eDzwig }), the level's other
// item to collect: a thousand medals tied to persistent float 6. Its trolley
// runs along x and the hook under it along y, 40 units each way, once a
// script says "start"; until then the stick leaves them still.
void craneBooth(eGroup* world)
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Crane");
    ns->setDepth(0);
    declareRootGadgets(ns);
    ns->addGadget(GadgetDesc(&ePadGadget::_TypeInfo, 3, "ePadGadget"));
    ns->addGadget(GadgetDesc(&eDzwig::_TypeInfo, 4, "eDzwig"));
    ns->setNumGadgets(5);
    const struct {
        const char* key;
        const char* text;
        float value;
    } props[] = {{"dirXTransform", "craneTrolley", 0}, {"dirYTransform", "craneHook", 0},
                 {"xRange", nullptr, 40}, {"yRange", nullptr, 40}};
    for (const auto& p : props) {
        auto* prop = new Property(p.key);
        if (p.text)
            prop->setStringValue(p.text);
        else
            prop->setFloatValue(p.value);
        prop->setGadgetIndex(4);
        ns->addProp(prop);
    }
    addState(ns, "Idle", true);
    ns->fixProperties();
    auto* actor = new Actor("crane");
    world->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, ePoint3(-85, -40, -30), 1.0f));
    actor->setNamespace(ns);
    craneArm("craneHook", craneArm("craneTrolley", actor, ePoint3(0, 0, 30)), ePoint3(0, 0, -10));
    actor->resume();
}

void items(eGroup* world)
{
    item(world, "star", "Star", &ePowerUp::_TypeInfo, ePoint3(-55, -40, -30), "power_star");
    craneBooth(world);
}

// The door's four tracks, which its script's states name: the actor is the
// hinge, in place, turning about z. "shut" holds it shut (frames 0 to 10),
// "open" swings it a quarter turn clockwise, away from the camera's flight
// (10 to 25, once), "stand" holds it open (25 to 35) and "close" swings it
// shut again (35 to 50, once).
void doorTracks(Actor* door, const ePoint3& at)
{
    const struct {
        const char* name;
        float from, to;
        float fromTurn, toTurn; // quarter turns
        int loop;
    } tracks[] = {
        {"shut", 0, 10, 0, 0, LOOP_REPEAT},
        {"open", 10, 25, 0, -1, LOOP_SINGLE},
        {"stand", 25, 35, -1, -1, LOOP_REPEAT},
        {"close", 35, 50, -1, 0, LOOP_SINGLE},
    };
    // Both ends on the same side of the quaternion sphere, so the swing takes
    // the short way; the tangents hold each key.
    const auto key = [](float time, float quarters) {
        const float half = quarters * 0.25f * 3.14159265f;
        const eQuat q(0, 0, std::sin(half), std::cos(half));
        return eKey<eQuat>(time, q, q, q);
    };
    auto* curves = new eSRPMultiCtrl;
    for (const auto& t : tracks) {
        door->addTrack(new eTrack(t.name, t.from, t.to, t.loop));
        auto* still = new ePoint3LeafCtrl;
        still->addKey(pointKey(t.from, at, ePoint3(0, 0, 0)));
        still->addKey(pointKey(t.to, at, ePoint3(0, 0, 0)));
        auto* swing = new eRotationLeafCtrl;
        swing->addKey(key(t.from, t.fromTurn));
        swing->addKey(key(t.to, t.toTurn));
        curves->addTrack(new eSRPCombineCtrl(still, swing, nullptr));
    }
    door->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    // The curves give the hinge's place itself, not a motion to add to it.
    door->flags &= ~PIVOT_CTRL_MOTION;
}

// A door in a brick frame, its leaf an actor whose script the level's load
// compiles from the disc (scripts/door.def), and in front of it a box zone
// that tells the door "open" when the free camera's actor comes in.
void door(eScene* scene, eGroup* world)
{
    const ePoint3 at = kDoorAt, leafSize(60, 0, 90);
    for (int side = 0; side < 2; ++side)
        mesh(side ? "doorPostRight" : "doorPostLeft",
             place(side ? "doorPostRightPlace" : "doorPostLeftPlace", world,
                   at + ePoint3(side ? leafSize.x + 8 : -8, 0, 0)),
             meshbuild::column(6, leafSize.z + 12, 3), "levels/demo/brick.tga");
    auto* leaf = new Actor("door");
    world->attachChild(leaf, -1);
    leaf->local = leaf->setWorld(eSRP(kIdentity, at, 1.0f));
    leaf->setInitialSRP(leaf->local);
    leaf->setScriptName("scripts/door.def");
    doorTracks(leaf, at);
    // The hinge is the leaf's left edge.
    mesh("doorLeaf", place("doorLeafPlace", leaf, ePoint3(leafSize.x / 2, 0, 0)),
         meshbuild::wall(leafSize.x, leafSize.z, 3), "levels/demo/sign.bmp", eMaterial::TWO_SIDED);

    auto* zone = new eBoxZone(eBox3(kDoorZoneMin, kDoorZoneMax));
    zone->setName("doorZone");
    place("doorZonePlace", scene, ePoint3(0, 0, 0))->attachChild(zone, -1);
    eAction open(leaf, "open", nullptr, 0.0f, false);
    zone->addEnterAction(open);
}

// The hero's course, around the start point "heroStart" (0, 100) on the
// terrain: straight ahead (+y) an upright collision cylinder, to the left a
// tilted one leaning towards the start, to the right a drum the hero can
// stand on (an actor's cylinder shape, its top 20 above the terrain), and
// behind the start to the right a turntable, a platform actor turning once
// every 120 frames, and a landing on the way to it. The deck keeps clear of
// the origin, where the queries meet the rock field's instanced cube
// untransformed. The cylinders are collision-only and draw nothing.
void heroCourse(eScene* scene, eGroup* world)
{
    place("heroStart", scene, ePoint3(0, 100, 0));
    // The game's start point: the level load makes it the start check point,
    // where the application puts the hero.
    auto* start = new eProxy("pim01", scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(kIdentity, ePoint3(0, 100, 0), 1.0f));
    const struct {
        const char* name;
        eSRP at;
        float radius, height;
    } cylinders[] = {
        {"uprightCylinder", eSRP(kIdentity, ePoint3(0, 180, -40), 1.0f), 15, 100},
        // A twelfth of a turn about y (turned as eQuat turns, the transposed
        // way): the top leans towards +x, its end 50 from the start.
        {"tiltedCylinder", eSRP(eQuat(ePoint3(0, 1, 0), -5461, true), ePoint3(-110, 100, -40), 1.0f), 12, 120},
    };
    for (const auto& c : cylinders) {
        auto* t = new eTransform((std::string(c.name) + "Place").c_str(), world);
        t->local = t->setWorld(c.at);
        auto* node = new eCylNode;
        node->setName(c.name);
        node->setNoCollisionFlags(0);
        t->attachChild(node, -1);
        node->setRadius(c.radius);
        node->setHeight(c.height);
        new eALBox(node, node->freshBoxBound());
    }

    auto* drum = new Actor("drum");
    world->attachChild(drum, -1);
    drum->local = drum->setWorld(eSRP(kIdentity, ePoint3(110, 100, -30), 1.0f));
    drum->setScriptName("scripts/drum.def");
    // Without tracks of its own the drum's script runs only while it is not
    // paused.
    drum->resume();

    const ePoint3 turntableAt(55, 35, -8);
    auto* turntable = new Actor("turntable");
    world->attachChild(turntable, -1);
    turntable->local = turntable->setWorld(eSRP(kIdentity, turntableAt, 1.0f));
    turntable->setInitialSRP(turntable->local);
    turntable->setScriptName("scripts/turntable.def");
    turntable->addTrack(new eTrack("turn", 0, 120, LOOP_REPEAT));
    auto* still = new ePoint3LeafCtrl;
    still->addKey(pointKey(0, turntableAt, ePoint3(0, 0, 0)));
    still->addKey(pointKey(120, turntableAt, ePoint3(0, 0, 0)));
    auto* spin = new eRotationLeafCtrl;
    spin->afterType = OORT_CYCLE;
    for (int k = 0; k <= 4; ++k)
        spin->addKey(turnKey(30.0f * float(k), k == 4 ? 65535 : k * 16384));
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(still, spin, nullptr));
    turntable->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    // The curves give the platform's place itself, not a motion to add to it.
    turntable->flags &= ~PIVOT_CTRL_MOTION;
    // The deck is the platform's own mesh, so that what stands on it has the
    // turning actor as its parent transform; a skirt hangs below it.
    mesh("turntableDeck", turntable, meshbuild::floor(70, 70, 2), "levels/demo/brick.tga");
    mesh("turntableSkirt", place("turntableSkirtPlace", turntable, ePoint3(0, 0, -40)),
         meshbuild::column(35, 40, 1), "levels/demo/sign.bmp");
    // The deck stands 22 above the terrain on the way from the start, more
    // than the hero steps up: a landing on that way halves the climb. It
    // reaches under the deck, so the hero is on it until the rim comes by.
    mesh("turntableLanding", place("turntableLandingPlace", world, ePoint3(22, 73, -18)), meshbuild::floor(40, 40, 1),
         "levels/demo/brick.tga");
}

// Visibility sets and simple occluders, for the level load's passes. From
// "vsWalkStart", in the open east of the door, the hero walks straight on
// (-y, where it faces) through a start zone ("ZS:tower;lookout": the tower
// and the lookout shown, the banner hidden), a forwarder ("MF:lookout": the
// lookout shown while the hero is inside, hidden as it leaves) and a
// doorway ("SW:banner;-tower", a zone under a transform of that name) that
// the level load splits into a slab showing the banner and hiding the tower
// on its far side and one doing the opposite on the near side. The parts
// draw but never collide; the lookout is an actor, so the load switches it
// through a group put above it. The zones watch the disc's hero, whose
// script class is "Murok".
// Away from the walks, two groups of three copies of a boulder (a proxy of
// build/gcn/objects/boulder.ar, named in objects/px_simple_occ.TXT) stand
// on the terrain, whose vertex colours the load's conversion turns into
// each copy's grey.
void visibilityAndOccluders(eScene* scene, eGroup* world)
{
    const auto shownOnly = [](eGroup* parent, const char* name, SavableGeoSet* set, const char* texture) {
        eRef<eBitmap> bitmap = eBitmap::load(texture);
        auto* material = new eMaterial(static_cast<eBitmap*>(bitmap));
        material->name = texture;
        material->state = new eMaterialState;
        auto* m = new eTriMesh;
        m->setName(name);
        m->setMaterial(material);
        m->geoSet = set;
        parent->attachChild(m, -1);
    };
    shownOnly(place("VS-tower", world, ePoint3(215, -120, -30)), "towerBody", meshbuild::column(8, 90, 3),
              "levels/demo/brick.tga");
    shownOnly(place("VS-banner", world, ePoint3(310, -230, -25)), "bannerCloth", meshbuild::wall(40, 50, 1),
              "levels/demo/sign.bmp");
    auto* lookout = new Actor("VS-lookout");
    world->attachChild(lookout, -1);
    lookout->local = lookout->setWorld(eSRP(kIdentity, ePoint3(220, -200, -30), 1.0f));
    shownOnly(lookout, "lookoutBody", meshbuild::column(6, 60, 2), "levels/demo/sign.bmp");

    const auto zone = [](eGroup* parent, const char* name, const eBox3& box) {
        auto* z = new eBoxZone(box);
        z->setName(name);
        z->getSensor()->setKind("Murok");
        parent->attachChild(z, -1);
    };
    place("vsWalkStart", scene, ePoint3(265, -40, 0));
    zone(scene, "ZS:tower;lookout", eBox3(ePoint3(225, -80, -100), ePoint3(305, 0, 100)));
    zone(scene, "MF:lookout", eBox3(ePoint3(225, -140, -100), ePoint3(305, -100, 100)));
    // 40 deep: the slabs reach 100 either way of y = -170.
    zone(place("SW:banner;-tower", scene, ePoint3(265, -170, -30)), "doorway",
         eBox3(ePoint3(-40, -20, -70), ePoint3(40, 20, 130)));

    // The boulder's file: one mesh, neither boxed nor colliding, so that it
    // joins no scene and no trace finds it.
    eRef<eGroup> boulder(new eGroup("boulder", nullptr));
    shownOnly(place("boulderPlace", boulder, ePoint3(0, 0, 6)), "boulderMesh", meshbuild::cube(7),
              "levels/demo/brick.tga");
    save("build/gcn/objects/boulder.ar", boulder);
    const struct {
        const char* group;
        ePoint3 at[3];
    } fields[] = {
        {"bouldersNorth", {ePoint3(-290, 250, -30), ePoint3(-260, 270, -30), ePoint3(-235, 240, -30)}},
        {"bouldersSouth", {ePoint3(60, -270, -30), ePoint3(95, -250, -30), ePoint3(125, -285, -30)}},
    };
    for (const auto& f : fields) {
        auto* group = new eGroup(f.group, world);
        for (int i = 0; i < 3; ++i) {
            auto* copy = new eProxy(("boulder" + std::to_string(i + 1)).c_str(), group, "objects/boulder.ar",
                                    eProxy::GEOPROXY);
            copy->local = copy->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 7000 * i, true), f.at[i], 1.0f + 0.2f * float(i)));
        }
    }
}


// A mesh under its own place at `at`, drawn from both sides, whose material
// has this surface type.
void surfaceMesh(const char* name, eGroup* parent, const ePoint3& at, eGeoSet* set, uint32_t type)
{
    eTransform* t = place((std::string(name) + "Place").c_str(), parent, at);
    mesh(name, t, set, "levels/demo/sign.bmp", eMaterial::TWO_SIDED);
    eNode* made = t->children[0];
    static_cast<eTriMesh*>(made)->getMaterial()->physicProp.surfaceType = type;
}

// The walking hero's course, to the right of the turntable, where the terrain
// falls away: a brick step whose top, at -8, stands 10 above the terrain
// where the way from the turntable meets its front (x 170), 45 deep and 45
// wide; on its far edge a slope rising at 70 degrees, too steep to walk up,
// so the hero stops below it. Behind the start, on the hero's left, clear
// of him, the drum and the upright cylinder, and facing the other way, his
// companion (an actor with the hero's body and the script
// characters/pim/scripts/companion.def), who walks on the way he faces on
// a scripted stick, towards the brick wall.
void walkingCourse(eGroup* world)
{
    const float front = 170, y = 20, top = -8, depth = 45, width = 45, rise = 70, length = 60;
    const eQuat quarter(ePoint3(0, 0, 1), 16384, true);
    mesh("walkStepTop", place("walkStepTopPlace", world, ePoint3(front + depth / 2, y, top)),
         meshbuild::floor(depth, width, 2), "levels/demo/brick.tga");
    // The front face, from below the terrain up to the top, facing the way.
    auto* face = new eTransform("walkStepFrontPlace", world);
    face->local = face->setWorld(eSRP(quarter, ePoint3(front, y, top - 14), 1.0f));
    mesh("walkStepFront", face, meshbuild::wall(width, 14, 2), "levels/demo/brick.tga", eMaterial::TWO_SIDED);
    // The slope: a floor turned about y so that it climbs towards +x, its
    // low edge on the step's far edge. eQuat turns the transposed way (see
    // the tilted cylinder): a positive angle about y lifts +x.
    const float radians = rise * 3.14159265f / 180.0f;
    auto* slope = new eTransform("walkSlopePlace", world);
    const ePoint3 middle(front + depth + std::cos(radians) * length / 2, y, top + std::sin(radians) * length / 2);
    slope->local = slope->setWorld(eSRP(eQuat(ePoint3(0, 1, 0), int(rise * 182.04445f), true), middle, 1.0f));
    mesh("walkSlope", slope, meshbuild::floor(length, width, 3), "levels/demo/sign.bmp", eMaterial::TWO_SIDED);

    // The companion's body is the hero's, built from the same text (laid out
    // on the disc under characters/pim/) into the level itself; the level's
    // load compiles the script it names. Without footsteps: the hero's
    // samples are read with the hero, which a run without him never loads.
    Actor* companion =
        herobuild::build(herobuild::read(DVDHostRoot() + "/output/characters/pim"), "companion", false);
    world->attachChild(companion, -1);
    companion->local = companion->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), ePoint3(45, 140, 0), 1.0f));
    companion->setInitialSRP(companion->local);
    companion->setScriptName("characters/pim/scripts/companion.def");
}

// The hero's hanging course. Down and to the left of "heroStart" a floor
// mark of surface type EARWALK lies under an EARWALK ceiling 140 above the
// terrain, and beyond that ceiling, where the hero's way goes on, an
// ordinary ceiling at the same height: the hero's script hangs the hero from
// the ceiling when it steps onto the mark. Up and to the right, past a floor
// mark of type CLIMB (where the script has the hero reach for ledges), the
// ledge lift: a pivot with a slab 100 above the terrain whose front edge,
// facing the start, is an edge list; it slides 15 to and fro along that edge
// and swings 15 degrees about its middle, once every 120 frames.
void hangingCourse(eGroup* world)
{
    constexpr uint32_t kNormal = 0, kClimb = 2, kEarwalk = 3;
    surfaceMesh("earwalkCeiling", world, ePoint3(-25, 20, 110), meshbuild::floor(50, 50, 2), kEarwalk);
    surfaceMesh("plainCeiling", world, ePoint3(-25, -20, 110), meshbuild::floor(50, 30, 2), kNormal);
    surfaceMesh("earwalkMark", world, ePoint3(-22, 32, -22), meshbuild::floor(20, 16, 1), kEarwalk);
    surfaceMesh("climbMark", world, ePoint3(71, 171, -22), meshbuild::floor(16, 16, 1), kClimb);

    // Turned so that its local x runs across the way from the start, its
    // local -y towards the start. A pivot, not an actor: the ledge finder
    // searches no actor. Its own broad-phase box, which moves with it, lists
    // it to the hero's queries.
    const ePoint3 liftAt(97, 190, 65), along(0.70710678f, -0.70710678f, 0);
    constexpr int kFacing = 8192, kSwing = 2731;
    auto* lift = new ePivot("ledgeLift", world);
    lift->local = lift->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), kFacing, true), liftAt, 1.0f));
    lift->setNoCollisionFlags(0);
    lift->addTrack(new eTrack("sway", 0, 120, LOOP_REPEAT));
    auto* slide = new ePoint3LeafCtrl;
    slide->afterType = OORT_CYCLE;
    const float offsets[] = {0, 15, 0, -15, 0};
    const int swings[] = {0, kSwing, 0, -kSwing, 0};
    auto* swing = new eRotationLeafCtrl;
    swing->afterType = OORT_CYCLE;
    for (int k = 0; k < 5; ++k) {
        slide->addKey(pointKey(30.0f * float(k), liftAt + along * offsets[k], ePoint3(0, 0, 0)));
        swing->addKey(turnKey(30.0f * float(k), kFacing + swings[k]));
    }
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(slide, swing, nullptr));
    lift->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    // The curves give the lift's place itself.
    lift->flags &= ~PIVOT_CTRL_MOTION;
    lift->setALBox(new eALBox(lift, eBox3(liftAt - ePoint3(50, 50, 20), liftAt + ePoint3(50, 50, 20))));
    eTransform* slabPlace = place("liftSlabPlace", lift, ePoint3(0, 0, 5));
    mesh("liftSlab", slabPlace, meshbuild::floor(60, 10, 2), "levels/demo/brick.tga", eMaterial::TWO_SIDED);
    // Found through the lift's box, which moves; a box of its own would not.
    static_cast<eNode*>(slabPlace->children[0])->setALBox(nullptr);
    auto* ledge = new eGeoEdge;
    ledge->setName("liftLedge");
    ledge->setNoCollisionFlags(0);
    ledge->edges = new eGeoArray<ePoint4>(2);
    ledge->edges->data[0] = ePoint4(-30, -5, 5, 1);
    ledge->edges->data[1] = ePoint4(30, -5, 5, 1);
    lift->attachChild(ledge, -1);
    lift->play(lift->getAnimByName("sway"), 0, 0);
}

// The hero's jumping course, south-west of "heroStart" along y = -22, between
// the old crate and the stepping stones: a crate 40 high whose top stands
// some 37 above the terrain, too high to walk up; above its west half, 136
// over its top, an EARWALK ceiling the hero hangs from when he comes up
// into it; further west a moving ledge, a slab some 135 above the terrain
// whose front edge, facing the start, is an edge list, rising and sinking
// 12 once every 120 frames; west of the ledge a spring trunk
// (scripts/springTrunk.def) that flings him westwards; and past the
// terrain's west edge at x -320 the pit, the void where nothing lies below.
void jumpingCourse(eGroup* world)
{
    constexpr uint32_t kEarwalk = 3;
    mesh("jumpCrate", place("jumpCratePlace", world, ePoint3(-130, -22, -23)), meshbuild::cube(20), "levels/demo/sign.bmp");
    surfaceMesh("jumpCeiling", world, ePoint3(-158, -22, 133), meshbuild::floor(64, 50, 2), kEarwalk);

    // Turned so that its local -y faces +x, the way the hero comes; a pivot
    // with a broad-phase box of its own that moves with it, as the ledge
    // lift's.
    const ePoint3 ledgeAt(-245, -22, 92);
    constexpr int kFacing = 49152;
    auto* ledge = new ePivot("jumpLedge", world);
    ledge->local = ledge->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), kFacing, true), ledgeAt, 1.0f));
    ledge->setNoCollisionFlags(0);
    ledge->addTrack(new eTrack("bob", 0, 120, LOOP_REPEAT));
    auto* bob = new ePoint3LeafCtrl;
    bob->afterType = OORT_CYCLE;
    const float heights[] = {0, 12, 0, -12, 0};
    for (int k = 0; k < 5; ++k)
        bob->addKey(pointKey(30.0f * float(k), ledgeAt + ePoint3(0, 0, heights[k]), ePoint3(0, 0, 0)));
    auto* still = new eRotationLeafCtrl;
    still->addKey(turnKey(0, kFacing));
    still->addKey(turnKey(120, kFacing));
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(bob, still, nullptr));
    ledge->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    ledge->flags &= ~PIVOT_CTRL_MOTION;
    ledge->setALBox(new eALBox(ledge, eBox3(ledgeAt - ePoint3(40, 40, 30), ledgeAt + ePoint3(40, 40, 30))));
    eTransform* slabPlace = place("jumpLedgeSlabPlace", ledge, ePoint3(0, 0, 0));
    mesh("jumpLedgeSlab", slabPlace, meshbuild::floor(50, 20, 2), "levels/demo/brick.tga", eMaterial::TWO_SIDED);
    static_cast<eNode*>(slabPlace->children[0])->setALBox(nullptr);
    auto* edge = new eGeoEdge;
    edge->setName("jumpLedgeEdge");
    edge->setNoCollisionFlags(0);
    edge->edges = new eGeoArray<ePoint4>(2);
    edge->edges->data[0] = ePoint4(-25, -10, 0, 1);
    edge->edges->data[1] = ePoint4(25, -10, 0, 1);
    ledge->attachChild(edge, -1);
    ledge->play(ledge->getAnimByName("bob"), 0, 0);

    // The trunk: a low block, 12 high, the hero walks onto; standing on its
    // top, a mesh of the trunk's actor, tells the actor he stepped onto it,
    // and its script hands it to him.
    auto* trunk = new Actor("springTrunk");
    world->attachChild(trunk, -1);
    trunk->local = trunk->setWorld(eSRP(kIdentity, ePoint3(-280, -22, -30), 1.0f));
    trunk->setScriptName("scripts/springTrunk.def");
    trunk->resume();
    mesh("springTrunkBody", trunk, meshbuild::column(15, 12, 1), "levels/demo/brick.tga");
    mesh("springTrunkTop", place("springTrunkTopPlace", trunk, ePoint3(0, 0, 12)), meshbuild::floor(30, 30, 1),
         "levels/demo/brick.tga");
}

// The screen overlays: the binoculars mask the camera's first-person view
// hangs in the screen overlay (build/gcn/binoculars.ar, a geometry file: a
// pivot at the screen's centre whose one track "zoom", 10 frames, shrinks it
// from three times its size to a 640 x 448 plane of the blended eyepiece
// picture), and on the square the periscope actor (scripts/periscope.def),
// which closes the cinema curtains for a short cutscene, then
// shows the torpedo overlay for a while.
bool saveScreenOverlays(eScene* square)
{
    auto* periscope = new Actor("periscope");
    square->attachChild(periscope, -1);
    periscope->setScriptName("scripts/periscope.def");
    periscope->resume();

    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* pivot = new ePivot("binoculars", root);
    pivot->local = pivot->setWorld(eSRP(kIdentity, ePoint3(320, 224, 0), 1.0f));
    pivot->addTrack(new eTrack("zoom", 0, 10, LOOP_SINGLE));
    auto* centre = new ePoint3LeafCtrl;
    centre->constValue = ePoint3(320, 224, 0);
    auto* zoom = new eFloatLeafCtrl;
    zoom->addKey(eKey<float>(0, 3.0f, 0.0f, 0.0f));
    zoom->addKey(eKey<float>(10, 1.0f, 0.0f, 0.0f));
    pivot->ctrl = new eSRPCombineCtrl(centre, nullptr, zoom);
    eRef<eBitmap> bitmap = eBitmap::load("misc/binoculars.tga");
    auto* material = new eMaterial(static_cast<eBitmap*>(bitmap));
    material->name = "misc/binoculars.tga";
    material->flags = uint8_t(eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
    SavableGeoSet* plane = meshbuild::floor(640, 448, 1);
    eBox3 box;
    plane->getBound(box);
    auto* mask = new eTriMesh("mask", pivot, material, box);
    mask->setGeoSet(plane);
    mask->setALBox(nullptr);
    return save("build/gcn/binoculars.ar", root);
}

// On the square the hub's panel actor (scripts/hubPanel.def), which opens the
// menu's level panel after a while and then ends the level on its
// statistics page.
void hubPanelActor(eScene* square)
{
    auto* panel = new Actor("hubPanel");
    square->attachChild(panel, -1);
    panel->setScriptName("scripts/hubPanel.def");
    panel->resume();
}

} // namespace

// Keyed controllers for the level load's passes, with nothing drawn: a
// transform whose placement never changes (keyless curves, which validation
// turns into its placement), one that turns for ever, and a pivot "keyedPivot"
// with two tracks, "swing" (frames 0 to 20) and "lift" (20 to 40), whose arm
// and hand have curves for each track, the hand also a blink that holds for
// both, whose keys the end of the load lays out track by track.
void keyedTracks(eGroup* world)
{
    auto* fixedAt = new ePoint3LeafCtrl;
    fixedAt->constValue = ePoint3(-200, 160, -20);
    place("keyedConstant", world, ePoint3(0, 0, 0))->ctrl = new eSRPCombineCtrl(fixedAt, nullptr, nullptr);
    auto* spin = new eRotationLeafCtrl;
    spin->beforeType = spin->afterType = OORT_CYCLE;
    spin->addKey(turnKey(0, 0));
    spin->addKey(turnKey(30, 32767));
    spin->addKey(turnKey(60, 0));
    auto* spinAt = new ePoint3LeafCtrl;
    spinAt->constValue = ePoint3(-200, 190, -20);
    place("keyedSpinner", world, ePoint3(-200, 190, -20))->ctrl = new eSRPCombineCtrl(spinAt, spin, nullptr);

    const ePoint3 at(-230, 175, -20);
    auto* pivot = new ePivot("keyedPivot", world);
    pivot->local = pivot->setWorld(eSRP(kIdentity, at, 1.0f));
    pivot->setInitialSRP(pivot->local);
    pivot->addTrack(new eTrack("swing", 0, 20, LOOP_REPEAT));
    pivot->addTrack(new eTrack("lift", 20, 40, LOOP_REPEAT));
    const auto curves = [](float from, const ePoint3& a, const ePoint3& b, int turn) {
        auto* move = new ePoint3LeafCtrl;
        move->addKey(pointKey(from, a, ePoint3(0, 0, 0)));
        move->addKey(pointKey(from + 20, b, ePoint3(0, 0, 0)));
        auto* swing = new eRotationLeafCtrl;
        swing->addKey(turnKey(from, 0));
        swing->addKey(turnKey(from + 20, turn));
        return new eSRPCombineCtrl(move, swing, nullptr);
    };
    auto* arm = new eTransform("keyedArm", pivot);
    auto* armCurves = new eSRPMultiCtrl;
    armCurves->addTrack(curves(0, ePoint3(0, 0, 0), ePoint3(0, 0, 0), 4000));
    armCurves->addTrack(curves(20, ePoint3(0, 0, 0), ePoint3(0, 0, 10), 0));
    arm->ctrl = static_cast<eCtrl<eSRP>*>(armCurves);
    auto* hand = new eTransform("keyedHand", arm);
    auto* handCurves = new eSRPMultiCtrl;
    handCurves->addTrack(curves(0, ePoint3(10, 0, 0), ePoint3(12, 0, 0), -2000));
    handCurves->addTrack(curves(20, ePoint3(10, 0, 0), ePoint3(10, 0, 5), 0));
    hand->ctrl = static_cast<eCtrl<eSRP>*>(handCurves);
    auto* blink = new eFloatLeafCtrl;
    blink->addKey(eKey<float>(0, 1, 0, 0));
    blink->addKey(eKey<float>(40, 0, 0, 0));
    hand->visCtrl = blink;
}

// The second level, output/levels/hub/hub.ar: a square paved with the
// disc's textures under a "global_env" environment (a sun and the sky's
// ambient), a basin in its middle and a pillar at each corner, all
// colliding; the start proxy "pim01" stands south of the basin, the hero
// facing it (-y is its forward axis, the way it walks). Round the basin
// stand the bone gadgets' pieces (mkscene_bones.cpp); far east of the
// square lies the level logic corner (mkscene_logic.cpp), far below its east
// side the actor-gadget yard (mkscene_actorgadgets.cpp).
bool saveSquare()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The square: a paved floor round a basin, the second level.";
    scene->bgColour[0] = 0.45f;
    scene->bgColour[1] = 0.55f;
    scene->bgColour[2] = 0.7f;
    scene->ambient = ePoint4(0.3f, 0.3f, 0.3f, 1.0f);
    auto* env = new eEnvironment("global_env");
    scene->attachChild(env, -1);
    auto* sun = new eDirectionalLight("sun", env);
    sun->direction = ePoint3(0.4f, -0.6f, 0.7f);
    sun->diffuse = ePoint4(0.7f, 0.66f, 0.58f, 1.0f);
    sun->ambient = ePoint4(0.0f, 0.0f, 0.0f, 1.0f);
    auto* sky = new eAmbientLight;
    sky->ambient = ePoint4(0.15f, 0.16f, 0.2f, 1.0f);
    env->attachChild(sky, -1);
    env->lights.add(eRef<eLight>(sun));
    env->lights.add(eRef<eLight>(sky));

    mesh("paving", place("pavingPlace", env, ePoint3(0, 0, 0)), meshbuild::floor(800, 800, 8), "levels/demo/brick.tga");
    mesh("basin", place("basinPlace", env, ePoint3(0, 0, 0)), meshbuild::column(60, 30, 1), "levels/demo/sign.bmp");
    for (int i = 0; i < 4; ++i) {
        const std::string n = "pillar" + std::to_string(i + 1);
        const ePoint3 at(i % 2 ? 300.0f : -300.0f, i / 2 ? 300.0f : -300.0f, 0.0f);
        mesh(n.c_str(), place((n + "Place").c_str(), env, at), meshbuild::column(16, 140, 2), "levels/demo/grass.tga");
    }
    auto* start = new eProxy("pim01", scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(kIdentity, ePoint3(0, 220, 0), 1.0f));
    if (!saveScreenOverlays(scene))
        return false;
    hubPanelActor(scene);
    pathCameras(scene);
    mkscene::boneGadgets(scene);
    mkscene::baseballPitch(scene);
    mkscene::levelLogic(scene);
    mkscene::actorGadgetYard(scene);
    mkscene::lookAtYard(scene);
    mkscene::weather(scene, env, -470.0f, 150.0f);
    return save("levels/hub/hub.ar", scene);
}

// Two actors of the head-up display whose scripts the level's load compiles
// from the disc: a power bar drained to zero (scripts/drainBar.def) and a
// count-down clock (scripts/countDown.def).
void hudActors(eScene* scene)
{
    for (const char* name : {"drainBar", "countDown"}) {
        auto* actor = new Actor(name);
        scene->attachChild(actor, -1);
        actor->setScriptName(eString("scripts/") + name + ".def");
        actor->resume();
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkscene DISC\n");
        return 1;
    }
    DVDHostSetRoot(argv[1]);

    // Saved while no scene is current: their boxes belong to no scene.
    if (!saveProxyFiles() || !mkscene::saveRingArrow() || !mkscene::savePowerUpBodies() ||
        !mkscene::saveProjectileFiles() || !mkscene::saveEggFiles() || !mkscene::savePropBodies() || !saveWindmillFile() ||
        !mkscene::savePuff())
        return 1;
    // Billboards face the application's observer while the scene updates.
    // The application's own scene comes first, so the level's is current.
    eApplication app;
    app.setObserver(new eObserver("Observer", ePoint3(0, -560, 230), 22, 0));
    eRef<eScene> scene(new eScene);
    scene->description = "The sample level: a pivot that idles, then walks.";
    scene->bgColour[0] = 0.2f;
    scene->bgColour[1] = 0.3f;
    scene->bgColour[2] = 0.4f;
    scene->ambient = ePoint4(0.25f, 0.25f, 0.25f, 1.0f);

    auto* ground = new eTransform("ground", scene);
    ground->local = eSRP(kIdentity, ePoint3(0, 0, -1), 1.0f);
    ground->setWorld(ground->local);
    new eNode("floor", ground);
    // The head-up display's actors begin before the scenery's: the energy
    // bar's pictures then come off the level's packed stream before the
    // crane's sample whether or not a hero (whose own bars read them first)
    // is loaded, as the free camera loads the level.
    hudActors(scene);
    // The scenery lives in one environment: a low sun, the sky's ambient, a
    // warm lamp by the crate, and fog over the far edge.
    auto* world = new eEnvironment("world");
    scene->attachChild(world, -1);
    auto* sun = new eDirectionalLight("sun", world);
    sun->direction = ePoint3(-0.62f, -0.5f, 0.6f);
    sun->diffuse = ePoint4(0.62f, 0.57f, 0.46f, 1.0f);
    sun->ambient = ePoint4(0.0f, 0.0f, 0.0f, 1.0f);
    auto* sky = new eAmbientLight;
    sky->ambient = ePoint4(0.12f, 0.14f, 0.18f, 1.0f);
    world->attachChild(sky, -1);
    auto* lamp = new eOmniLight;
    lamp->setName("lamp");
    lamp->position = ePoint3(-90, 0, 60);
    lamp->diffuse = ePoint4(1.0f, 0.45f, 0.2f, 1.0f);
    lamp->ambient = ePoint4(0.0f, 0.0f, 0.0f, 1.0f);
    lamp->c = 0.2f;
    lamp->l = 0.004f;
    world->attachChild(lamp, -1);
    for (eLight* l : {static_cast<eLight*>(sun), static_cast<eLight*>(sky), static_cast<eLight*>(lamp)})
        world->lights.add(eRef<eLight>(l));
    world->fog = new eFogEnv;
    world->fog->colour = ePoint3(0.55f, 0.62f, 0.72f);
    world->fog->start = 450;
    world->fog->end = 1200;
    world->flags |= eEnvironment::HAS_FOG;

    mesh("terrain", place("terrain", world, ePoint3(0, 0, -30)), meshbuild::terrain(16, 40, 4), "levels/demo/grass.tga");
    mesh("wall", place("wallPlace", world, ePoint3(0, 220, -20)), meshbuild::wall(360, 120, 6), "levels/demo/brick.tga");
    mesh("crate", place("cratePlace", world, ePoint3(-150, 60, 20)), meshbuild::cube(40), "levels/demo/sign.bmp");
    // Billboards: signs that turn about z to face the viewer, and a glow
    // that faces the screen.
    const struct {
        const char* name;
        ePoint3 at;
        bool full;
        const char* texture;
        unsigned flags;
    } boards[] = {
        {"signpost1", ePoint3(120, 40, -10), false, "levels/demo/sign.bmp", eMaterial::ALPHA_TEST | eMaterial::TWO_SIDED},
        {"signpost2", ePoint3(200, -80, -20), false, "levels/demo/sign.bmp", eMaterial::ALPHA_TEST | eMaterial::TWO_SIDED},
        {"glow", ePoint3(-90, 0, 60), true, "particle/glow.tga", (eMaterial::TM_ADDITIVE << 1) | eMaterial::TWO_SIDED},
    };
    for (const auto& b : boards) {
        auto* board = new eBillboard;
        board->setName(b.name);
        world->attachChild(board, -1);
        board->fullBillboard = b.full ? 1 : 0;
        board->local = board->setWorld(eSRP(kIdentity, b.at, 1.0f));
        mesh(b.name, board, b.full ? meshbuild::wall(60, 60, 1) : meshbuild::wall(50, 50, 1, true), b.texture, b.flags);
        // The glow is light, not a body: the hero hanging from the ceilings
        // beside it must not bump into its screen-facing sheet.
        if (b.full)
            static_cast<eNode*>(board->children[0])->setNoCollisionFlags(0x00FF);
    }
    skinnedPuppet(world);
    rockField(world);

    auto* lanternProxy = new eProxy("lantern", world, "lantern.ar", eProxy::PARTICLE);
    lanternProxy->local = lanternProxy->setWorld(eSRP(kIdentity, ePoint3(-120, 110, -30), 1.0f));
    auto* rocksProxy = new eProxy("rocks", world, "objects/rocks.ar", eProxy::GEOPROXY);
    rocksProxy->local = rocksProxy->setWorld(eSRP(kIdentity, ePoint3(150, 150, -30), 1.0f));
    // What the proxy loads collides with everything.
    rocksProxy->setNoCollisionFlags(0);
    auto* guard = new eProxy("guard", scene, "enemies/guard.def", eProxy::ENEMY);
    guard->local = guard->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 16384, true), ePoint3(60, -40, 0), 1.0f));
    new eNode("guardBody", guard);

    auto* hero = new ePivot("hero", scene);
    hero->local = hero->setWorld(eSRP(kIdentity, ePoint3(-2, 0, 0), 1.0f));
    hero->addTrack(new eTrack("idle", 0, 30, LOOP_REPEAT));
    hero->addTrack(new eTrack("walk", 30, 60, LOOP_REPEAT));
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(idleCurves());
    curves->addTrack(walkCurves());
    hero->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    new eNode("body", hero);
    pathRider(scene);
    staticScenery(scene);

    // Idle for 12 frames, then walk begins its fade.
    hero->play(hero->getAnimByName("idle"), 0, 0);
    for (int i = 0; i < 12; ++i)
        scene->update(1.0f, float(i));
    hero->play(hero->getAnimByName("walk"), 20, 0);

    addGateZone(scene);
    placeWindmills(scene);
    sentry(world);
    door(scene, world);
    visibilityAndOccluders(scene, world);
    shrine(world);
    items(world);
    heroCourse(scene, world);
    keyedTracks(world);
    hangingCourse(world);
    walkingCourse(world);
    jumpingCourse(world);
    cameraShow(scene);
    mkscene::modesYard(world);
    mkscene::boardTrack(world);
    mkscene::swimPool(world);
    mkscene::followCourse(scene, world);
    mkscene::pickupsLane(scene, world);
    mkscene::splineMovers(world);
    mkscene::throwYard(world);
    mkscene::fxYard(scene, world);
    if (!mkscene::chainCorner(world))
        return 1;
    mkscene::levelSound(scene, world);
    mkscene::levelMusic(scene);
    // After the ground's sounds, which would take the patches' for wood.
    if (!mkscene::creaturesCorner(world))
        return 1;
    if (!mkscene::rainMeadow(scene, world))
        return 1;
    mkscene::generatorRoom(world);
    mkscene::shadowYard(scene, world);
    if (!mkscene::waterSplashModel())
        return 1;
    mkscene::ombCorner(world);
    // The level's tour (scripts/tour.def), which asks for the second level
    // after a while.
    auto* tour = new Actor("tour");
    scene->attachChild(tour, -1);
    tour->setScriptName("scripts/tour.def");
    tour->resume();
    if (!mkscene::tellerCorner(scene))
        return 1;

    if (!save("levels/demo/demo.ar", scene) || !saveSquare())
        return 1;
    // After the probe level the lawn, the court and the pier: the sample
    // disc needs six levels for the front end's full main page (new game,
    // load, save), so that a game can be saved from the pause menu.
    if (!mkscene::saveLawn() || !mkscene::saveArena() || !mkscene::savePier())
        return 1;
    // The effects yard, a scene of its own outside the level list.
    if (!mkscene::saveFxYard() || !mkscene::saveWeatherYard())
        return 1;
    // Built after the sample level, which it leaves as it was saved.
    return probescene::save() && cdrscene::save() ? 0 : 1;
}
