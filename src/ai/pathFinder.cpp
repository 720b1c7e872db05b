/*
 * Turns a search over a walk map into a path an actor can follow. begin or a message binds the map
 * and makes the A* search for it; initSearch then starts a search between two passable cells, and
 * generatePath is called with a step budget until it reports a track. The track's world points
 * stay in trackPoints, where smooth drops those a straight walk can skip and optimize joins the
 * rest with arcs and lines tested against the map. The message handler also puts spherical
 * obstacles on the map, or takes them off, at named points.
 */
#include "ai/pathFinder.h"

#include "ai/aStar.h"
#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "ai/npcPath.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "scene/Pivot.h"
#include "script/Actor.h"
#include "script/State.h"

#include <limits>
#include <ostream>

E_REGISTER_CLASS(ePathFinder, 0xf0012020, Gadget, &ePathFinder::handler)

namespace {

// 1.1 π: a turn of more than this is taken only when the other side fails.
constexpr float kWideTurn = 3.45575213432312f;
// Below this a leg no longer shrinks its arc: it takes a radius of 1 to
// the unmoved point without the map test, so that the walk goes on; such a
// leg may cross a wall cell.
constexpr float kSmallestRadius = 4.0f;
// A leg 100 units long is tried with radii 100, 75, 56.25 and so on; the twelfth shrink gives
// about 3.17, below kSmallestRadius, and if that trial fails too the fallback is used.
constexpr float kShrink = 0.75f;

} // namespace

ePathFinder::ePathFinder() = default;

ePathFinder::~ePathFinder() = default;

void ePathFinder::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
    // 12 is the archived size of one point, three floats of 4 bytes. The order of the calls from
    // here on is the archive's layout, so saving and loading must both keep it.
    serializeArrayCount(ar, trackPoints, 12);
    for (ePoint3& p : trackPoints) {
        ar.swap4(&p.x);
        ar.swap4(&p.y);
        ar.swap4(&p.z);
    }
    ar << aStar;
    // The map is held weakly, so it passes through a plain pointer and is stored back only on
    // loading.
    eNPCMap* m = map;
    ar.serializeObject(m);
    if (ar.isLoading())
        map = m;
    ar.swap1(&searchReady);
    ar << groundTest;
    ar.swap4(&groundTestRadius);
    ar.swap4(&groundTestHeight);
    ar.swap4(&turningRadius);
}

void ePathFinder::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    groundTestRadius = 32.0f;
    groundTestHeight = 64.0f;

    if (!state || state->getBoolProp("pf.useGT", true)) {
        // A ground test node found on the actor is used again instead of attaching a second one.
        // Found or new, it is initialised and given the size 32 by 64, which replaces the 10 by 10
        // of the constructor.
        auto* found = static_cast<eGroundTest*>(actor->findNode(&eGroundTest::_TypeInfo));
        eGroundTest* probe = found ? found : new eGroundTest("npc ground test", 10.0f, 10.0f);
        groundTest = probe;
        probe->init();
        probe->setRH(32.0f, 64.0f);
        if (!found)
            actor->attachChild(probe, -1);
    }

    const bool useAStar = !state || state->getBoolProp("pf.useAStar", true);
    // A map that is already bound is kept. Otherwise the parent must be a map, and the cast below
    // depends on error not returning. An actor without the inherit flag gets no map here and
    // raises no error.
    if (!map && (actor->flags & PIVOT_SRP_INHERIT)) {
        eGroup* parent = actor->getParent();
        if (!parent || !parent->instanceOf(&eNPCMap::_TypeInfo))
            error("no npc map !!!");
        setMap(static_cast<eNPCMap*>(parent), useAStar);
    }
    sphereRadius = 128.0f;
}

void ePathFinder::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

int ePathFinder::getStatus(const eString&, eObject*)
{
    return 0;
}

void ePathFinder::enter(State* state)
{
    // Read again at each entry, so every state can have its own radius. The test below is written
    // as a negation so that it refuses NaN as well as negative values.
    turningRadius = state ? state->getFloatProp("pf.turningRadius", 128.0f) : 128.0f;
    // Arcs slow the walker by r / turningRadius: a negative radius would run
    // it backwards.
    if (!(turningRadius >= 0.0f))
        error("pf.turningRadius is %g; it must be 0 or more.", double(turningRadius));
}

void ePathFinder::update(eAnimate*) {}

void ePathFinder::setMap(eNPCMap* m, bool useAStar)
{
    map = m;
    // The search is made for one map, so binding a map replaces it. A search begun earlier is lost
    // with the old object, and initSearch has to run again.
    aStar = useAStar ? new eAStar(m) : nullptr;
}

eGroundTest* ePathFinder::getGT()
{
    return groundTest;
}

unsigned ePathFinder::computeSize()
{
    if (!aStar)
        return 0;
    // Counts 12 bytes for each cell: a map of 100 by 50 cells gives 60,000.
    return unsigned(aStar->getWidth()) * unsigned(aStar->getHeight()) * 12u;
}

eNPCMap* ePathFinder::getMap()
{
    eNPCMap* m = map;
    if (!m)
        logStream() << (owner ? *owner->getName() : "") << "cant get map !!! " << '\n';
    return m;
}

// ---------------------------------------------------------------- search

void ePathFinder::initSearch(const ePoint3& a, const ePoint3& b)
{
    // Cleared first, so that each early return below leaves generatePath answering 0 instead of
    // going on with an older search.
    searchReady = false;
    // Bound without a search ("pf.useAStar" false): nothing to start.
    if (!aStar)
        return;
    aStar->owner = owner;
    eNPCMap* m = map;
    int ax, ay, bx, by;
    if (!m || !m->getMapPos(ax, ay, a) || !m->getMapPos(bx, by, b))
        return;
    if (!m->getCell(ax, ay).passable() || !m->getCell(bx, by).passable())
        return;
    aStar->initSearch(unsigned(ax), unsigned(ay), unsigned(bx), unsigned(by));
    searchReady = true;
}

int ePathFinder::generatePath(int budget)
{
    eNPCMap* m = map;
    if (!searchReady || !aStar || !m)
        return 0;
    // Only a result of 1 rewrites trackPoints; after 0 or 2 they still hold the previous track.
    // After 2 the search stays ready, and another call continues it with a new budget.
    const int r = aStar->generatePath(budget);
    if (r == 1) {
        trackPoints.empty();
        eMapPos cell{};
        bool more;
        do {
            // getTrack fills in a cell even when it returns false, so the point is added before
            // the loop tests for more.
            more = aStar->getTrack(&cell);
            trackPoints.add(m->getWorldPos(cell.x, cell.y));
        } while (more);
        // Both ends in one cell: a path still needs two points.
        if (trackPoints.length() == 1)
            trackPoints.add(ePoint3(trackPoints[0]));
    }
    return r;
}

// ---------------------------------------------------------------- paths

eNPCPath* ePathFinder::getRawPath()
{
    auto* path = new eNPCPath;
    // With fewer than two track points the loop does not run and the path has no segments. The
    // lines are not tested against the map.
    for (int i = 0; i + 1 < trackPoints.length(); ++i)
        path->addLineSegment(trackPoints[i], trackPoints[i + 1]);
    return path;
}

void ePathFinder::smooth(eArray<ePoint3>& out, const ePoint3& start, int w)
{
    out.empty();
    // start stands in for trackPoints[0], which is never added itself. As the track begins at the
    // search's goal cell, the walker's own place should be the b given to initSearch.
    out.add(start);
    const int n = trackPoints.length();
    // No track to walk, or no look-ahead: the walk stays where it starts.
    if (n < 2 || w < 1)
        return;
    eNPCMap* m = map;
    int c = w < n ? w : n - 1;
    // base is the last point kept, c the candidate, low the farthest index seen from base and high
    // the nearest one found blocked. high equal to c means that nothing has been ruled out yet, so
    // a visible c is taken at once.
    int base = 0, low = 0, high = c;
    while (base != n - 1) {
        const bool visible = m && m->canTrace(trackPoints[base], trackPoints[c], 12, 1.0f);
        // Bisects for a far visible point. From base 0 with c at 32 blocked, 16 is tried; if that
        // is visible, 24 follows, and so on until c is visible and c + 1 is known to be blocked.
        if (!visible && base + 1 < c) {
            high = c;
            c = (low + c) / 2;
        } else if (visible && high != c && high != c + 1) {
            low = c;
            c = (high + c) / 2;
        } else {
            // The direct neighbour of base is taken even when its trace fails, so base moves on
            // every time and the loop ends. Without a map nothing counts as visible, and every
            // later track point is kept.
            out.add(ePoint3(trackPoints[c]));
            base = c;
            low = c;
            c = c + w < n - 1 ? c + w : n - 1;
            high = c;
        }
    }
}

eNPCPath* ePathFinder::optimize(const ePoint3& start, const ePoint3& direction, int w)
{
    eArray<ePoint3> s;
    smooth(s, start, w);
    auto* result = new eNPCPath;
    if (s.length() < 2) {
        // Nothing to walk: a path that ends where it starts.
        result->addLineSegment(start, start);
        return result;
    }
    eRef<eNPCPath> trial(new eNPCPath);
    const eNPCMap* m = map;
    constexpr float kNoAngle = std::numeric_limits<float>::infinity();

    // P and D are the place and heading at which the next leg starts.
    ePoint3 P = s[0];
    ePoint3 D = direction;
    for (int i = 1; i < s.length(); ++i) {
        const ePoint3 Q0 = s[i];
        float r = (Q0 - P).length();
        bool retry = false;
        ePoint3 Q;
        bool okL, okR;
        // A side whose trial gives no angle (the point lies inside its
        // circle) loses every comparison.
        float aL, aR;
        for (;;) {
            Q = Q0;
            // The last point is never pulled back, so the path still ends on it. For a leg of 100
            // the first retry has r = 75 and t = 0.375, which puts Q 37.5 units before the point.
            if (retry && i < s.length() - 1) {
                // A smaller arc ends short of the point, on the way to it.
                const float e = (Q0 - P).length();
                const float t = 0.5f * r / e;
                Q = Q0 * (1.0f - t) + P * t;
            }
            trial->segments.create(0, 0);
            aL = kNoAngle;
            okL = trial->addSegment(P, D, Q, r, turningRadius, eNPCPath::LEFT, aL) && trial->check(m);
            trial->segments.create(0, 0);
            aR = kNoAngle;
            okR = trial->addSegment(P, D, Q, r, turningRadius, eNPCPath::RIGHT, aR) && trial->check(m);
            // With both sides clear any angle will do, because the smaller is picked below. With
            // one side clear its angle must be within kWideTurn: left clear at 4.0 radians and
            // right blocked means another try with a smaller radius.
            if ((okL && okR) || (okL && aL <= kWideTurn) || (okR && aR <= kWideTurn))
                break;
            // So does a radius that is not a number (a broken start point),
            // which would shrink for ever.
            if (!(r >= kSmallestRadius)) {
                okL = okR = true;
                r = 1.0f;
                Q = Q0;
                break;
            }
            r = kShrink * r;
            retry = true;
        }
        float angle;
        // The smaller angle wins among the clear sides, and a tie goes left. The chosen leg is
        // built again here because the trial path was only for testing.
        if (okL && (aL <= aR || !okR))
            result->addSegment(P, D, Q, r, turningRadius, eNPCPath::LEFT, angle);
        else
            result->addSegment(P, D, Q, r, turningRadius, eNPCPath::RIGHT, angle);
        // The next leg starts with the heading this one ends on and from Q, which may lie short of
        // the smoothed point, so that the path has no gap or kink.
        D = result->getOutVector();
        P = Q;
    }
    return result;
}

// ---------------------------------------------------------------- messages

int ePathFinder::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("pf");
            e->enumMsg("pf.setMap", &eRefMsg::_TypeInfo);
            e->enumFProp2("pf.turningRadius", 128.0f);
            e->enumBProp2("pf.useAStar", true);
            e->enumBProp2("pf.useGT", true);
            e->enumMsg("setSphereRadius", &eFloat::_TypeInfo);
            e->enumMsg("insertSphereToMap", &eString2::_TypeInfo);
            e->enumMsg("removeSphere", &eString2::_TypeInfo);
        }
        return eObject::handler(self, msg);
    }
    auto* pf = static_cast<ePathFinder*>(self);
    auto* ref = dynamic_cast<eRefMsg*>(msg);
    if (!pf || !ref)
        return eObject::handler(self, msg);
    eRefCounter* param = ref->param;
    // A parameter of another class than the message's is ignored.
    if (msg->name == "SetMap") {
        if (param && param->instanceOf(&eNPCMap::_TypeInfo))
            pf->setMap(static_cast<eNPCMap*>(param), true);
        return 1;
    }
    const bool insert = msg->name == "insertSphereToMap";
    if (insert || msg->name == "removeSphere") {
        // A wrong parameter or an unbound map still counts as handled, so the message goes no
        // further.
        if (!param || !param->instanceOf(&eString2::_TypeInfo))
            return 1;
        eNPCMap* m = pf->getMap();
        if (!m)
            return 1;
        const eString& pointName = static_cast<eString2*>(param)->text;
        eNaviPoint* point = m->getNaviPoint(pointName);
        const char* actorName = pf->owner ? *pf->owner->getName() : "";
        // point is dereferenced below, so both branches depend on errorf not returning.
        if (!point) {
            if (insert)
                errorf("Cannot find navi point %s, in actor %s", *pointName, actorName);
            errorf("Cannot find navi point %s, in actor %s. RemoveSphere", *pointName, actorName);
        }
        const ePoint3 at = point->getWorldSRP().position;
        // The radius is read at this moment, so setSphereRadius affects only spheres inserted
        // after it. Removal goes by the point's present position alone.
        if (insert)
            m->addObstacle(ePoint4(at.x, at.y, at.z, pf->sphereRadius));
        else
            m->removeObstacle(at);
        return 1;
    }
    if (msg->name == "setSphereRadius") {
        if (param && param->instanceOf(&eFloat::_TypeInfo))
            pf->sphereRadius = static_cast<eFloat*>(param)->value;
        return 1;
    }
    return eObject::handler(self, msg);
}
