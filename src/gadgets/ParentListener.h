// The hero's link to a parent actor: eHeroParent, declared by the parent
// (a creature or a moving ledge), and eParentListener, declared in the
// hero's states that can ride or jump to it. Only the navigation jump is
// here yet: the parent stores a point and, with "enableNoCollide", itself
// as the actor the hero's query skips, then the listener asks the hero to
// jump ("jumpToParentNavi"); the airborne mode reads both on "acquireNavi".
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class Actor;
class eTransform;

class eParentListener : public Gadget {
    E_TYPE(eParentListener)
    E_HANDLER()
public:
    enum { PRESS_O_TO_USE_ENABLED = 1 };

    bool pressOtoUseEnabled = false;
    bool steeringEnabled = true;
    // Status "jumpToNavi".
    bool naviJumpEnabled = false;
    // World point the navigation jump lands on.
    ePoint3 naviTarget{0.0f, 0.0f, 0.0f};
    // The parent with "enableNoCollide"; reads null once it has died.
    eWeakRef<Actor> noCollisionActor;
    // The actor the hero rides now; nothing links the hero yet, so it stays
    // null.
    eWeakRef<Actor> linkedActor;

    eParentListener();
    ~eParentListener() override;

    int getStatus(const eString& name, eObject* argument) override;
    void restart() override;
    void swapState(eArchive&) {}

    // Arms the navigation jump to point and has the hero's script jump.
    void enableNavi(const ePoint3& point, Actor* noCollide);
    void disableNavi();
    // What "isLinked" and "isLinkedTo" read; null when not linked.
    Actor* getLinkedActor() const { return linkedActor; }
};

class eHeroParent : public Gadget {
    E_TYPE(eHeroParent)
    E_HANDLER()
public:
    enum { CHILD_NAME = 1, LINK_BONE, ENABLE_NO_COLLIDE };

    eString childName = "hero";
    eString linkBone = "+pim";
    bool enableNoCollide = false;
    // Bound at begin; they read null once the rider or its parts die.
    eWeakRef<eTransform> linkNode;
    eWeakRef<Actor> child;
    eWeakRef<eParentListener> listener;
    // The world position, at begin, of the parent's first navigation point
    // ("enableOutNavi"), when it has one.
    ePoint3 naviPoint{0.0f, 0.0f, 0.0f};
    bool hasNaviPoint = false;

    eHeroParent();
    ~eHeroParent() override;

    // Finds the link node, the rider and its listener (fatal without them),
    // and the parent's navigation point.
    void begin(Actor* actor, State* state) override;
};

extern unsigned eParentListener_ClassID;
extern unsigned eHeroParent_ClassID;
