/*
 * Moves the owner by writing its local placement while PIVOT_SRP_INHERIT is off. linkTo records
 * the start rotation, clears the flag and writes a first placement; update rewrites that placement
 * until unlink or restart sets the flag again and drops the node. The handler turns the script
 * messages into these calls. The link is a counted reference, so a linked node stays alive even if
 * the scene lets it go.
 */
#include "gadgets/LinkToObject.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eLinkToObject, 0x3ba2cfff, Gadget, &eLinkToObject::handler)

static GadgetMembers linkMembers(
    &eLinkToObject::_TypeInfo,
    {
        gadgetMember<&eLinkToObject::posOffsetX>(eLinkToObject::POS_OFFSET_X_KEY),
        gadgetMember<&eLinkToObject::posOffsetY>(eLinkToObject::POS_OFFSET_Y_KEY),
        gadgetMember<&eLinkToObject::posOffsetZ>(eLinkToObject::POS_OFFSET_Z_KEY),
        gadgetMember<&eLinkToObject::rotationMaxInterpTime>(eLinkToObject::ROTATION_MAX_INTERP_TIME_KEY),
        gadgetMember<&eLinkToObject::ignoreRotation>(eLinkToObject::IGNORE_ROTATION_KEY),
    });

eLinkToObject::eLinkToObject() = default;
eLinkToObject::~eLinkToObject() = default;

void eLinkToObject::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eLinkToObject::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    link = nullptr;
}

void eLinkToObject::enter(State*) {}

void eLinkToObject::restart()
{
    link = nullptr;
    if (owner) {
        owner->flags |= PIVOT_SRP_INHERIT;
        owner->dirtySphBound();
    }
}

void eLinkToObject::linkTo(eTransform* node)
{
    link = node;
    // Without an owner the node is still remembered, but there is no placement to write.
    if (!owner)
        return;
    // Read while inheritance is still on; once the flag is cleared, the world rotation no longer
    // includes the parent's.
    startRotation = owner->getWorldSRP().rotation;
    owner->flags &= ~PIVOT_SRP_INHERIT;
    owner->dirtySphBound();
    elapsed = 0.0f;
    const eSRP& at = node->getWorldSRP();
    eSRP local = owner->getLocalSRP();
    if (ignoreRotation) {
        local.position = at.position;
    } else {
        // The offset waits for the first update.
        local = at;
        // With a turn time set the actor first shows its old orientation, which matches a fraction
        // of 0 in update.
        if (rotationMaxInterpTime > 0.0f)
            local.rotation = startRotation;
    }
    owner->setLocalSRP(local);
    owner->dirtySphBound();
}

// Can be called without a link: the flag is simply set again.
void eLinkToObject::unlink()
{
    if (owner) {
        owner->flags |= PIVOT_SRP_INHERIT;
        owner->dirtySphBound();
    }
    link = nullptr;
}

void eLinkToObject::update(eAnimate* animation)
{
    eTransform* node = link;
    if (!node || !owner)
        return;
    // Without an animation no time passes for the turn, but the position is still followed.
    elapsed += animation ? animation->lastStep : 0.0f;
    const eSRP& W = node->getWorldSRP();
    eSRP local = owner->getLocalSRP();
    if (ignoreRotation) {
        local.position = W.position;
        // The rotation is written anew each time; the scale is left as the owner had it.
        local.rotation = startRotation;
    } else {
        local.position = W.position + ePoint3(posOffsetX, posOffsetY, posOffsetZ);
        // This test also keeps a zero time out of the division below.
        if (rotationMaxInterpTime <= 0.0f) {
            local.rotation = W.rotation;
        } else {
            // With a time of 2, an elapsed 0.5 gives 0.25, a quarter of the turn; an elapsed 3
            // gives 1.5 and is cut to 1. From then on the actor has exactly the node's rotation.
            // The end point is the node's rotation of this update, so a turning node is followed
            // during the turn too.
            float f = elapsed / rotationMaxInterpTime;
            f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
            local.rotation.slerp(startRotation, W.rotation, f);
        }
        local.scale = W.scale;
    }
    owner->setLocalSRP(local);
    owner->dirtySphBound();
}

int eLinkToObject::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("linkTo", &eTransform::_TypeInfo);
            e->enumMsg("unlink", nullptr);
            e->enumAutoFProp3("posOffset.x", POS_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("posOffset.y", POS_OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("posOffset.z", POS_OFFSET_Z_KEY, 0.0f);
            e->enumAutoFProp3("rotationMaxInterpTime", ROTATION_MAX_INTERP_TIME_KEY, -1.0f);
            e->enumAutoBProp3("ignoreRotation", IGNORE_ROTATION_KEY, false);
        }
        return eObject::handler(self, msg);
    }
    // The cast is unchecked and relies on this handler being registered for eLinkToObject.
    auto* g = static_cast<eLinkToObject*>(self);
    if (!g)
        return eObject::handler(self, msg);
    if (msg->name == "linkTo") {
        // Without a transform there is nothing to fasten to: the link stays
        // as it was.
        if (eTransform* node = refParam<eTransform>(msg))
            g->linkTo(node);
        else
            warningf("eLinkToObject: \"linkTo\" without a transform is ignored");
        return 1;
    }
    if (msg->name == "unlink") {
        g->unlink();
        return 1;
    }
    return eObject::handler(self, msg);
}
