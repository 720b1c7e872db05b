// eFootPrints: marks where an actor's feet come down. The actor's script
// sends "addFoot1" or "addFoot2" at each footfall; the gadget then replays the
// particle of the ground's sound material at that foot and, on snow and sand,
// lays a footprint decal under the foot, tilted to the slope and turned with
// the actor. Decals are copies of one footprint mesh made at begin and
// reused in turn, the oldest first; each hangs under the transform that
// carries the ground, so prints ride along on moving platforms.
#pragma once

#include "core/Point.h"
#include "core/String.h"
#include "game/hero/checkers.h"
#include "script/Gadget.h"

#include <vector>

class eHistory;
class eNode;
class eParticleEmiter;
class eTransform;

class eFootPrints : public Gadget {
    E_TYPE(eFootPrints)
    E_HANDLER()
public:
    enum : int {
        BONE_NAME1_KEY = 1,
        BONE_NAME2_KEY,
        MESH_NAME_KEY,
        NUM_PRINTS_KEY,
        OFFSET_X_KEY,
        OFFSET_Y_KEY,
        GRASS_PARTICLE_KEY,
        WOOD_PARTICLE_KEY,
        STONE_PARTICLE_KEY,
        SNOW_PARTICLE_KEY,
        METAL_PARTICLE_KEY,
    };
    // Ground kinds in the emitter table's order.
    enum Kind : int { SNOW, SAND, GRASS, WOOD, STONE, METAL, KINDS, NO_KIND = -1 };
    // Sound materials on which prints are laid: snow and sand.
    static constexpr unsigned kPrintMaterials = 0x8001;
    // Within this distance of the last print only three footfalls print.
    static constexpr float kNearPrint = 16.0f;

    // The decals: numPrints copies of the template, then the template.
    std::vector<eRef<eTransform>> prints;
    eString boneName1, boneName2;
    eString meshName = "pimFootPrint.ar";
    int numPrints = 20;
    eRef<eNode> feet[2];
    float offsetX = 0.0f, offsetY = 0.0f;
    int nextPrint = 0;
    eVerticalTrace probe;
    // Per kind, one emitter on each foot (foot 1, then foot 2).
    eRef<eParticleEmiter> emitters[KINDS][2];
    eString grassParticleName, woodParticleName, stoneParticleName, snowParticleName, metalParticleName;
    // Scripts cannot set it: sand footfalls play nothing.
    eString sandParticleName;
    // Weak: the history is the actor's and may be ended first.
    eWeakRef<eHistory> history;
    ePoint3 lastPrint{0.0f, 0.0f, -1.0e12f};
    int nearCount = 0;

    eFootPrints();
    ~eFootPrints() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;
    const char* getGadgetName() const { return "eFootPrints"; }
    float getMaxDeltaTime() const { return 30.0f; }

    // One footfall of foot 0 or 1; an empty pool lays nothing.
    void addNewFoot(int foot);
    // A private copy of "particle/" + name as parent's last child; null
    // without a parent. A name that does not load is a gadget error.
    eParticleEmiter* attachParticleEmiter(const eString& name, eTransform* parent);

    // The kind of a sound material by exact value; NO_KIND for any other.
    static Kind kindOf(unsigned soundMaterial);
    const eString& particleName(Kind kind) const;
};

extern unsigned eFootPrints_ClassID;
