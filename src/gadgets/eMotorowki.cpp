#include "gadgets/eMotorowki.h"

#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "ui/TextField.h"

E_REGISTER_CLASS(eMotorowki, 0x3a173f0e, eSplineWalk, &eMotorowki::handler)

float eMotorowki::playersTime[kSlots] = {-1.0f, -1.0f, -1.0f, -1.0f};
float eMotorowki::playersLap[kSlots] = {};
int eMotorowki::pimLapNumber = 1;
float eMotorowki::heroTime = -1.0f;

void eMotorowki::resetRace()
{
    pimLapNumber = 1;
    for (int i = 0; i < kSlots; ++i) {
        playersTime[i] = -1.0f;
        playersLap[i] = 0.0f;
    }
    heroTime = -1.0f;
}

eMotorowki::eMotorowki() = default;
eMotorowki::~eMotorowki() = default;

void eMotorowki::begin(Actor* actor, State* state) { eSplineWalk::begin(actor, state); }
void eMotorowki::end(Actor* actor, State* state) { eSplineWalk::end(actor, state); }
int eMotorowki::getStatus(const eString& name, eObject* argument) { return eSplineWalk::getStatus(name, argument); }
void eMotorowki::enter(State* state) { eSplineWalk::enter(state); }
void eMotorowki::update(eAnimate* animation) { eSplineWalk::update(animation); }
void eMotorowki::restart() { eSplineWalk::restart(); }
void eMotorowki::setTrackSpline(eBezierSplineNode* track)
{
    trackSpline = track;
    trackParam = 0.9f;
    heroParam = 0.0f;
    resetRace();
}
float eMotorowki::getTrackTime() { return trackParam; }
float eMotorowki::getTrackPimTime() { return heroParam; }
int eMotorowki::slot() const { return -1; }
void eMotorowki::setupInterface() {}
eGeoSet* eMotorowki::createGeoSet(float, float, float, float, float) { return nullptr; }
eRef<eTriMesh> eMotorowki::attachMesh(const char*, const char*, eGeoSet*) { return nullptr; }

int eMotorowki::handler(eObject* self, eMsg* msg) { return eSplineWalk::handler(self, msg); }
