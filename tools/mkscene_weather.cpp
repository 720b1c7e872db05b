// The weather and the sky (mkscene): the square (level 2) has them, and so
// has a small field of their own, output/levels/weather/weather.ar, where
// gadgetdemo's scenario "weather" looks at them without the square's other
// content.
//
// The snow and the forest flakes surround whatever camera draws them; their
// settings are their classes' own (none is stored), only their materials
// (the glow texture, added) come from here. The glade is four trees; the
// flakes drift everywhere, the trees only say where they belong.
//
// The sky actor holds, in the order built: the sun "sun / sun" (a glowing
// disc stood up to face the level, low in the south-west), the wall of sky
// "niebo_warstwa02" round the whole level, its ceiling "niebo_warstwa03"
// and a band of glowing haze "niebo_warstwa01" just above the horizon. The
// manager renames the sun "niebo_warstwa01 / sun", so that it is drawn
// after the wall and the ceiling and before the haze, which glows over it.
// The manager (scripts/sky.def) puts the sky first in the scene under a
// depthless group, sorts and prepares it, and keeps it on the observer at
// its own height.
#include "mkscene_weather.h"

#include "mkscene_build.h"

#include "fxbuild/fxBuild.h"
#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/Environment.h"
#include "effects/forrestFlakes.h"
#include "effects/snow.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <string>

namespace mkscene {

namespace {

const eQuat kUpright(0, 0, 0, 1);

// A transform of the sky at `at`, turned by `turn`, holding one mesh seen
// from either side.
eTriMesh* skyPiece(Actor* sky, const char* name, const ePoint3& at, SavableGeoSet* set, const char* texture,
                   const eQuat& turn = kUpright)
{
    auto* t = new eTransform(name, sky);
    t->local = t->setWorld(eSRP(turn, at, 1.0f));
    eTriMesh* mesh = texturedMesh(std::string(name) + " mesh", t, set, texture);
    mesh->getMaterial()->flags |= eMaterial::TWO_SIDED;
    return mesh;
}

} // namespace

void weather(eScene* scene, eGroup* world, float gladeX, float gladeY)
{
    auto* snow = new eSnow;
    snow->setMaterial(fxbuild::glow());
    world->attachChild(snow, -1);
    snow->create(true);

    auto* flakes = new eForrestFlakes;
    flakes->setMaterial(fxbuild::glow());
    world->attachChild(flakes, -1);
    flakes->create(true);
    for (int i = 0; i < 4; ++i) {
        const std::string n = "gladeTree" + std::to_string(i + 1);
        auto* t = new eTransform((n + "Place").c_str(), world);
        t->local = t->setWorld(eSRP(kUpright, ePoint3(gladeX - 60.0f * float(i % 2) - 30.0f * float(i),
                                                      gladeY + 70.0f * float(i / 2) - 20.0f * float(i % 2), 0.0f),
                                    1.0f));
        texturedMesh(n, t, meshbuild::column(10.0f + 3.0f * float(i), 150.0f + 30.0f * float(i), 2),
                     "levels/demo/grass.tga");
    }
    scriptedActor(world, "weatherSwitch", ePoint3(gladeX, gladeY - 80.0f, 0.0f), "scripts/weatherSwitch.def");

    Actor* sky = scriptedActor(scene, "sky", ePoint3(0.0f, 0.0f, -3000.0f), "scripts/sky.def");
    eTriMesh* sun = skyPiece(sky, "sun / sun", ePoint3(-1800.0f, -6500.0f, 3900.0f), meshbuild::disc(24, 700.0f),
                             "particle/glow.tga", eQuat(0.7071068f, 0.0f, 0.0f, 0.7071068f));
    sun->setMaterial(fxbuild::glow());
    skyPiece(sky, "niebo_warstwa02", ePoint3(0.0f, 0.0f, 0.0f), meshbuild::column(15000.0f, 14000.0f, 2),
             "misc/loading/sky.bmp");
    skyPiece(sky, "niebo_warstwa03", ePoint3(0.0f, 0.0f, 14000.0f), meshbuild::floor(30000.0f, 30000.0f, 2),
             "misc/loading/sky.bmp");
    eTriMesh* haze = skyPiece(sky, "niebo_warstwa01", ePoint3(0.0f, 0.0f, 3300.0f),
                              meshbuild::column(9000.0f, 1200.0f, 1), "particle/glow.tga");
    haze->setMaterial(fxbuild::glow());
}

bool saveWeatherYard()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The weather field: snow, forest flakes over a glade, and the sky.";
    const float background[3] = {0.05f, 0.05f, 0.1f};
    eGroup* world = sunlit(scene, background);
    deck("weatherDeck", world, -600, 600, -600, 600, 0, 0, Tint{200, 205, 215});
    mark("weatherStart", world, ePoint3(0, 300, 0));
    weather(scene, world, 150.0f, -200.0f);
    auto* start = new eProxy("pim01", scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(kUpright, ePoint3(0, 300, 0), 1.0f));
    return save("levels/weather/weather.ar", scene);
}

} // namespace mkscene
