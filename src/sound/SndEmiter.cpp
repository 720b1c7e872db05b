#include "sound/SndEmiter.h"

#include "core/Archive.h"
#include "scene/Group.h"

E_REGISTER_ABSTRACT(eSndEmiter, 0x12345567, eTransform, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterAmb, 0x9994523, eSndEmiter, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterOmni, 0x9994525, eSndEmiter, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterDir, 0x9994527, eSndEmiterOmni, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterBox, 0x9994524, eSndEmiter, &eGroup::handler)
E_REGISTER_CLASS(eListener, 0x12345566, eNode, &eNode::handler)

eSound eSndEmiter::emptySound;
int eListener::_InstanceCount = 0;
const char kSecondListenerLine[] = " Warning ! More than one listener attached !\n";

eSndEmiter::eSndEmiter() = default;
eSndEmiter::eSndEmiter(eSndEmiter& source, eCloner& cloner) : eTransform(source, cloner) {}
eSndEmiter::~eSndEmiter() = default;
eObject* eSndEmiter::clone(eCloner& cloner) { return new eSndEmiter(*this, cloner); }
void eSndEmiter::serialize(eArchive& ar) { eTransform::serialize(ar); }
void eSndEmiter::serializeBase(eArchive&) {}
void eSndEmiter::restart(eAnimate* anim) { eTransform::restart(anim); }
void eSndEmiter::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eTransform::update(anim, dt, t, parentWorld, parentMoved);
}
void eSndEmiter::gamePause() {}
void eSndEmiter::gameResume() {}
bool eSndEmiter::calcParams(eSoundParams*, float) { return false; }
eSound* eSndEmiter::play(eSample*, eSoundCallback*) { return nullptr; }
eSound* eSndEmiter::play(eSample*, float, float, float) { return nullptr; }
eSound* eSndEmiter::play(eSample*, eSoundKey*) { return nullptr; }
void eSndEmiter::forceUpdateSound(eSound*, float, float) {}
void eSndEmiter::setMaterialType(int type) { materialType = type; }
bool eSndEmiter::holds(const eSound*) const { return false; }
ePoint3 eSndEmiter::listenerDirection() const { return ePoint3(0, 0, 0); }
eSound* eSndEmiter::start(eSound* sound) { return sound; }
void eSndEmiter::drop(std::size_t) {}
void eSndEmiter::noteStart(const eSound*) {}

eObject* eSndEmiterAmb::clone(eCloner& cloner) { return new eSndEmiterAmb(*this, cloner); }
bool eSndEmiterAmb::calcParams(eSoundParams*, float) { return true; }
eSndEmiterOmni::eSndEmiterOmni(eSndEmiterOmni& source, eCloner& cloner) : eSndEmiter(source, cloner) {}
eObject* eSndEmiterOmni::clone(eCloner& cloner) { return new eSndEmiterOmni(*this, cloner); }
void eSndEmiterOmni::serialize(eArchive& ar) { eSndEmiter::serialize(ar); }
bool eSndEmiterOmni::calcParams(eSoundParams*, float) { return false; }
void eSndEmiterOmni::innerDraw(eDrawContext* dc) { eGroup::innerDraw(dc); }
eObject* eSndEmiterDir::clone(eCloner& cloner) { return new eSndEmiterDir(*this, cloner); }
void eSndEmiterDir::serialize(eArchive& ar) { eSndEmiterOmni::serialize(ar); }
eSndEmiterBox::eSndEmiterBox(eSndEmiterBox& source, eCloner& cloner) : eSndEmiter(source, cloner) {}
eObject* eSndEmiterBox::clone(eCloner& cloner) { return new eSndEmiterBox(*this, cloner); }
void eSndEmiterBox::serialize(eArchive& ar) { eSndEmiter::serialize(ar); }
bool eSndEmiterBox::calcParams(eSoundParams*, float) { return false; }
void eSndEmiterBox::innerDraw(eDrawContext* dc) { eGroup::innerDraw(dc); }

ePoint3 eOBox3::toLocal(const ePoint3& p) const { return p; }
float eOBox3::pointDist(const ePoint3&) const { return 0.0f; }
float eObox3_pointDist(const ePoint3&, const eOBox3&) { return 0.0f; }
void updateSoundsFromPausedEmiters(float, float) {}

eListener::eListener() { ++_InstanceCount; }
eListener::~eListener() { --_InstanceCount; }
void eListener::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eNode::update(anim, dt, t, parentWorld, parentMoved);
}
