// The broad phase against brute force: random moving boxes with attachment,
// detachment, quick attachment at entry points, touching and destruction;
// after every step the pair bits, the begin/end alternation and the collider
// lists are compared with what the endpoint order says. Then the record
// round trip, and the scripted tie, touch and id cases.
#include "collision/ALBox.h"
#include "collision/CollisionMgr.h"
#include "core/messages.h"
#include "scene/testScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

// Boxes of this class's nodes get kind 1 (its class id is one of the
// interactive ones); the record is never registered.
struct InteractiveType {
    static eObject* make() { return nullptr; }
    static inline eTypeInfo info{"InteractiveProbe", 0x8888ffff, &eNode::_TypeInfo, &InteractiveType::make,
                                 &eNode::handler, false};
};
class InteractiveNode : public eNode {
public:
    const eTypeInfo* getType() const override { return &InteractiveType::info; }
};

// Counts begin and end per ordered pair of nodes.
std::map<std::pair<const eNode*, const eNode*>, int>* overlapState = nullptr;
bool alternationBroken = false;

// Every begin (true) and end told to a box, in order: (told, other, begins).
struct Told {
    const eALBox* box;
    const eALBox* other;
    bool begins;
    bool operator==(const Told&) const = default;
};
std::vector<Told>* toldLog = nullptr;

class RecBox : public eALBox {
public:
    void beginOverlap(eALBox* other) override
    {
        if (toldLog)
            toldLog->push_back({this, other, true});
        track(other, +1);
        eALBox::beginOverlap(other);
    }
    void endOverlap(eALBox* other) override
    {
        if (toldLog)
            toldLog->push_back({this, other, false});
        track(other, -1);
        eALBox::endOverlap(other);
    }

private:
    // Alternation is checked where the box keeps the other (kinds 1 and 3;
    // projectile boxes take their state by copy).
    void track(eALBox* other, int d)
    {
        if (!overlapState || !(kind == ALBOX_INTERACTIVE || kind == ALBOX_ENTRY) || kind < other->kind)
            return;
        int& s = (*overlapState)[{node, other->node}];
        s += d;
        if (s < 0 || s > 1)
            alternationBroken = true;
    }
};

eBox3 box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return eBox3(ePoint3(x0, y0, z0), ePoint3(x1, y1, z1));
}

// The position of every endpoint in its list.
std::map<const eAABBCoord*, int> positions(eCollisionMgr& m)
{
    std::map<const eAABBCoord*, int> pos;
    for (auto& list : m.lists) {
        for (int i = 0; i < list.count(); ++i)
            pos[list.at(i)] = i;
    }
    return pos;
}

// The overlap the pair bits must show: per axis, whether the minimum of each
// box lies before the maximum of the other, as the order of the endpoints
// says, counted so that every passing of a minimum and a maximum flips it
// (both true or both false: the boxes overlap on the axis; a flat box can
// list its maximum first, and then both can be false).
bool orderOverlap(std::map<const eAABBCoord*, int>& pos, const eALBox* a, const eALBox* b)
{
    for (int ax = 0; ax < 3; ++ax) {
        const bool c1 = pos[&a->edges[ax].min] < pos[&b->edges[ax].max];
        const bool c2 = pos[&b->edges[ax].min] < pos[&a->edges[ax].max];
        if (c1 != c2)
            return false;
    }
    return true;
}

// The overlap bits (PAIR_X, PAIR_Y, PAIR_Z) the order of the endpoints gives.
unsigned char orderBits(std::map<const eAABBCoord*, int>& pos, const eALBox* a, const eALBox* b)
{
    unsigned char bits = 0;
    for (int ax = 0; ax < 3; ++ax)
        if ((pos[&a->edges[ax].min] < pos[&b->edges[ax].max]) == (pos[&b->edges[ax].min] < pos[&a->edges[ax].max]))
            bits = static_cast<unsigned char>(bits | (PAIR_X << (2 * ax)));
    return bits;
}

// Every invariant of an attached set of boxes.
void checkAll(TestScene& scene, const char* when)
{
    eCollisionMgr& m = scene.mgr;
    std::vector<eALBox*> attached;
    for (int i = 0; i < m.table.count; ++i)
        if (eALBox* b = m.table[i]) {
            ASSERT_EQ(b->id, i) << when;
            if (b->isAttached())
                attached.push_back(b);
        }
    // Sorted lists, each endpoint once.
    for (auto& list : m.lists) {
        ASSERT_EQ(list.count(), 2 * int(attached.size())) << when;
        for (int i = 0; i < list.count(); ++i) {
            const eAABBCoord* c = list.at(i);
            ASSERT_TRUE(c->list == &list && list.place(c) == i + 1) << when;
            ASSERT_EQ(list.ends[std::size_t(i) + 1].coord, c->coord) << when;
            if (i) {
                ASSERT_LE(list.at(i - 1)->coord, c->coord) << when;
            }
        }
    }
    auto pos = positions(m);
    for (eALBox* a : attached) {
        std::multiset<const ePrimitive*> want, have(a->colliders.begin(), a->colliders.end());
        for (eALBox* b : attached) {
            if (a == b)
                continue;
            const bool overlap = orderOverlap(pos, a, b);
            const unsigned char bits = eALBox::getPair(a, b);
            ASSERT_EQ((bits & PAIR_OVERLAP) == PAIR_OVERLAP, overlap) << when << " " << *a->node->name << " / "
                                                                       << *b->node->name << " ids " << a->id << "/" << b->id << " kinds " << int(a->kind) << "/" << int(b->kind)
                << " bits " << int(bits) << " a " << eBox3(*a) << " b " << eBox3(*b);
            // Strictly apart or strictly within on every axis decides by itself.
            const eBox3 ea = *a, eb = *b;
            const bool apart = ea.min.x > eb.max.x || eb.min.x > ea.max.x || ea.min.y > eb.max.y ||
                               eb.min.y > ea.max.y || ea.min.z > eb.max.z || eb.min.z > ea.max.z;
            ASSERT_TRUE(!ea.isect(eb) || overlap) << when;
            ASSERT_TRUE(!apart || !overlap) << when;
            ASSERT_TRUE(!(bits & PAIR_TOUCH) || overlap) << when;
            if (overlap && a->kind != ALBOX_STATIC && a->kind >= b->kind)
                want.insert(b->node);
            if (dynamic_cast<RecBox*>(a) && a->kind == ALBOX_INTERACTIVE && a->kind >= b->kind) {
                const int began = (*overlapState)[std::pair<const eNode*, const eNode*>(a->node, b->node)];
                ASSERT_EQ(began, overlap ? 1 : 0) << when;
            }
        }
        ASSERT_EQ(have, want) << when << " colliders of " << *a->node->name;
    }
    ASSERT_FALSE(alternationBroken) << when;
}

struct World {
    eRef<TestScene> scene{new TestScene};
    std::vector<eRef<eNode>> normal;      // in or out of the scene tree
    std::vector<eRef<eNode>> projectiles; // kind 2
    std::vector<eRef<eNode>> entries;     // kind 3
    std::mt19937 rng{12345};
    int made = 0;

    float coord(float lo, float hi)
    {
        // Whole numbers half the time, so that endpoints tie.
        std::uniform_real_distribution<float> d(lo, hi);
        const float v = d(rng);
        return rng() % 2 ? float(int(v)) : v;
    }
    eBox3 randomBox()
    {
        const float x = coord(0, 40), y = coord(0, 40), z = coord(0, 10);
        return box(x, y, z, x + coord(0, 8), y + coord(0, 8), z + coord(0, 5));
    }
    // Two overlapping boxes start or stop touching.
    void touchSome()
    {
        eALBox* a = normal[rng() % normal.size()]->alBox;
        eNode* other = normal[rng() % normal.size()];
        if (a->isAttached() && other->alBox->isAttached() && a != other->alBox &&
            (eALBox::getPair(a, other->alBox) & PAIR_OVERLAP) == PAIR_OVERLAP)
            a->touch(other, rng() % 2);
    }
    eNode* makeNormal()
    {
        eNode* n = rng() % 3 ? new eNode : new InteractiveNode;
        n->name = eString(("n" + std::to_string(made++)).c_str());
        eALBox* b = new RecBox;
        b->init(n, randomBox());
        return n;
    }
};

TEST(BroadPhase, DifferentialAgainstBruteForce)
{
    std::map<std::pair<const eNode*, const eNode*>, int> state;
    overlapState = &state;
    alternationBroken = false;
    World w;
    TestScene& scene = *w.scene;
    for (int i = 0; i < 40; ++i) {
        w.normal.emplace_back(w.makeNormal());
        scene.attachChild(w.normal.back(), -1);
    }
    // Two throwers ask for entry points, each with two projectiles.
    for (int e = 0; e < 2; ++e) {
        eRef<eNode> entry(new eNode);
        entry->name = eString(("entry" + std::to_string(e)).c_str());
        eRef<AxisListEntryRequest> req(new AxisListEntryRequest);
        req->entryNode = entry;
        req->box = w.randomBox();
        eRefMsg ask("create_axis_list_entry", req);
        EXPECT_EQ(scene.mgr.vhandler(&ask), 1);
        for (int p = 0; p < 2; ++p) {
            eRef<eNode> proj(new eNode);
            proj->name = eString(("proj" + std::to_string(e) + std::to_string(p)).c_str());
            eRefMsg bullet("create_albox_bullet", proj);
            scene.mgr.vhandler(&bullet);
            w.projectiles.push_back(proj);
        }
        w.entries.push_back(entry);
    }
    // Entry and projectile boxes record their events too.
    scene.mgr.setupEntries();
    for (auto& e : w.entries)
        ASSERT_EQ(e->alBox->kind, ALBOX_ENTRY);
    for (auto& p : w.projectiles)
        ASSERT_EQ(p->alBox->kind, ALBOX_BULLET);
    checkAll(scene, "set-up");

    for (int step = 0; step < 4000; ++step) {
        const unsigned op = w.rng() % 100;
        std::string what;
        if (op < 55) {
            eNode* n = w.normal[w.rng() % w.normal.size()];
            n->alBox->set(w.randomBox());
            what = "move";
        } else if (op < 60) {
            w.entries[w.rng() % 2]->alBox->set(w.randomBox());
            what = "move entry";
        } else if (op < 70) {
            eNode* n = w.normal[w.rng() % w.normal.size()];
            if (n->parent)
                scene.detachChild(n);
            else
                scene.attachChild(n, -1);
            what = "attach/detach";
        } else if (op < 82) {
            eALBox* p = w.projectiles[w.rng() % w.projectiles.size()]->alBox;
            const int before = eAABBCoord_swap_callCount;
            if (p->isAttached()) {
                p->removeFromAxisList();
            } else {
                scene.mgr.setActiveEntryPoint(w.entries[w.rng() % 2]->alBox);
                p->attachToAxisList();
                EXPECT_EQ(eAABBCoord_swap_callCount, before); // no endpoint passed
            }
            what = "quick";
        } else if (op < 92) {
            w.touchSome();
            what = "touch";
        } else if (op < 96) {
            // A node dies: one outside the tree dies with its box attached
            // (boxes join the scene's lists when they are made).
            const size_t i = w.rng() % w.normal.size();
            if (w.normal[i]->parent)
                scene.detachChild(w.normal[i]);
            w.normal[i] = w.makeNormal();
            if (w.rng() % 2)
                scene.attachChild(w.normal[i], -1);
            what = "destroy";
        } else {
            // A kind 0/1 box created during play takes a stack id: never one
            // of the appended ids.
            eNode* n = w.normal[w.rng() % w.normal.size()];
            if (n->parent) {
                scene.detachChild(n);
                scene.attachChild(n, -1);
            }
            what = "reattach";
        }
        checkAll(scene, (what + " at step " + std::to_string(step)).c_str());
        if (testing::Test::HasFatalFailure())
            break;
    }
    overlapState = nullptr;
}

TEST(BroadPhase, EveryEndpointMoveTellsTheOrderChangesOnce)
{
    // One endpoint at a time, to values that tie with others and make flat
    // and inside-out boxes: each pair whose overlap the new order changes
    // hears one begin or end, the box with the larger id first, and no pair
    // hears anything else. The pairs hear it in the order of the passings
    // (down the list for a move down, up it for a move up), each at the
    // passing of the other box's endpoint of the other side, whether or not
    // the move also passes its own box's other endpoint: the order of the
    // colliders follows from it.
    World w;
    std::vector<eALBox*> boxes;
    for (int i = 0; i < 30; ++i) {
        w.normal.emplace_back(w.makeNormal());
        boxes.push_back(w.normal.back()->alBox);
    }
    eCollisionMgr& m = w.scene->mgr;
    std::vector<Told> told;
    toldLog = &told;
    for (int step = 0; step < 6000; ++step) {
        if (step % 500 == 499) {
            // A box leaves and a new one comes in between moves.
            const std::size_t i = w.rng() % w.normal.size();
            w.normal[i] = w.makeNormal();
            boxes[i] = w.normal[i]->alBox;
        }
        eALBox* b = boxes[w.rng() % boxes.size()];
        const int axis = int(w.rng() % 3);
        eAABBCoord& end = w.rng() % 2 ? b->edges[axis].max : b->edges[axis].min;
        auto before = positions(m);
        told.clear();
        const float from = end.coord, to = w.coord(-2, axis == 2 ? 16.0f : 50.0f);
        {
            eALBoxWork work;
            end.sort(to, m);
        }
        auto after = positions(m);
        std::vector<Told> want;
        for (eALBox* o : boxes) {
            if (o == b)
                continue;
            const bool was = orderOverlap(before, b, o), is = orderOverlap(after, b, o);
            if (was == is)
                continue;
            eALBox* hi = b->id > o->id ? b : o;
            eALBox* lo = hi == b ? o : b;
            want.push_back({hi, lo, is});
            want.push_back({lo, hi, is});
        }
        // A move passes the boxes in list order: compare as sets of pairs,
        // each pair's two calls in the order given.
        auto key = [](const Told& t) { return std::make_pair(std::min(t.box, t.other), std::max(t.box, t.other)); };
        std::map<std::pair<const eALBox*, const eALBox*>, std::vector<Told>> got, expected;
        for (const Told& t : told)
            got[key(t)].push_back(t);
        for (const Told& t : want)
            expected[key(t)].push_back(t);
        ASSERT_EQ(got, expected) << "step " << step;
        const auto passedAt = [&](std::size_t k) {
            const eALBox* o = want[k].box == b ? want[k].other : want[k].box;
            return before[end.isMax ? &o->edges[axis].min : &o->edges[axis].max];
        };
        std::vector<std::size_t> pairs;
        for (std::size_t k = 0; k < want.size(); k += 2)
            pairs.push_back(k);
        std::stable_sort(pairs.begin(), pairs.end(), [&](std::size_t x, std::size_t y) {
            return to < from ? passedAt(x) > passedAt(y) : passedAt(x) < passedAt(y);
        });
        std::vector<Told> inOrder;
        for (std::size_t k : pairs)
            inOrder.insert(inOrder.end(), {want[k], want[k + 1]});
        ASSERT_EQ(told, inOrder) << "step " << step;
    }
    toldLog = nullptr;
}

// A registered node class whose registry parent is a record named Actor, as
// the script runtime's actors are: its boxes get kind 1 and it can be saved.
struct ActorRecord {
    static eObject* make() { return nullptr; }
    static inline eTypeInfo info{"Actor", 0x7E5C00AA, &eNode::_TypeInfo, &ActorRecord::make, &eNode::handler, false};
};
class SavedActor : public eNode {
public:
    static eObject* newObject() { return new SavedActor; }
    static inline eTypeInfo _TypeInfo{"SavedActor", 0x7E5C0002, &ActorRecord::info, &SavedActor::newObject,
                                      &eNode::handler, false};
    static inline unsigned ClassID = eTypeInfo::registerTypeInfo(&_TypeInfo);
    const eTypeInfo* getType() const override { return &_TypeInfo; }
};

// Everything a scene's broad phase holds, by node name.
struct Snapshot {
    std::map<std::pair<std::string, std::string>, int> pairs;
    std::map<std::string, std::multiset<std::string>> colliders;
    std::vector<std::vector<std::string>> order;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(TestScene& scene)
{
    Snapshot s;
    eCollisionMgr& m = scene.mgr;
    for (eALBox* a : m.table) {
        if (!a)
            continue;
        for (const ePrimitive* c : a->colliders)
            s.colliders[*a->node->name].insert(*static_cast<const eNode*>(c)->name);
        for (eALBox* b : m.table)
            if (b && a->id < b->id)
                s.pairs[{*a->node->name, *b->node->name}] = eALBox::getPair(a, b);
    }
    for (auto& list : m.lists) {
        s.order.emplace_back();
        for (int i = 0; i < list.count(); ++i) {
            const eAABBCoord* c = list.at(i);
            s.order.back().push_back(std::string(*m.table[c->id]->node->name) + (c->isMax ? "+" : "-"));
        }
    }
    return s;
}

// Two worlds built alike: in one a moved box goes through the lists from
// where it stands; in the other it leaves them and comes back in at its new
// place. After every move, small (a few units, or a resize) or large (anywhere
// at all), both hold the same order on every axis, the same pairs and every
// box the same colliders. Coordinates never tie, as the two ways order equal
// endpoints differently.
// What the lists hold, by box id: the order on every axis (2 id + side),
// the pair bits of every two boxes and every box's colliders, sorted.
struct ListedById {
    std::vector<int> order;
    std::vector<unsigned char> pairs;
    std::vector<std::vector<int>> colliders;
    bool operator==(const ListedById&) const = default;
};

ListedById listedById(eCollisionMgr& m)
{
    ListedById s;
    for (auto& list : m.lists)
        for (int i = 0; i < list.count(); ++i)
            s.order.push_back(2 * list.at(i)->id + list.at(i)->isMax);
    for (eALBox* a : m.table) {
        s.colliders.emplace_back();
        if (!a)
            continue;
        for (const ePrimitive* c : a->colliders)
            s.colliders.back().push_back(static_cast<const eNode*>(c)->alBox->id);
        std::sort(s.colliders.back().begin(), s.colliders.back().end());
        for (eALBox* b : m.table)
            if (b && a->id < b->id)
                s.pairs.push_back(eALBox::getPair(a, b));
    }
    return s;
}

TEST(BroadPhase, MovingThroughTheListsMatchesLeavingAndComingBack)
{
    struct Side {
        eRef<TestScene> scene{new TestScene};
        std::vector<eRef<eNode>> nodes;
    };
    Side moved, reinserted;
    std::mt19937 rng(4242);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto anywhere = [&]() {
        const ePoint3 lo(uniform(0, 60), uniform(0, 60), uniform(0, 12));
        return eBox3(lo, lo + ePoint3(uniform(0.5f, 9), uniform(0.5f, 9), uniform(0.5f, 5)));
    };
    constexpr int kBoxes = 48;
    std::vector<eBox3> start;
    std::vector<bool> interactive;
    for (int i = 0; i < kBoxes; ++i) {
        start.push_back(anywhere());
        interactive.push_back(rng() % 3 == 0);
    }
    for (Side* side : {&moved, &reinserted}) {
        eSceneLink::_Current = static_cast<TestScene*>(side->scene);
        for (int i = 0; i < kBoxes; ++i) {
            eNode* n = interactive[std::size_t(i)] ? new InteractiveNode : new eNode;
            n->name = eString(("n" + std::to_string(i)).c_str());
            side->scene->attachChild(n, -1);
            (new eALBox)->init(n, start[std::size_t(i)]);
            side->nodes.emplace_back(n);
        }
    }
    ASSERT_TRUE(listedById(moved.scene->mgr) == listedById(reinserted.scene->mgr));
    for (int step = 0; step < 4000; ++step) {
        const std::size_t i = rng() % kBoxes;
        const eBox3 was = *moved.nodes[i]->alBox;
        const unsigned kind = rng() % 10;
        eBox3 to = was;
        if (kind < 6) {
            const ePoint3 d(uniform(-2, 2), uniform(-2, 2), uniform(-1, 1));
            to = eBox3(was.min + d, was.max + d);
        } else if (kind < 8) {
            // Never inside out: coming back in, a box lists its minimum first.
            const ePoint3 grow(uniform(-1, 1), uniform(-1, 1), uniform(-0.5f, 0.5f));
            const ePoint3 size = was.max - was.min;
            to = eBox3(was.min - grow, was.max + ePoint3(std::max(grow.x, 0.1f - size.x - grow.x),
                                                          std::max(grow.y, 0.1f - size.y - grow.y),
                                                          std::max(grow.z, 0.1f - size.z - grow.z)));
        } else {
            to = anywhere();
        }
        eSceneLink::_Current = static_cast<TestScene*>(moved.scene);
        const int before = eAABBCoord_swap_callCount;
        moved.nodes[i]->alBox->set(to);
        const int passed = eAABBCoord_swap_callCount - before;
        eSceneLink::_Current = static_cast<TestScene*>(reinserted.scene);
        eALBox* b = reinserted.nodes[i]->alBox;
        b->removeFromAxisList();
        b->set(to);
        b->attachToAxisList();
        const std::string when = "step " + std::to_string(step);
        ASSERT_EQ(moved.nodes[i]->alBox->id, b->id) << when;
        ASSERT_TRUE(listedById(moved.scene->mgr) == listedById(reinserted.scene->mgr)) << when;
        // A small move passes only the endpoints between its old and new
        // places (its own among them).
        if (kind < 6) {
            auto on = [](const ePoint3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
            int between = 0;
            for (const auto& list : moved.scene->mgr.lists)
                for (int k = 0; k < list.count(); ++k) {
                    const eAABBCoord* c = list.at(k);
                    const int a = list.axis;
                    const float lo = std::min(on(was.min, a), on(to.min, a));
                    const float hi = std::max(on(was.max, a), on(to.max, a));
                    between += c->coord >= lo && c->coord <= hi;
                }
            ASSERT_LE(passed, between) << when;
        }
    }
}

TEST(BroadPhase, RecordRoundTripKeepsListsPairsAndColliders)
{
    std::map<std::pair<const eNode*, const eNode*>, int> state;
    overlapState = &state;
    alternationBroken = false;
    World w;
    for (int i = 0; i < 30; ++i) {
        eNode* n = i % 3 ? new eNode : new SavedActor;
        n->name = eString(("b" + std::to_string(i)).c_str());
        w.scene->attachChild(n, -1);
        eALBox* b = new eALBox;
        b->init(n, w.randomBox());
        w.normal.emplace_back(n);
    }
    for (int step = 0; step < 300; ++step) {
        w.normal[w.rng() % w.normal.size()]->alBox->set(w.randomBox());
        if (step % 7 == 0) {
            eNode* n = w.normal[w.rng() % w.normal.size()];
            w.scene->detachChild(n);
            w.scene->attachChild(n, -1);
        }
    }
    eALBox* a = w.normal[0]->alBox;
    for (eNode* other : w.normal)
        if (other->alBox != a && (eALBox::getPair(a, other->alBox) & PAIR_OVERLAP) == PAIR_OVERLAP)
            a->touch(other, true);
    const Snapshot before = snapshot(*w.scene);
    const auto bytes = saveToBytes(w.scene);
    overlapState = nullptr;

    eRef<TestScene> loaded(static_cast<TestScene*>(loadFromBytes(bytes)));
    ASSERT_EQ(eSceneLink::current(), static_cast<eSceneLink*>(loaded));
    EXPECT_TRUE(snapshot(*loaded) == before);
    // The loaded lists go on working.
    state.clear();
    overlapState = &state;
    for (int i = 0; i < loaded->children.count; ++i)
        if (eALBox* b = loaded->children[i]->alBox)
            for (int k = 0; k < b->colliders.count; ++k)
                state[{loaded->children[i], static_cast<eNode*>(b->colliders[k])}] = 1;
    for (int step = 0; step < 300; ++step) {
        eNode* n = loaded->children[int(w.rng() % unsigned(loaded->children.count))];
        n->alBox->set(w.randomBox());
        checkAll(*loaded, "after loading");
        if (testing::Test::HasFatalFailure())
            break;
    }
    overlapState = nullptr;
}

TEST(BroadPhase, PairsWithBoxesOutOfTheListsKeepTheirBits)
{
    // While one box of a pair is out of the lists, the pair keeps the bits
    // it had when that box left (projectile pairs: none); an id handed out
    // again starts its pairs at none; a quick attachment takes the entry
    // point's pairs with the boxes in the lists and leaves the others. The
    // record keeps every box's bits, those of freed ids too.
    World w;
    TestScene& scene = *w.scene;
    // Nodes of classes a record can hold.
    auto make = [&]() -> eNode* {
        eNode* n = w.made % 3 ? new eNode : new SavedActor;
        n->name = eString(("n" + std::to_string(w.made++)).c_str());
        (new eALBox)->init(n, w.randomBox());
        return n;
    };
    for (int i = 0; i < 30; ++i) {
        w.normal.emplace_back(make());
        scene.attachChild(w.normal.back(), -1);
    }
    eRef<eNode> entryNode(new eNode);
    entryNode->name = "entry";
    eRef<AxisListEntryRequest> req(new AxisListEntryRequest);
    req->entryNode = entryNode;
    req->box = w.randomBox();
    eRefMsg ask("create_axis_list_entry", req);
    scene.mgr.vhandler(&ask);
    for (int p = 0; p < 4; ++p) {
        eRef<eNode> proj(new eNode);
        proj->name = eString(("proj" + std::to_string(p)).c_str());
        eRefMsg bullet("create_albox_bullet", proj);
        scene.mgr.vhandler(&bullet);
        w.projectiles.push_back(proj);
    }
    scene.mgr.setupEntries();
    eALBox* entry = entryNode->alBox;
    eCollisionMgr& m = scene.mgr;

    // Pair (smaller id, larger id) -> bits, for pairs with a box out.
    std::map<std::pair<int, int>, unsigned char> kept;
    auto listed = [&](int k) { return m.boxAt(k) && m.boxAt(k)->isAttached(); };
    auto leaving = [&](eALBox* x) {
        auto pos = positions(m);
        for (eALBox* y : m.table)
            if (y && y != x && y->isAttached()) {
                const bool projectiles = x->kind == ALBOX_BULLET && y->kind >= ALBOX_BULLET;
                kept[{std::min(x->id, y->id), std::max(x->id, y->id)}] =
                    projectiles ? 0
                                : static_cast<unsigned char>(orderBits(pos, x, y) |
                                                             (eALBox::getPair(x, y) & PAIR_TOUCH));
            }
    };
    auto newId = [&](int id) {
        for (auto it = kept.begin(); it != kept.end();)
            it = it->first.first == id || it->first.second == id ? kept.erase(it) : std::next(it);
    };
    auto check = [&](const char* when) {
        for (int hi = 0; hi < m.table.count; ++hi) {
            const eALBox* b = m.table[hi];
            if (!b)
                continue;
            for (int lo = 0; lo < hi; ++lo) {
                if (listed(lo) && listed(hi))
                    continue;
                const auto it = kept.find({lo, hi});
                ASSERT_EQ(b->getPairAt(lo), it == kept.end() ? 0 : it->second) << when << " pair " << lo << "/" << hi;
            }
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = w.rng() % 100;
        if (op < 50) {
            w.normal[w.rng() % w.normal.size()]->alBox->set(w.randomBox());
        } else if (op < 55) {
            entry->set(w.randomBox());
        } else if (op < 70) {
            eNode* n = w.normal[w.rng() % w.normal.size()];
            if (n->parent) {
                leaving(n->alBox);
                scene.detachChild(n);
            } else {
                scene.attachChild(n, -1);
                newId(n->alBox->id);
            }
        } else if (op < 85) {
            eALBox* p = w.projectiles[w.rng() % w.projectiles.size()]->alBox;
            if (p->isAttached()) {
                leaving(p);
                p->removeFromAxisList();
            } else {
                m.setActiveEntryPoint(entry);
                p->attachToAxisList();
                for (eALBox* y : m.table)
                    if (y && y != p && y->isAttached())
                        kept.erase({std::min(p->id, y->id), std::max(p->id, y->id)});
            }
        } else if (op < 95) {
            w.touchSome();
        } else {
            const std::size_t i = w.rng() % w.normal.size();
            eNode* n = w.normal[i];
            if (n->parent) {
                leaving(n->alBox);
                scene.detachChild(n);
            }
            w.normal[i] = make();
            newId(w.normal[i]->alBox->id);
            scene.attachChild(w.normal[i], -1);
        }
        check(("step " + std::to_string(step)).c_str());
        if (testing::Test::HasFatalFailure())
            return;
    }
    // The scene's boxes in a record (the boxes of nodes outside the tree
    // leave first): every box's bits as they were, those of pairs with freed
    // ids too.
    for (auto& p : w.projectiles)
        p->alBox->removeFromAxisList();
    entry->removeFromAxisList();
    std::map<std::string, std::vector<unsigned char>> bits;
    for (eALBox* b : m.table)
        if (b && b->isAttached())
            for (int k = 0; k < 2 * b->pairBits.count; ++k)
                bits[std::string(*b->node->name)].push_back(b->getPairAt(k));
    const auto bytes = saveToBytes(w.scene);
    eRef<TestScene> loaded(static_cast<TestScene*>(loadFromBytes(bytes)));
    std::map<std::string, std::vector<unsigned char>> loadedBits;
    for (eALBox* b : loaded->mgr.table)
        if (b && b->isAttached())
            for (int k = 0; k < 2 * b->pairBits.count; ++k)
                loadedBits[std::string(*b->node->name)].push_back(b->getPairAt(k));
    EXPECT_EQ(loadedBits, bits);
    // The record holds the overlap bits of listed pairs as they are.
    for (eALBox* b : loaded->mgr.table)
        for (int k = 0; b && k < b->id; ++k) {
            if (loaded->mgr.boxAt(k)) {
                EXPECT_EQ((b->pairBits[k / 2] >> (k & 1)) & PAIR_ALL, b->getPairAt(k)) << k << "/" << b->id;
            }
        }
    EXPECT_EQ(saveToBytes(loaded), bytes);
}

} // namespace
