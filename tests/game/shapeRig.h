// The hero query with the default hull, run over one broad-phase box that
// lists the shape nodes and actors a test makes: the rig of the cylinder and
// sphere tests; the scene alone serves the other sphere queries.
#pragma once

#include "collision/ShapeNodes.h"
#include "core/messages.h"
#include "heroHull.h"
#include "probeScene.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <cstdint>
#include <vector>

namespace herotest {

// A shape node that notes the "destroy" it hears.
template <class Node>
class Destroyable : public Node {
public:
    int destroys = 0;
    int vhandler(eMsg* msg) override
    {
        if (msg->name != "destroy")
            return Node::vhandler(msg);
        ++destroys;
        return 1;
    }
};

// Shape nodes and actors' shapes in a test scene, listed by one broad-phase
// box, for any query to run over.
struct ShapeScene {
    eRef<TestScene> scene{new TestScene};
    eRef<eALBox> box{new eALBox};
    std::vector<eRef<eMaterial>> materials;

    ShapeScene() { scene->setNoCollisionFlags(0); }
    // A shape node of this surface type under a transform of its own.
    template <class Node>
    Node* place(Node* n, const eSRP& placement, uint32_t type)
    {
        eTransform* t = probescene::transform(scene, placement);
        n->setNoCollisionFlags(0);
        n->flags |= NODE_BOX_DIRTY;
        materials.emplace_back(probescene::material(type));
        n->material = materials.back();
        t->attachChild(n, -1);
        box->colliders.add(n);
        return n;
    }
    // A collision gadget of an actor placed at c.
    template <class Shape>
    Shape* actorWith(Shape* s, const ePoint3& c, bool heroResponse, bool canStandOn)
    {
        auto* a = new Actor("A");
        scene->attachChild(a, -1);
        a->setWorld(eSRP(eQuat(0, 0, 0, 1), c, 1));
        a->setNoCollisionFlags(0);
        a->setCollision(new eActorCollision);
        s->begin(a, nullptr);
        s->active = true;
        s->heroResponse = heroResponse;
        s->canStandOn = canStandOn;
        box->colliders.add(a);
        return s;
    }
};

struct ShapeRig : ShapeScene {
    eRef<eHShape> hull{defaultHull()};
    eRef<Actor> hero{new Actor("hero")};
    eMurokIA q;

    ShapeRig()
    {
        bindQuery(q, hull);
        q.continueAfterHit = 1;
        q.setNotifier(hero);
    }
    void run(const ePoint3& p = ePoint3(0, 0, 0))
    {
        q.setPosition(p);
        q.beginIsect();
        q.iterateColliders(box);
        q.closeIsect(0);
    }
    std::vector<eEdge> edges() const
    {
        return std::vector<eEdge>(eMurokIA::_wallEdge, eMurokIA::_wallEdge + q.edgeCount);
    }
};

} // namespace herotest
