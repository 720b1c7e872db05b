/*
 * Hangs one node under the actor, or under a named group inside it, when the gadget begins, and
 * detaches it at the end. The beginning reads the names from the state, picks the parent, then
 * gets the node: a named scene node wins whatever the type says, otherwise the type selects an
 * empty transform, a loaded mesh or a particle copy. The node member carries the result to the end
 * and stays null if nothing was linked.
 */
#include "gadgets/addNode.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/State.h"

E_REGISTER_CLASS(eAddNode, 0x465719, Gadget, &eAddNode::handler)

static GadgetMembers addNodeMembers(&eAddNode::_TypeInfo,
                                    {
                                        gadgetMember<&eAddNode::type>(eAddNode::TYPE_KEY),
                                    });

eAddNode::eAddNode() = default;
eAddNode::~eAddNode() = default;

void eAddNode::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    node = nullptr;
    if (!actor)
        return;
    // Properties are looked up under the gadget's own name, so a gadget called "add" reads
    // "add.nodeName". Without a state the result is an empty string, which the code below takes as
    // not given.
    auto prop = [&](const char* key) {
        return eString(state ? state->getStringProp(*(name + key), "") : "");
    };
    const eString nodeName = prop(".nodeName");
    const eString sceneNodeName = prop(".sceneNodeName");
    const eString arName = prop(".arName");

    eGroup* parent = actor;
    if (!nodeName.isEmpty()) {
        eNode* found = actor->findNode(nodeName);
        if (!found)
            errorf("Not such node '%s' referenced from eAddNode.", *nodeName);
        if (!found->instanceOf(&eGroup::_TypeInfo))
            error("node '%s' cannot hold children.", *nodeName);
        parent = static_cast<eGroup*>(found);
    }

    // This strong reference holds a newly made or loaded node until it is stored and attached.
    eRef<eNode> attached;
    if (!sceneNodeName.isEmpty()) {
        NodeRefLinker linker;
        eNode* found = linker.link(eScene::current(), actor, name + ".sceneNodeName", sceneNodeName,
                                   &eNode::_TypeInfo);
        // A path that links nothing under a lenient linker leaves the gadget idle.
        if (!found)
            return;
        if (found->instanceOf(&eTransform::_TypeInfo)) {
            auto* t = static_cast<eTransform*>(found);
            // The old local placement is replaced. The inverse scale cancels the actor's: under an
            // actor of world scale 2 the node gets 0.5 and shows at scale 1 when it hangs directly
            // on that actor. The actor's scale must not be 0.
            t->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f / actor->getWorldSRP().scale));
            t->dirtySphBound();
        }
        found->flags |= NODE_UPDATABLE;
        attached = found;
    } else if (type == TRANSFORM) {
        // Here arName is the name of the new node, not something to load.
        attached = new eTransform(arName, nullptr);
    } else if (type == TRIMESH) {
        eRef<eRefCounter> loaded = loadObjectProxy(*arName);
        if (!loaded || !loaded->instanceOf(&eNode::_TypeInfo))
            error("cannot load '%s'", *arName);
        // Meshes added this way are shown larger than they were made.
        auto* t = new eTransform(eString(), nullptr);
        // The scale goes on a wrapping transform, so the loaded node's own placement is left as it
        // is.
        attached = t;
        eSRP p = t->getLocalSRP();
        p.scale = 2.5f;
        t->setLocalSRP(p);
        t->attachChild(static_cast<eNode*>(static_cast<eRefCounter*>(loaded)), -1);
        turnCollisionOff(t, false, false);
    } else if (type == PARTICLE && !arName.isEmpty()) {
        // An arName of "smoke" loads "particle/smoke". As PARTICLE is the default type, a gadget
        // with neither arName nor scene node ends in the error branch.
        const eString file = eString("particle/") + arName;
        eRef<eRefCounter> loaded = theFactory.clone(file, loadArchive);
        if (!loaded || !loaded->instanceOf(&eNode::_TypeInfo))
            error("cannot load '%s'", *file);
        attached = static_cast<eNode*>(static_cast<eRefCounter*>(loaded));
    } else {
        error("arName or type not initialized correctly.");
    }
    node = attached;
    parent->attachChild(node, -1);
}

void eAddNode::end(Actor* actor, State* state)
{
    // The gadget's reference keeps the node alive through the detach and is dropped afterwards. A
    // node taken from elsewhere in the scene is not put back there.
    if (node) {
        node->detach();
        node = nullptr;
    }
    Gadget::end(actor, state);
}

int eAddNode::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("nodeName", &eString2::_TypeInfo, true);
            e->enumProperty("arName", &eString2::_TypeInfo, true);
            e->enumProperty("sceneNodeName", &eString2::_TypeInfo, true);
            e->enumIConst("PARTICLE", PARTICLE);
            e->enumIConst("TRANSFORM", TRANSFORM);
            e->enumIConst("TRIMESH", TRIMESH);
            e->enumAutoIProp3("type", TYPE_KEY, PARTICLE);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
