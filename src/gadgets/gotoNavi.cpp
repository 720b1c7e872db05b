/*
 * Stores one walk request: who asked, which marker, and whether to run. Messages fill or clear it,
 * the accessors expose it, and notifyTargetReached closes it with an answer. A new request
 * replaces the pending one, whose sender is then told nothing.
 */
#include "gadgets/gotoNavi.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eGotoNavi, 0x2dfe4, Gadget, &eGotoNavi::handler)

eGotoNavi::eGotoNavi() = default;
eGotoNavi::~eGotoNavi() = default;

void eGotoNavi::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    requester = nullptr;
    target = nullptr;
}

void eGotoNavi::restart()
{
    requester = nullptr;
    target = nullptr;
    run = false;
}

void eGotoNavi::notifyTargetReached()
{
    // The request is cleared before the answer is sent, so a requester that replies at once with a
    // new "goto" does not have it wiped.
    eRefCounter* to = requester;
    requester = nullptr;
    target = nullptr;
    if (to) {
        eMsg reached("heroNaviReached");
        send(to, &reached);
    }
}

int eGotoNavi::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("goto", &eTransform::_TypeInfo);
            e->enumMsg("run", &eTransform::_TypeInfo);
            e->enumMsg("breakGoto", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* navi = dynamic_cast<eGotoNavi*>(self);
    if (!navi)
        return Gadget::_TypeInfo.handler(self, msg);
    if (msg->name == "goto" || msg->name == "run") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // A bad request counts as handled and leaves a pending walk as it was.
        if (!p || !p->instanceOf(&eTransform::_TypeInfo)) {
            warningf("eGotoNavi: \"%s\" without a transform node is ignored", *msg->name);
            return 1;
        }
        // A sender that fails the cast leaves requester null: the target is still set, but arrival
        // is reported to nobody.
        navi->requester = dynamic_cast<eRefCounter*>(msg->sender);
        navi->target = static_cast<eTransform*>(p);
        navi->run = msg->name == "run";
        return 1;
    }
    if (msg->name == "breakGoto") {
        navi->requester = nullptr;
        navi->target = nullptr;
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
