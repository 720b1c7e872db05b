// eNaviCtrl: the gadget through which an actor script chooses the next
// navigation point of its walk map. The walkers, the flock and the teleport
// controller of a state ask the one declared beside them for a target; each
// chooser below decides which point that is:
//   eRndNavi     a random point among those whose names share a prefix,
//                never the same one twice in a row;
//   eEnumNavi    such points one after another in name order, wrapping;
//   eNearestNavi the point nearest to the hero;
//   eRndMapNavi  a point of its own placed on a random free cell.
// All of them reach the map through the state's path finder.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/String.h"
#include "script/Gadget.h"

#include <vector>

class Actor;
class eNPCMap;
class eNaviPoint;
class ePathFinder;

class eNaviCtrl : public Gadget {
    E_TYPE(eNaviCtrl)
    E_HANDLER()
public:
    eRef<ePathFinder> pathFinder;
    // Point names must begin with it ("navi.name").
    eString naviName;
    // The name of the point picked last by the choosers that track their
    // picks; the state's full name from begin until then.
    eString currentNaviName;
    bool keepDirection = false;
    // Not owned: the actor owns the gadget; set by begin.
    Actor* actor = nullptr;
    bool disableReEnter = false;

    eNaviCtrl();
    ~eNaviCtrl() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;

    virtual float getMaxDeltaTime() { return 30.0f; }
    // The next target, or null when no point qualifies.
    virtual eNaviPoint* generateTarget() = 0;
    virtual const char* getGadgetName() const { return "eNaviCtrl"; }
    // On arrival the walker turns the actor to the point's rotation.
    bool forceDirection() const { return keepDirection; }
    // The walkers' next target: the position of the point `navi` chooses,
    // local to the map, and its world rotation. A walker without a point to
    // go to cannot go on: `walker`'s error, naming its actor.
    static ePoint3 nextTarget(Gadget& walker, eNaviCtrl* navi, Actor* actor, eQuat& rotation);

protected:
    // The walk map behind the path finder, or null.
    eNPCMap* getMap();
    // Indices of the map's points whose names begin with naviName, in index
    // order. As long as the map has points: no fixed bound. Answers the map,
    // or null without a map or without a candidate.
    eNPCMap* gatherCandidates(std::vector<int>& out);
};

class eRndNavi : public eNaviCtrl {
    E_TYPE(eRndNavi)
    E_HANDLER()
public:
    int lastPick = -1;

    void enter(State* state) override;
    eNaviPoint* generateTarget() override;
};

class eEnumNavi : public eNaviCtrl {
    E_TYPE(eEnumNavi)
    E_HANDLER()
public:
    int lastPick = -1;
    // The last pick wrapped around to the first name.
    bool overflow = false;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void restart() override;
    eNaviPoint* generateTarget() override;
};

class eNearestNavi : public eNaviCtrl {
    E_TYPE(eNearestNavi)
    E_HANDLER()
public:
    enum : int { MIN_DISTANT_KEY = 1, CHECK_IF_ACTOR_AT_NAVI_KEY };

    int lastPick = -1;
    // Points this close to the hero or closer are never picked.
    float minDistant = 0.0f;
    // Skip points beside which another "krab" stands.
    bool checkIfActorAtNavi = false;

    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    eNaviPoint* generateTarget() override;

private:
    // The index of the point nearest to the hero farther than minDistant
    // (the lower index on ties), or -1; with the neighbour test when asked.
    int findNearest(eNPCMap* map, bool testNeighbours);
};

class eRndMapNavi : public eNaviCtrl {
    E_TYPE(eRndMapNavi)
    E_HANDLER()
public:
    // Tries and scan passes before the search gives up.
    static constexpr int kTries = 20;
    static constexpr int kScanPasses = 40;

    ePoint3 startPosition{0.0f, 0.0f, 0.0f};
    float range = 0.0f;
    // The target handed out, never attached to a scene.
    eRef<eNaviPoint> randomNavi;

    eRndMapNavi();
    ~eRndMapNavi() override;

    void enter(State* state) override;
    eNaviPoint* generateTarget() override;

private:
    // A free cell from the random tries; false when all of them fail.
    bool tryRandomCells(eNPCMap* map, int& ix, int& iy);
    // The cross through the start cell, shrinking; false when the start
    // position lies off the map.
    bool scanCross(eNPCMap* map, int& ix, int& iy);
    void placeAt(const ePoint3& p);
};

extern unsigned eNaviCtrl_ClassID;
extern unsigned eRndNavi_ClassID;
extern unsigned eEnumNavi_ClassID;
extern unsigned eNearestNavi_ClassID;
extern unsigned eRndMapNavi_ClassID;
