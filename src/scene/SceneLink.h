// What the scene tree, the delayed actions and the broad phase use of the
// scene root: its collision manager, its event system and its actor list.
// The scene root (eScene) takes this as a second, plain base; its constructor
// and setAsCurrent() set _Current, and its destructor clears it when it
// destroys the current scene, so _Current always equals eScene::current().
#pragma once

class eCollisionMgr;
class eEventSys;
class eNode;

class eSceneLink {
public:
    // The current scene, null when there is none.
    static eSceneLink* _Current;
    static eSceneLink* current() { return _Current; }

    // The node as a scene root, or null when it is none.
    static eSceneLink* of(eNode* node);

    // The scene root as a node of its own tree.
    virtual eNode* getSceneNode() = 0;
    virtual eCollisionMgr& getCollisionMgr() = 0;
    virtual eEventSys& getEventSys() = 0;
    // The actor list: append with a count; remove by moving the last entry
    // into the place (order not kept); an actor not listed changes nothing.
    virtual void addActor(eNode* actor) = 0;
    virtual void removeActor(eNode* actor) = 0;

protected:
    eSceneLink() = default;
    ~eSceneLink() = default;
};
