/*
 * Chooses the navigation point an actor walks to next, by one of four strategies behind
 * generateTarget. begin binds the chooser to the actor and the state's path finder, enter reads
 * the state's properties, and nextTarget asks for a point and turns it into a position and a
 * rotation. The random and the enumerating chooser pick among points filtered by name and record
 * the pick in currentNaviName; the nearest chooser looks at all the map's points, and the map
 * chooser moves a point of its own to a free cell. Picks depend on what earlier calls left in
 * lastPick, currentNaviName or startPosition, so begin and enter must run first.
 */
#include "ai/naviCtrl.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "ai/pathFinder.h"
#include "core/Application.h"
#include "core/messages.h"
#include "core/random.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>
#include <cstdio>
#include <cstring>

E_REGISTER_ABSTRACT(eNaviCtrl, 0xfe010020, Gadget, &eNaviCtrl::handler)
E_REGISTER_CLASS(eRndNavi, 0xfe010030, eNaviCtrl, &eRndNavi::handler)
E_REGISTER_CLASS(eRndMapNavi, 0xfefe0030, eNaviCtrl, &eRndMapNavi::handler)
E_REGISTER_CLASS(eEnumNavi, 0xfec10030, eNaviCtrl, &eEnumNavi::handler)
E_REGISTER_CLASS(eNearestNavi, 0xfe010131, eNaviCtrl, &eNearestNavi::handler)

static GadgetMembers nearestNaviMembers(
    &eNearestNavi::_TypeInfo,
    {
        gadgetMember<&eNearestNavi::minDistant>(eNearestNavi::MIN_DISTANT_KEY),
        gadgetMember<&eNearestNavi::checkIfActorAtNavi>(eNearestNavi::CHECK_IF_ACTOR_AT_NAVI_KEY),
    });

namespace {

float distance(const ePoint3& a, const ePoint3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The hero's world position, the origin without a hero.
ePoint3 heroPosition()
{
    // Callers can't tell a missing hero from one standing at the origin; distances are then simply
    // measured from there.
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    auto* t = dynamic_cast<eTransform*>(hero);
    return t ? t->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
}

// Places the actor's local position and lets its bound follow.
void moveActor(Actor* actor, const ePoint3& p)
{
    eSRP at = actor->getLocalSRP();
    at.position = p;
    actor->setLocalSRP(at);
    actor->dirtySphBound();
}

} // namespace

// ---- eNaviCtrl

eNaviCtrl::eNaviCtrl() = default;
eNaviCtrl::~eNaviCtrl() = default;

void eNaviCtrl::begin(Actor* a, State* state)
{
    Gadget::begin(a, state);
    actor = a;
    pathFinder = static_cast<ePathFinder*>(findGadget(state, &ePathFinder::_TypeInfo));
    // Until a tracking chooser picks a point, "isNaviName" compares against
    // the state's path.
    currentNaviName = state ? state->getFullName() : eString();
}

void eNaviCtrl::end(Actor* a, State* state)
{
    Gadget::end(a, state);
    pathFinder = nullptr;
}

void eNaviCtrl::enter(State* state)
{
    if (!state)
        return;
    // The name is used as a prefix by gatherCandidates. Without a state, enter returns above and
    // the values of the previous activation stay in force.
    naviName = state->getStringProp("navi.name", "NotSpecified");
    disableReEnter = state->getBoolProp("navi.disableReEnter", false);
    keepDirection = state->getBoolProp("navi.keepDirection", false);
}

int eNaviCtrl::getStatus(const eString& name, eObject* argument)
{
    if (name == "isNaviName") {
        if (!argument || !argument->instanceOf(&eString2::_TypeInfo))
            error("status %s: argument of class %s, not eString2", *name,
                  argument ? argument->getType()->getName() : "<none>");
        // The whole name must match, unlike the prefix test that selects candidates.
        return static_cast<eString2*>(argument)->text == currentNaviName;
    }
    return Gadget::getStatus(name, argument);
}

eNPCMap* eNaviCtrl::getMap()
{
    ePathFinder* pf = pathFinder;
    return pf ? pf->getMap() : nullptr;
}

eNPCMap* eNaviCtrl::gatherCandidates(std::vector<int>& out)
{
    out.clear();
    eNPCMap* map = getMap();
    if (!map)
        return nullptr;
    const int n = map->getNumNaviPoints();
    // A match at position 0 makes this a prefix test: "door" accepts "door1" and "door12" but not
    // "backdoor". The indices come out in ascending order.
    for (int i = 0; i < n; ++i)
        if (map->getNaviPoint(i)->getName().findSubString(naviName) == 0)
            out.push_back(i);
    // A returned map guarantees at least one candidate, which is why callers may read
    // candidates[0] without a test of their own.
    return out.empty() ? nullptr : map;
}

int eNaviCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("navi");
            e->enumStatus("isNaviName", &eString2::_TypeInfo);
            e->enumProperty("navi.name", nullptr, false);
            e->enumProperty("navi.keepDirection", nullptr, false);
            e->enumProperty("navi.disableReEnter", nullptr, false);
        }
    }
    return eObject::handler(self, msg);
}

// ---- eRndNavi

void eRndNavi::enter(State* state)
{
    eNaviCtrl::enter(state);
    // No index equals -1, so the first draw after an enter is accepted whatever it is.
    lastPick = -1;
}

eNaviPoint* eRndNavi::generateTarget()
{
    std::vector<int> candidates;
    eNPCMap* map = gatherCandidates(candidates);
    if (!map)
        return nullptr;
    const int count = int(candidates.size());
    int pick = candidates[0];
    // The loop can end only because two or more distinct indices exist, so one of them differs
    // from lastPick. A single candidate skips the loop and is returned each time.
    if (count > 1) {
        // Never the same point twice in a row.
        do
            pick = candidates[size_t(eRnd::drawIndex(count))];
        while (pick == lastPick);
    }
    lastPick = pick;
    eNaviPoint* point = map->getNaviPoint(pick);
    currentNaviName = point->getName();
    return point;
}

int eRndNavi::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumFProp2("navi.range", 0.0f);
    return eNaviCtrl::handler(self, msg);
}

// ---- eEnumNavi

void eEnumNavi::begin(Actor* a, State* state)
{
    eNaviCtrl::begin(a, state);
    // The base class has just put the state's path into currentNaviName; -1 makes generateTarget
    // clear it, so the enumeration does not start from that text.
    lastPick = -1;
}

void eEnumNavi::enter(State* state)
{
    eNaviCtrl::enter(state);
    // With "navi.disableReEnter" set, entering the state again goes on after the last point
    // instead of starting over.
    if (!disableReEnter)
        lastPick = -1;
}

void eEnumNavi::restart()
{
    lastPick = -1;
}

int eEnumNavi::getStatus(const eString& name, eObject* argument)
{
    if (name == "isOverflow")
        return overflow;
    return eNaviCtrl::getStatus(name, argument);
}

// Returns the candidate whose name follows currentNaviName in strcmp order, and wraps to the first
// one after the last. For points A, B and C successive calls give A, B, C and then A again, with
// overflow true on that fourth call only. The position is kept as a name, not an index, so it
// survives a change of the candidate list between calls.
eNaviPoint* eEnumNavi::generateTarget()
{
    std::vector<int> candidates;
    eNPCMap* map = gatherCandidates(candidates);
    if (!map)
        return nullptr;
    if (lastPick == -1)
        currentNaviName = eString();

    // A bubble sort by name: points of equal name keep their index order.
    const size_t count = candidates.size();
    auto nameOf = [map](int i) { return *map->getNaviPoint(i)->getName(); };
    for (size_t pass = 0; pass < count; ++pass)
        for (size_t j = 0; j + 1 < count; ++j)
            if (std::strcmp(nameOf(candidates[j]), nameOf(candidates[j + 1])) > 0)
                std::swap(candidates[j], candidates[j + 1]);

    int taken = -1;
    // The comparison is strict, so points that share a name count as one stop, and the first of
    // them by index is taken.
    for (int i : candidates)
        if (std::strcmp(nameOf(i), *currentNaviName) > 0) {
            taken = i;
            break;
        }
    // Set afresh on each call, so "isOverflow" tells only whether the latest pick wrapped around.
    overflow = taken == -1;
    if (overflow)
        taken = candidates[0];

    eNaviPoint* point = map->getNaviPoint(taken);
    currentNaviName = point->getName();
    lastPick = taken;
    return point;
}

int eEnumNavi::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("navi");
            e->enumStatus("isOverflow", nullptr);
        }
    return eNaviCtrl::handler(self, msg);
}

// ---- eNearestNavi

void eNearestNavi::enter(State* state)
{
    eNaviCtrl::enter(state);
    lastPick = -1;
}

// Returns the index of the point nearest to the hero, not to the actor, among those farther from
// the hero than minDistant; -1 if none qualifies. With minDistant 200 and points at 100, 300 and
// 500, the first is too close, the second is taken and the third is no improvement. With
// testNeighbours the actor must not be null, and it is left on the last point tested, so the
// caller has to put it back.
int eNearestNavi::findNearest(eNPCMap* map, bool testNeighbours)
{
    const ePoint3 hero = heroPosition();
    float bestDistance = 1.0e14f;
    int best = -1;
    const int n = map->getNumNaviPoints();
    for (int i = 0; i < n; ++i) {
        const ePoint3 p = map->getNaviPoint(i)->getWorldSRP().position;
        const float d = distance(p, hero);
        // This cheap test comes first, so the actor is moved only to points that would improve the
        // result.
        if (!(d < bestDistance && d > minDistant))
            continue;
        if (testNeighbours) {
            // Would the actor standing on the point have a "krab" beside it?
            moveActor(actor, p);
            if (map->isActorInRange(actor, eString("krab"), 512.0f, 64.0f, false))
                continue;
        }
        best = i;
        bestDistance = d;
    }
    return best;
}

eNaviPoint* eNearestNavi::generateTarget()
{
    eNPCMap* map = getMap();
    if (!map)
        return nullptr;
    int best;
    if (actor) {
        // findNearest may carry the actor from point to point, so its position is saved here and
        // restored before anything else is done.
        const ePoint3 before = actor->getLocalSRP().position;
        best = findNearest(map, checkIfActorAtNavi);
        moveActor(actor, before);
    } else {
        best = findNearest(map, false);
    }
    if (best >= 0)
        return map->getNaviPoint(best);
    // When no point qualifies, the map's first one stands in, even if it is closer than minDistant
    // or has a neighbour. Null is left for a map without points.
    return map->getNumNaviPoints() > 0 ? map->getNaviPoint(0) : nullptr;
}

int eNearestNavi::getStatus(const eString& name, eObject* argument)
{
    if (name == "isNearestNaviInRange") {
        if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
            error("status %s: argument of class %s, not eFloat", *name,
                  argument ? argument->getType()->getName() : "<none>");
        const float range = static_cast<eFloat*>(argument)->value;
        eNPCMap* map = getMap();
        // The neighbour test stays off, so asking this status does not move the actor.
        const int best = map ? findNearest(map, false) : -1;
        // Without a map or a qualifying point the answer is true.
        if (best < 0)
            return 1;
        // The point is chosen by its distance to the hero, but the range is measured from the
        // actor.
        const ePoint3 me = actor ? actor->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
        return distance(me, map->getNaviPoint(best)->getWorldSRP().position) < range;
    }
    return eNaviCtrl::getStatus(name, argument);
}

int eNearestNavi::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("minDistant", MIN_DISTANT_KEY, 0.0f);
            e->enumAutoBProp3("checkIfActorAtNavi", CHECK_IF_ACTOR_AT_NAVI_KEY, false);
            e->enumStatus("isNearestNaviInRange", &eFloat::_TypeInfo);
        }
    return eNaviCtrl::handler(self, msg);
}

// ---- eRndMapNavi

eRndMapNavi::eRndMapNavi() : randomNavi(new eNaviPoint(eString("RandomNavi"), nullptr)) {}

eRndMapNavi::~eRndMapNavi() = default;

void eRndMapNavi::enter(State* state)
{
    eNaviCtrl::enter(state);
    // Taken once per activation, so random targets with a range stay around this spot instead of
    // drifting along with the actor.
    if (actor)
        startPosition = actor->getLocalSRP().position;
    range = state ? state->getFloatProp("navi.range", 0.0f) : 0.0f;
}

// One point object serves all the picks: a pointer returned by an earlier generateTarget shows the
// new place after the next call.
void eRndMapNavi::placeAt(const ePoint3& p)
{
    eSRP at = randomNavi->getLocalSRP();
    at.position = p;
    randomNavi->setLocalSRP(at);
    randomNavi->dirtySphBound();
}

// Draws up to kTries cells and accepts the first that is empty and far enough from the actor. The
// actor must exist and the map must be at least 2 by 2, or the draw below w - 1 would have nothing
// to choose from; generateTarget checks both. On false, ix and iy are left untouched.
bool eRndMapNavi::tryRandomCells(eNPCMap* map, int& ix, int& iy)
{
    const int w = map->getWidth(), h = map->getHeight();
    const ePoint3 me = actor->getLocalSRP().position;
    for (int t = 1; t <= kTries; ++t) {
        ePoint3 p;
        int x, y;
        if (range == 0.0f) {
            // Never the last column or row.
            x = eRnd::drawIndex(w - 1);
            y = eRnd::drawIndex(h - 1);
            p = map->getWorldPos(x, y);
        } else {
            // Both draws are made even when the try is rejected.
            const float r1 = eRnd::draw();
            const float r2 = eRnd::draw();
            p = ePoint3(startPosition.x - (range / 2.0f) * r1, startPosition.y - (range / 2.0f) * r2,
                        startPosition.z);
            if (!map->isPointOnMap(p) || !map->getMapPos(x, y, p))
                continue;
        }
        if (map->getCell(x, y).value() != 0)
            continue;
        const float d = distance(p, me);
        // With a range the required distance shrinks with each try: for 400 it is 200 on the
        // first, 100 on the second and 50 on the fourth. A cramped area can thus still yield a
        // target. Without a range it stays at 256.
        if (range == 0.0f ? d > 256.0f : d > range / (2.0f * float(t))) {
            ix = x;
            iy = y;
            return true;
        }
    }
    return false;
}

// Fallback when the random tries fail: probes cells on the row and the column of the start cell.
// It returns false only if the start position is off the map; otherwise it always delivers a cell
// within the grid, free or not.
bool eRndMapNavi::scanCross(eNPCMap* map, int& ix, int& iy)
{
    const int w = map->getWidth(), h = map->getHeight();
    int x0, y0;
    if (!map->getMapPos(x0, y0, startPosition))
        return false;
    int a, b, c;
    if (range == 0.0f) {
        a = w;
        b = 0;
        c = h;
    } else {
        // For a range of 256 and cells of 32 this gives 4 and -4, so the probes begin four cells
        // out on each side and close in by one cell per pass.
        a = c = int(0.5f * range / map->getCellSize());
        b = int(-0.5f * range / map->getCellSize());
    }
    // Probes can fall outside the grid, so that test must precede getCell. Values from 1 to 9 pass
    // here although the random tries refuse them.
    auto freeCell = [map](int x, int y) { return map->isCellOnGrid(x, y) && map->getCell(x, y).value() < 10; };
    int lastX = x0, lastY = y0;
    for (int pass = 0; pass < kScanPasses; ++pass) {
        // With range 0, x0 + w lies beyond the grid and b is 0, so the start cell itself is the
        // first one that can be accepted.
        const int probes[4][3] = {
            {x0 + a, y0, x0 + a > 0},
            {x0 + b, y0, x0 + b < w},
            {x0, y0 + c, y0 + c > 0},
            {x0, y0 + b, y0 + b < h},
        };
        for (const auto& probe : probes)
            if (probe[2] && freeCell(probe[0], probe[1])) {
                ix = probe[0];
                iy = probe[1];
                return true;
            }
        lastX = x0;
        lastY = y0 + b;
        --a;
        --c;
        ++b;
    }
    std::printf("eRndMapNavi: no free cell around the start cell (%d, %d) of %s\n", x0, y0,
                actor ? *actor->getName() : "?");
    // The last probe may lie off the grid: its nearest cell instead.
    ix = lastX < 0 ? 0 : lastX >= w ? w - 1 : lastX;
    iy = lastY < 0 ? 0 : lastY >= h ? h - 1 : lastY;
    return true;
}

eNaviPoint* eRndMapNavi::generateTarget()
{
    eNPCMap* map = getMap();
    if (!map || !actor)
        return nullptr;
    const ePoint3 me = actor->getLocalSRP().position;
    int ix, iy;
    // The cell found here is not used; the call only tests that the actor stands on the map. If it
    // does not, or the map is too small to draw from, the target is the actor's own position.
    if (map->getWidth() < 2 || map->getHeight() < 2 || !map->getMapPos(ix, iy, me)) {
        placeAt(me);
        return randomNavi;
    }
    if (!tryRandomCells(map, ix, iy) && !scanCross(map, ix, iy)) {
        // The start position lies off the map: no cross to scan.
        placeAt(me);
        return randomNavi;
    }
    placeAt(map->getWorldPos(ix, iy));
    return randomNavi;
}

int eRndMapNavi::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumFProp2("navi.range", 0.0f);
    return eNaviCtrl::handler(self, msg);
}

// Shared step of the walking gadgets: a missing chooser and a chooser without a point both end in
// the walker's error, so point is not null below it. The rotation handed back is the point's world
// rotation, while the returned position is its local one.
ePoint3 eNaviCtrl::nextTarget(Gadget& walker, eNaviCtrl* navi, Actor* actor, eQuat& rotation)
{
    eNaviPoint* point = navi ? navi->generateTarget() : nullptr;
    if (!point)
        walker.error("Cant find navi point for WalkCtrl!!!!! %s", actor ? *actor->getName() : "");
    rotation = point->getWorldSRP().rotation;
    return point->getLocalSRP().position;
}
