/*
 * Turns four script messages into calls on a particle emitter found by name below the owning
 * actor. The handler matches the message name, takes the emitter's name from the parameter and
 * looks the node up afresh each time, so no emitter pointer is kept between messages. Whatever the
 * outcome, the message then goes on to the base handler.
 */
#include "effects/particleCtrl.h"

#include "core/messages.h"
#include "effects/emiter.h"
#include "scene/Proxy.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cstdio>

E_REGISTER_CLASS(eParticleCtrl, 0xface3020, Gadget, &eParticleCtrl::handler)

eParticleEmiter* eParticleCtrl::findEmiterByName(eString emitterName)
{
    if (!owner)
        return nullptr;
    eNode* node = findNode(owner, emitterName);
    if (!node)
        return nullptr;
    // Only one level is unwrapped: a proxy whose first child is another proxy yields null, and so
    // does a proxy without children, since it is tested as it stands.
    if (node->instanceOf(&eProxy::_TypeInfo)) {
        auto* proxy = static_cast<eProxy*>(node);
        if (proxy->getNumChildren() > 0)
            node = proxy->getIthChild(0);
    }
    return node->instanceOf(&eParticleEmiter::_TypeInfo) ? static_cast<eParticleEmiter*>(node) : nullptr;
}

int eParticleCtrl::handler(eObject* self, eMsg* msg)
{
    // The order matters: the index found here selects the case in the switch below, and the search
    // loop's limit of 4 has to match the list.
    static const char* const kMessages[] = {"play", "restartThenPlay", "finishEmit", "startEmit"};
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            for (const char* m : kMessages)
                e->enumMsg(m, &eString2::_TypeInfo);
        return eObject::handler(self, msg);
    }
    auto* ctrl = dynamic_cast<eParticleCtrl*>(self);
    eString2* target = refParam<eString2>(msg);
    int which = -1;
    for (int i = 0; i < 4; ++i)
        if (msg->name == kMessages[i])
            which = i;
    // Other messages, and ones without a usable name, skip the lookup and its complaint on the
    // console.
    if (ctrl && target && which >= 0) {
        if (eParticleEmiter* e = ctrl->findEmiterByName(target->text)) {
            switch (which) {
            case 0:
                e->setPaused(false);
                break;
            case 1:
                // Not the emitter's own replay: no re-placing, no sound.
                e->restart(nullptr);
                e->setPaused(false);
                break;
            case 2:
                e->finishEmit();
                break;
            default:
                e->startEmit();
                break;
            }
        } else {
            Actor* actor = ctrl->getOwner();
            std::printf("<play> cannot found node %s from actor%s\n", *target->text,
                        actor ? *actor->getName() : "");
        }
    }
    // Never handled: the actor's other gadgets act on the same message.
    return eObject::handler(self, msg);
}
