// ePathFinder: the gadget through which an actor's movement controllers reach
// the walk map the actor belongs to. It binds the map (the actor's parent
// node), owns the A* search over it, turns a found track of cells into world
// points and from them makes a walkable path of turning arcs and lines fitted
// to the actor's turning radius; it also provides the floor probe the
// controllers follow and lets scripts put spherical obstacles on the map at
// named navigation points.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "script/Gadget.h"

class eAStar;
class eGroundTest;
class eNPCMap;
class eNPCPath;

class ePathFinder : public Gadget {
    E_TYPE(ePathFinder)
    E_HANDLER()
public:
    // The window optimize is given by the walkers.
    static constexpr int kWalkWindow = 32;

    // World points of the last found track, from the search's goal cell back
    // to its start cell.
    eArray<ePoint3> trackPoints;
    eRef<eAStar> aStar;
    eWeakRef<eNPCMap> map;
    bool searchReady = false;
    eRef<eGroundTest> groundTest;
    float groundTestRadius = 0.0f;
    float groundTestHeight = 0.0f;
    float turningRadius = 0.0f;
    // The radius of the obstacles "insertSphereToMap" places; not archived.
    float sphereRadius = 0.0f;

    ePathFinder();
    ~ePathFinder() override;
    // A bad reference class or an unbounded point count is a fatal data
    // error.
    void serialize(eArchive& ar) override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // No statuses: false for every name.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    // Binds map; with useAStar a new search over it, else none.
    virtual void setMap(eNPCMap* m, bool useAStar);
    virtual const char* getGadgetName() const { return "pathfinder"; }
    // out = start followed by the track points a straight walk cannot skip,
    // looking at most window points ahead.
    virtual void smooth(eArray<ePoint3>& out, const ePoint3& start, int window);
    // The walkable path of arcs and lines from start, heading direction,
    // through the smoothed track. A new path, not yet counted.
    virtual eNPCPath* optimize(const ePoint3& start, const ePoint3& direction, int window);
    // One line a consecutive pair of track points. A new path, not yet
    // counted.
    virtual eNPCPath* getRawPath();
    virtual eGroundTest* getGT();
    // The bytes of the search's nodes, or 0 without a search.
    virtual unsigned computeSize();

    // The map; null (with a debug line naming the owner) when unbound.
    eNPCMap* getMap();
    // Starts a search from the cell of a to the cell of b when both lie on
    // the map and are passable.
    void initSearch(const ePoint3& a, const ePoint3& b);
    // 0 no track, 1 track found (trackPoints refilled), 2 budget used up.
    int generatePath(int budget);
};

extern unsigned ePathFinder_ClassID;
