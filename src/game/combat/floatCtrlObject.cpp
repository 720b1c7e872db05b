#include "game/combat/floatCtrlObject.h"

#include "core/messages.h"

E_REGISTER_CLASS(eFloatCtrlObject, 0x3A5612B8, eFloatObject, &eFloatCtrlObject::handler)

int eFloatIASph::isectSphereChecker(eCollisionSphere*) { return 0; }
int eFloatIASph::processMesh(eTriMesh* mesh) { return eSphereIsectAction::processMesh(mesh); }

eFloatCtrlObject::eFloatCtrlObject() = default;
eFloatCtrlObject::~eFloatCtrlObject() = default;
void eFloatCtrlObject::serialize(eArchive& ar) { eFloatObject::serialize(ar); }
void eFloatCtrlObject::begin(Actor* actor, State* state) { eFloatObject::begin(actor, state); }
void eFloatCtrlObject::end(Actor* actor, State* state) { Gadget::end(actor, state); }
int eFloatCtrlObject::getStatus(const eString& name, eObject* argument) { return Gadget::getStatus(name, argument); }
void eFloatCtrlObject::enter(State* state) { eFloatObject::enter(state); }
void eFloatCtrlObject::update(eAnimate*) {}
void eFloatCtrlObject::restart() { eFloatObject::restart(); }
void eFloatCtrlObject::commit() {}
void eFloatCtrlObject::enableFloat(eMsg*) {}
void eFloatCtrlObject::start() {}
void eFloatCtrlObject::stop() {}
void eFloatCtrlObject::explode() {}
bool eFloatCtrlObject::avoidObstacles(Actor*, const ePoint3&, float) { return false; }
void eFloatCtrlObject::advance(const ePoint3&, float) {}

int eFloatCtrlObject::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumStatus("isAtNavi", &eString2::_TypeInfo);
            e->enumStatus("floatIsEnable", nullptr);
            e->enumStatus("isOnRaft", nullptr);
            e->enumMsg("startAlign", nullptr);
            e->enumMsg("endAlign", nullptr);
            e->enumMsg("slow", nullptr);
            e->enumMsg("stop", nullptr);
            e->enumMsg("start", nullptr);
            e->enumEvent("collision", nullptr);
            e->enumMsg("enableFloat", &eFloatMsg::_TypeInfo);
            e->enumMsg("disableFloat", nullptr);
            e->enumMsg("forceFloat", nullptr);
        }
        return eFloatObject::handler(self, msg);
    }
    auto* r = dynamic_cast<eFloatCtrlObject*>(self);
    if (!r)
        return eFloatObject::handler(self, msg);
    Drift& d = r->drift;
    if (msg->name == "startAlign")
        d.aligning = true;
    else if (msg->name == "endAlign")
        d.aligning = false;
    else if (msg->name == "slow")
        d.slowing = true;
    else if (msg->name == "stop")
        r->stop();
    else if (msg->name == "start")
        r->start();
    else if (msg->name == "enableFloat")
        r->enableFloat(msg);
    else if (msg->name == "disableFloat")
        d.floatEnabled = false;
    else if (msg->name == "forceFloat")
        d.forceFloat = true;
    else if (msg->name == "explode")
        r->explode();
    else
        return eFloatObject::handler(self, msg);
    return 1;
}
