/*
 * Loads one effect when the gadget begins, hangs it under a group in the current scene and leaves
 * it disabled and paused until something asks for it. The "attachAndPlay" message and
 * attachAndPlayAt both end in play, which enables the effect and starts its animation. The fx
 * reference is the shared state: while it is null, because begin returned early, play and restart
 * do nothing. The end method takes the effect out of the scene again.
 */
#include "gadgets/eAddFX.h"

#include "core/messages.h"
#include "render/Environment.h"
#include "scene/Factory.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/NodeRef.h"

E_REGISTER_CLASS(eAddFX, 0x465720, Gadget, &eAddFX::handler)

static GadgetMembers addFXMembers(&eAddFX::_TypeInfo,
                                  {
                                      gadgetMember<&eAddFX::fxArName>(eAddFX::FX_AR_NAME_KEY),
                                      gadgetMember<&eAddFX::rootName>(eAddFX::ROOT_NAME_KEY),
                                      gadgetMember<&eAddFX::applyPlaySRP>(eAddFX::APPLY_PLAY_SRP_KEY),
                                  });

eAddFX::eAddFX() = default;
eAddFX::~eAddFX() = default;

void eAddFX::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    if (!scene)
        return;
    eGroup* root = nullptr;
    if (rootName.isEmpty()) {
        // One environment holds the effects of every actor: made once.
        eNode* shared = scene->findNode(eString(kRootGroupName));
        // A node that has the name but is not a group is passed over, and a new environment is
        // made.
        if (shared && shared->instanceOf(&eGroup::_TypeInfo)) {
            root = static_cast<eGroup*>(shared);
        } else {
            root = new eEnvironment(eString(kRootGroupName));
            scene->attachChild(root, -1);
        }
        if (fxArName.isEmpty())
            error(" 'fxArName' must be initialized");
    } else {
        NodeRefLinker linker;
        eNode* found = linker.link(scene, actor, name + ".rootName", rootName, &eGroup::_TypeInfo);
        // A path that links nothing under a lenient linker leaves the gadget idle.
        if (!found)
            return;
        root = static_cast<eGroup*>(found);
    }
    fxRoot = root;

    eRef<eRefCounter> loaded = theFactory.clone(fxArName, loadObjectProxy);
    if (!loaded)
        error("cannot load '%s'", *fxArName);
    // The downcast to ePivot below relies on this type check.
    if (!loaded->instanceOf(&ePivot::_TypeInfo))
        error("there must be ePivot inside '%s'", *fxArName);
    fx = static_cast<ePivot*>(static_cast<eRefCounter*>(loaded));

    root->attachChild(fx, -1);
    eProxy::uploadProxies(fx, ~0u, false);
    removeALBoxes(fx, false);

    // The effect hangs in the scene disabled and still until it is played.
    fx->flags |= PIVOT_CTRL_MOTION;
    fx->flags |= NODE_UPDATABLE;
    fx->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    fx->pause();
}

void eAddFX::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
    // This cuts only the link to the group; the gadget's own reference in fx stays set.
    if (fx)
        fx->detach();
}

void eAddFX::restart()
{
    if (!fx)
        return;
    fx->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    fx->restart(fx->getAnimate());
}

// A null placement leaves the effect at the transform it already has.
void eAddFX::play(const eSRP* placement)
{
    if (!fx)
        return;
    fx->flags |= NODE_ENABLED;
    if (placement) {
        fx->setLocalSRP(*placement);
        fx->dirtySphBound();
        // The effect stands there in this very frame, whatever its parent.
        fx->setWorld(*placement);
    }
    // The qualified name calls the eAnimate version itself, bypassing any override in a derived
    // class.
    fx->eAnimate::play(0, 0.0f, 0.0f);
}

// With applyPlaySRP off the placement is dropped and the effect plays where it hangs. The
// "attachAndPlay" message passes null as well, so it ignores the property.
void eAddFX::attachAndPlayAt(const eSRP& placement)
{
    play(applyPlaySRP ? &placement : nullptr);
}

// The "enum" branch does not return, so the base handler runs after the gadget has listed its own
// entries. A self of another type casts to null and also goes to the base.
int eAddFX::handler(eObject* self, eMsg* msg)
{
    auto* gadget = dynamic_cast<eAddFX*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("fxArName", FX_AR_NAME_KEY, "");
            e->enumAutoSProp3("rootName", ROOT_NAME_KEY, "");
            e->enumAutoBProp3("applyPlaySRP", APPLY_PLAY_SRP_KEY, true);
            e->enumMsg("restartTarget", nullptr);
            e->enumMsg("attachAndPlay", nullptr);
        }
    } else if (gadget && msg->name == "attachAndPlay") {
        gadget->play(nullptr);
        return 1;
    } else if (gadget && msg->name == "restartTarget") {
        if (ePivot* f = gadget->fx) {
            f->restart(f->getAnimate());
            f->flags &= ~NODE_ENABLED;
            f->pause();
        }
        // Counts as handled even when there is no effect to reset.
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
