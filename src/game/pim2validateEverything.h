// Scene validation at level load: one top-down walk that settles the cached
// state a freshly loaded scene carries before its first frame. World and
// previous world placements are recomputed from the local ones, broad-phase
// boxes of pivots, geometry and zones are moved to their world places,
// placement controllers that do not animate become fixed placements, and
// every node's updatable flag (0x400) says whether anything in its subtree
// changes at play time, so that the update pass skips static scenery.
//
// Every process operation takes the node, the parent's world placement and
// whether the parent moves, and answers whether the node needs update.
#pragma once

#include "core/SRP.h"

class Actor;
class eBillboard;
class eBoxZone;
class eCylNode;
class eGeometry;
class eGroundTest;
class eGroup;
class eLight;
class eListener;
class eMenu;
class eNode;
class eObserver;
class eParticleEmiter;
class ePivot;
class eProxy;
class eScene;
class eSndEmiter;
class eSphNode;
class eTransform;
class eWSGroup;
class eXRefManager;

class eValidateEverything {
public:
    eScene* scene = nullptr;

    virtual ~eValidateEverything() = default;

    // The whole scene, as validateEverything.
    virtual void process(eScene* s);
    // True when something besides its parent holds the node, or it has a
    // visibility controller.
    virtual bool process_eNode(eNode* n, const eSRP& world, bool moving);
    // Moves the geometry's broad-phase box; true when it has one.
    virtual bool process_eALBox(eGeometry* g, const eSRP& world);
    virtual bool process_eSphNode(eSphNode* n, const eSRP& world, bool moving);
    virtual bool process_eCylNode(eCylNode* n, const eSRP& world, bool moving);
    virtual bool process_eGeometry(eGeometry* g, const eSRP& world, bool moving);
    // True for an animated placement controller; a constant one becomes the
    // local placement and is dropped.
    virtual bool process_eSRPCtrl(eTransform* t);
    virtual bool process_ePivot(ePivot* p, const eSRP& world, bool moving);
    virtual bool process_Actor(Actor* a, const eSRP& world, bool moving);
    virtual bool process_eObserver(eObserver* o, const eSRP& world, bool moving);
    virtual bool process_eListener(eListener* l, const eSRP& world, bool moving);
    virtual bool process_eMenu(eMenu* m, const eSRP& world, bool moving);
    virtual bool process_eWSGroup(eWSGroup* g, const eSRP& world, bool moving);
    virtual bool process_eSndEmiter(eSndEmiter* e, const eSRP& world, bool moving);
    virtual bool process_eGroundTest(eGroundTest* g, const eSRP& world, bool moving);
    virtual bool process_eLight(eLight* l, const eSRP& world, bool moving);
    virtual bool process_eParticleEmiter(eParticleEmiter* e, const eSRP& world, bool moving);
    virtual bool process_eBillboard(eBillboard* b, const eSRP& world, bool moving);
    virtual bool process_eTransform(eTransform* t, const eSRP& world, bool moving);
    // Never reached from the walk; false.
    virtual bool process_eHShape(eBoxZone* z, const eSRP& world, bool moving);
    virtual bool process_eBoxZone(eBoxZone* z, const eSRP& world, bool moving);
    virtual bool process_eBezierSplineNode(eNode* n, const eSRP& world, bool moving);
    virtual bool process_eProxy(eProxy* p, const eSRP& world, bool moving);
    virtual bool process_eXRefProxy(eNode* n, const eSRP& world, bool moving);
    // Validates each shared scene as a root of its own; false.
    virtual bool process_eXRefManager(eXRefManager* x, const eSRP& world, bool moving);
    // The children in order, each by the first class of the dispatch that
    // it is; sets or clears each child's updatable flag from its answer.
    virtual bool process_eGroup(eGroup* g, const eSRP& world, bool moving);
};

// Validates the scene from its root, which is then updatable.
void validateEverything(eScene* scene);
