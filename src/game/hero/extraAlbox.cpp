#include "game/hero/extraAlbox.h"

#include "collision/ALBox.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eExtraAlbox, 0x21343, Gadget, &eExtraAlbox::handler)

static GadgetMembers extraAlboxMembers(&eExtraAlbox::_TypeInfo,
                                       {gadgetMember<&eExtraAlbox::enabled>(eExtraAlbox::ENABLED)});

namespace {

eBox3 tallBoxAround(const ePoint3& p)
{
    const ePoint3 half(eExtraAlbox::kHalfWidth, eExtraAlbox::kHalfWidth, eExtraAlbox::kHalfHeight);
    return eBox3(p - half, p + half);
}

} // namespace

eExtraAlbox::eExtraAlbox() = default;

eExtraAlbox::~eExtraAlbox()
{
    extraActor = nullptr;
}

ePoint3 eExtraAlbox::heroPosition() const
{
    return owner ? owner->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
}

eALBox* eExtraAlbox::getBox() const
{
    return extraActor ? extraActor->getALBox() : nullptr;
}

void eExtraAlbox::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (extraActor || !actor)
        return;
    if (actor->findNode(eString(kActorName)))
        error("more than one extraAlbox...");

    extraActor = new Actor(eString(kActorName));
    extraActor->setALBox(new eALBox(extraActor, tallBoxAround(heroPosition())));
    extraActor->attachTo(actor, -1);
    extraActor->setNoCollisionFlags(0x00FF);
    extraActor->addTrack(new eTrack(eString("empty"), 0.0f, 1000000.0f, LOOP_REPEAT));
    extraActor->play(0, 0.0f, 0.0f);
    // Neither updated nor drawn by the scene: only its box takes part. Nor
    // enabled again by the scene's restarts.
    extraActor->flags &= ~(NODE_UPDATABLE | NODE_ENABLED | NODE_RESTART_ENABLED);
}

void eExtraAlbox::end(Actor* actor, State* state)
{
    if (extraActor) {
        extraActor->detach();
        extraActor = nullptr;
    }
    Gadget::end(actor, state);
}

void eExtraAlbox::update(eAnimate*)
{
    if (eALBox* box = getBox())
        box->setPos(heroPosition());
}

void eExtraAlbox::restart()
{
    if (eALBox* box = getBox())
        box->set(tallBoxAround(heroPosition()));
}

int eExtraAlbox::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoBProp3("enabled", ENABLED, true);
    } else if (msg->name == "quickLoadNotification") {
        // Answered as not handled, so the hero's other receivers hear it too.
        if (auto* x = dynamic_cast<eExtraAlbox*>(self))
            x->update(nullptr);
        return -1;
    }
    return eObject::handler(self, msg);
}
