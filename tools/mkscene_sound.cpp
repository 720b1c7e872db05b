#include "mkscene_sound.h"

#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Node.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "sound/SndEmiter.h"
#include "sound/SoundCtrl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mkscene {

namespace {

// The ground material flags of the surface table.
enum : int { GRASS = 0, WOOD = 0x1000, METAL = 0x2000, STONE = 0x4000, SNOW = 0x8000, SAND = 1 };

// Every mesh whose material comes from that texture, or whose name begins
// with that prefix, takes the sound material.
struct Ground {
    const char* match;
    bool byTexture;
    int material;
};

// Names first: the first entry that matches decides.
const Ground kGrounds[] = {
    {"liftSlab", false, METAL},
    {"jumpLedgeSlab", false, METAL},
    {"board", false, SNOW},
    {"swimDeck", false, SAND},
    {"levels/demo/grass.tga", true, GRASS},
    {"levels/demo/brick.tga", true, STONE},
    {"levels/demo/sign.bmp", true, WOOD},
};

int setMaterials(eNode* node, int counts[])
{
    int set = 0;
    if (node->instanceOf(&eTriMesh::_TypeInfo)) {
        eTriMesh* mesh = static_cast<eTriMesh*>(node);
        if (eMaterial* m = mesh->getMaterial())
            for (std::size_t i = 0; i < std::size(kGrounds); ++i) {
                const Ground& g = kGrounds[i];
                const bool hit = g.byTexture ? m->name == g.match
                                             : std::strncmp(*mesh->name, g.match, std::strlen(g.match)) == 0;
                if (hit) {
                    m->physicProp.soundMaterial = uint16_t(g.material);
                    ++counts[i];
                    ++set;
                    break;
                }
            }
    }
    if (node->instanceOf(&eGroup::_TypeInfo)) {
        eGroup* g = static_cast<eGroup*>(node);
        for (int i = 0; i < g->children.count; ++i)
            set += setMaterials(g->children[i], counts);
    }
    return set;
}

// A pivot that plays one endless track, the emitter under it holding one
// looping key: the key is emitted as the level starts and every 30 units
// after, which keeps its loop going.
ePivot* loopPlayer(const char* name, eGroup* world, const ePoint3& at, eSndEmiter* emitter, const char* sample)
{
    auto* pivot = new ePivot(name, world);
    pivot->local = pivot->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
    pivot->addTrack(new eTrack("loop", 0, 30, LOOP_REPEAT));
    eRef<eSoundCtrl> ctrl = new eSoundCtrl;
    ctrl->start = 0;
    ctrl->end = 30;
    ctrl->keys.create(1, 1);
    ctrl->keys.data[0].time = 1;
    ctrl->keys.data[0].name = sample;
    ctrl->keys.data[0].volume = 0.6f;
    emitter->getSoundKeys().ctrls.add(ctrl);
    emitter->setName((std::string(name) + "Sound").c_str());
    emitter->local = emitter->setWorld(pivot->local);
    pivot->attachChild(emitter, -1);
    pivot->play(0, 0, 0);
    return pivot;
}

} // namespace

void levelSound(eScene*, eGroup* world)
{
    int counts[std::size(kGrounds)] = {};
    setMaterials(world, counts);
    for (std::size_t i = 0; i < std::size(kGrounds); ++i)
        if (counts[i] == 0) {
            std::fprintf(stderr, "mkscene: no ground of level 1 matches '%s'\n", kGrounds[i].match);
            std::exit(1);
        }
    // The forest around the start point (0, 100): full within 100 units,
    // gone beyond 400.
    loopPlayer("forest", world, ePoint3(0, 100, 0), new eSndEmiterOmni(200.0f, 800.0f), "ambients//forest.wav");
    // The lamp's hum: full within 60 units of it, fading out to 160.
    auto* hum = new eSndEmiterBox;
    hum->innerHalf = ePoint3(60, 60, 60);
    hum->outerHalf = ePoint3(160, 160, 120);
    loopPlayer("lampHum", world, ePoint3(-90, 0, 0), hum, "objects//electricity//electr.wav");
}

} // namespace mkscene
