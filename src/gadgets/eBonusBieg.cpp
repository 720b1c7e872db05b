#include "gadgets/eBonusBieg.h"

#include "gadgets/hudQuad.h"
#include "render/TriMesh.h"
#include "ui/TextField.h"

E_REGISTER_CLASS(eBonusBieg, 0x3bcfe7e4, eBaseballBieg, &eBonusBieg::handler)

eBonusBieg::~eBonusBieg() = default;

void eBonusBieg::begin(Actor* actor, State* state) { eBaseballBieg::begin(actor, state); }
void eBonusBieg::end(Actor* actor, State* state) { eBaseballBieg::end(actor, state); }
int eBonusBieg::getStatus(const eString& name, eObject* argument) { return eBaseballBieg::getStatus(name, argument); }
void eBonusBieg::enter(State* state) { eBaseballBieg::enter(state); }
void eBonusBieg::update(eAnimate* animation) { eBaseballBieg::update(animation); }
void eBonusBieg::restart() { eBaseballBieg::restart(); }
int eBonusBieg::place() const { return 1; }
eString eBonusBieg::timeText(float) { return eString(); }
eString eBonusBieg::bestTimeText() const { return eString(); }
eBonusBieg::LabelLayout eBonusBieg::layoutLabels(float, float, float) { return {}; }

eGeoSet* eBonusBieg::createGeoSet(float width, float height, const ePoint4& corner)
{
    return createHudQuadGeoSet(width, height, corner);
}

eRef<eTriMesh> eBonusBieg::attachMesh(const char* textureFile, const char* meshName, eGeoSet* set, eGroup* parent)
{
    return attachHudQuad(this, textureFile, meshName, set, parent);
}

void eBonusBieg::setupInterface(eGroup*) {}
void eBonusBieg::checkFloatID() {}
void eBonusBieg::setRate(float) {}

int eBonusBieg::handler(eObject* self, eMsg* msg) { return eBaseballBieg::handler(self, msg); }
