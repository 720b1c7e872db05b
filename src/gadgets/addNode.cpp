#include "gadgets/addNode.h"

#include "core/messages.h"
#include "scene/Node.h"
#include "script/Actor.h"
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
}

void eAddNode::end(Actor* actor, State* state)
{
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
