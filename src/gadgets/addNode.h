// eAddNode: attaches one node to its actor (or to a named node inside it)
// while the actor lives: a scene node moved in from elsewhere, a new empty
// transform, a loaded mesh shown 2.5 times its size without collision, or a
// copy of a particle effect. The node leaves the scene at the actor's end.
//
// Script use: gadget properties "nodeName", "arName", "sceneNodeName"
// (eString2); constants "PARTICLE" 0, "TRANSFORM" 1, "TRIMESH" 2; auto int
// property "type" (default 0). No messages, statuses or events.
#pragma once

#include "script/Gadget.h"

class eAddNode : public Gadget {
    E_TYPE(eAddNode)
    E_HANDLER()
public:
    enum : int {
        PARTICLE = 0,
        TRANSFORM = 1,
        TRIMESH = 2,
    };
    enum : int {
        TYPE_KEY = 1,
    };

    eRef<eNode> node;
    int type = PARTICLE;

    eAddNode();
    ~eAddNode() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
};

extern unsigned eAddNode_ClassID;
