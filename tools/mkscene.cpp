// mkscene DISC: builds the sample disc's scene archive, output/levels/demo/demo.ar,
// through the engine's own save path. The scene holds a ground transform and a
// pivot "hero" with two tracks, "idle" (a loop of 30 frames: the body bobs and
// sways) and "walk" (a loop of 30 frames: the body strides forward, taken as
// root motion). It is saved while idle plays and walk has just begun to fade
// in over 20 frames. A cart rides a Bezier path. The scenery: a textured
// terrain, a wall of strips and a crate with a colour per face, meshes built
// by meshbuild with the sample disc's compiled textures (the textures must be
// on the disc first).
#include "meshbuild/meshBuild.h"

#include "core/Application.h"
#include "core/Archive.h"
#include "dvd/dvd.h"
#include "render/Billboard.h"
#include "render/Environment.h"
#include "render/Light.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "scene/PathConstrainCtrl.h"
#include "scene/Scene.h"

#include <cstdio>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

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
    m->geoSet = set;
    set->buildAB();
}

eTransform* place(const char* name, eGroup* parent, const ePoint3& at, float scale = 1.0f)
{
    auto* t = new eTransform(name, parent);
    t->local = t->world = eSRP(kIdentity, at, scale);
    return t;
}

// A cart that rides a Bezier path, once round its four knots every 90
// frames (track "ride"): a pivot whose position is the path point at a 0..1
// curve, both under the transform that places the path.
void pathRider(eGroup* parent)
{
    auto* place = new eTransform("pathPlace", parent);
    place->local = place->world = eSRP(kIdentity, ePoint3(60, -40, -25), 1.0f);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkscene DISC\n");
        return 1;
    }
    DVDHostSetRoot(argv[1]);

    // Billboards face the application's observer while the scene updates.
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
    ground->world = ground->local;
    new eNode("floor", ground);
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
        board->local = board->world = eSRP(kIdentity, b.at, 1.0f);
        mesh(b.name, board, b.full ? meshbuild::wall(60, 60, 1) : meshbuild::wall(50, 50, 1, true), b.texture, b.flags);
    }

    auto* hero = new ePivot("hero", scene);
    hero->local = hero->world = eSRP(kIdentity, ePoint3(-2, 0, 0), 1.0f);
    hero->addTrack(new eTrack("idle", 0, 30, LOOP_REPEAT));
    hero->addTrack(new eTrack("walk", 30, 60, LOOP_REPEAT));
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(idleCurves());
    curves->addTrack(walkCurves());
    hero->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    new eNode("body", hero);
    pathRider(scene);

    // Idle for 12 frames, then walk begins its fade.
    hero->play(hero->getAnimByName("idle"), 0, 0);
    for (int i = 0; i < 12; ++i)
        scene->update(1.0f, float(i));
    hero->play(hero->getAnimByName("walk"), 20, 0);

    const char* name = "levels/demo/demo.ar";
    if (!eArchive::save(name, scene, eArchive::kCurrentVersion, false)) {
        std::fprintf(stderr, "mkscene: %s was not saved\n", name);
        return 1;
    }
    return 0;
}
