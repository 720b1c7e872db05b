// Key data laid out in the arena at the end of a level load: the order of the
// copies in the region (pivot by pivot, track by track, node by node, each
// controller's leaves in their order), each array moved once, nodes held by
// gadgets reached, and the guard at the region's end.
#include "engineReady.h"
#include "game/ctrlsLayoutInVM.h"
#include "platform/vmuser.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "script/Namespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// A gadget that owns one node and answers "traverse" by walking it.
class HeldNode : public Gadget {
    E_TYPE(HeldNode)
public:
    eRef<eNode> owned;
    int vhandler(eMsg* msg) override
    {
        if (msg->name == "traverse" && msg->instanceOf(&eTraverseMsg::_TypeInfo)) {
            if (eTraverseAction2* walk = static_cast<eTraverseMsg*>(msg)->action)
                owned->traverse(*walk);
            return 1;
        }
        return -1;
    }
};

} // namespace

E_REGISTER_CLASS(HeldNode, 0x7E5C9302, Gadget, &eObject::handler)

namespace {

// Builds controllers whose leaves hold their keys in the arena, as a load
// leaves them, and names every leaf for the order checks.
class KeyLayout : public testing::Test {
protected:
    struct Leaf {
        std::string name;
        const void* const* data; // the leaf's storage pointer
        const int* count;
        size_t keySize;
    };
    std::vector<Leaf> leaves;

    void SetUp() override
    {
        ensureEngine();
        vmbeginLoad();
    }

    template <class K> eLeafCtrl<K>* leaf(const std::string& name, int keys)
    {
        auto* l = new eLeafCtrl<K>;
        auto& a = l->getKeyArray();
        if (keys > 0) {
            K* p = static_cast<K*>(vmalloc(sizeof(K) * (unsigned long)keys));
            for (int i = 0; i < keys; ++i) {
                new (p + i) K();
                p[i].time = float(i);
            }
            a.data = p;
            a.count = a.capacity = keys;
        }
        leaves.push_back({name, reinterpret_cast<const void* const*>(&a.data), &a.count, sizeof(K)});
        return l;
    }
    eCtrl<float>* floats(const std::string& name, int keys = 2) { return leaf<eKey<float>>(name, keys); }
    eCtrl<ePoint3>* points(const std::string& name, int keys = 2) { return leaf<eKey<ePoint3>>(name, keys); }
    eCtrl<eQuat>* turns(const std::string& name, int keys = 2) { return leaf<eKey<eQuat>>(name, keys); }
    // Position, rotation and scale leaves named name.p, .r, .s.
    eCtrl<eSRP>* combine(const std::string& name)
    {
        return new eSRPCombineCtrl(points(name + ".p"), turns(name + ".r"), floats(name + ".s"));
    }
    eSRPMultiCtrl* perTrack(std::vector<eCtrl<eSRP>*> tracks)
    {
        auto* m = new eSRPMultiCtrl;
        for (auto* c : tracks)
            m->addTrack(c);
        return m;
    }
    static ePivot* pivot(const char* name, eGroup* parent, int tracks)
    {
        auto* p = new ePivot(name, parent);
        for (int i = 0; i < tracks; ++i)
            p->addTrack(new eTrack(("t" + std::to_string(i)).c_str(), float(10 * i), float(10 * i + 10), LOOP_REPEAT));
        return p;
    }

    // Lays out the current scene; answers the total line.
    std::string layOut()
    {
        testing::internal::CaptureStdout();
        changeCtrlsLayoutInVM();
        return testing::internal::GetCapturedStdout();
    }
    // The names of the leaves in the region, in the region's order; each
    // starts where the one before ended.
    std::vector<std::string> regionOrder()
    {
        unsigned long size = 0;
        const auto* start = static_cast<const unsigned char*>(vmallocKeyData(size));
        std::vector<std::pair<const unsigned char*, const Leaf*>> in;
        for (const Leaf& l : leaves) {
            const auto* p = static_cast<const unsigned char*>(*l.data);
            if (p >= start && p<start + size&& * l.count> 0)
                in.push_back({p, &l});
        }
        std::sort(in.begin(), in.end());
        std::vector<std::string> names;
        const unsigned char* next = start;
        for (const auto& [p, l] : in) {
            EXPECT_EQ(p, next) << l->name << " does not follow the leaf before it";
            next = p + *l->count * l->keySize;
            names.push_back(l->name);
        }
        return names;
    }
    bool inRegion(const std::string& name)
    {
        unsigned long size = 0;
        const auto* start = static_cast<const unsigned char*>(vmallocKeyData(size));
        for (const Leaf& l : leaves)
            if (l.name == name) {
                const auto* p = static_cast<const unsigned char*>(*l.data);
                return p >= start && p < start + size;
            }
        ADD_FAILURE() << "no leaf " << name;
        return false;
    }
};

using Names = std::vector<std::string>;

TEST_F(KeyLayout, TracksThenNodesThenLeavesInTheirOrder)
{
    eRef<eScene> scene(new eScene);
    ePivot* p = pivot("p", scene, 2);
    auto* a = new eTransform("a", p);
    a->ctrl = perTrack({combine("a0"), combine("a1")});
    auto* b = new eTransform("b", a);
    auto* xyz = new eXYZPoint3Ctrl(floats("b0.x"), floats("b0.y"), floats("b0.z"));
    auto* euler = new eXYZEulerRotation(floats("b1.x"), floats("b1.y"), floats("b1.z"), eEulerOrder {0, 1, 2, 0, 0, 0});
    b->ctrl = perTrack({new eSRPCombineCtrl(xyz, nullptr, nullptr), new eSRPCombineCtrl(nullptr, euler, nullptr)});
    // Plain controllers belong to track 0, placement before visibility.
    auto* c = new eTransform("c", p);
    c->ctrl = combine("c");
    c->visCtrl = floats("c.vis");
    const std::string total = layOut();

    EXPECT_EQ(regionOrder(),
        (Names {"a0.p", "a0.r", "a0.s", "b0.x", "b0.y", "b0.z", "c.p", "c.r", "c.s", "c.vis", "a1.p", "a1.r", "a1.s",
            "b1.x", "b1.y", "b1.z"}));
    // Two keys each: 3 × (80 + 104 + 32) + 6 × 32 + 32 bytes.
    const std::string prefix = "total used in key data: ";
    ASSERT_EQ(total.substr(0, prefix.size()), prefix);
    EXPECT_NEAR(std::stof(total.substr(prefix.size())), 872.0f / 1024.0f, 1e-5f);
}

TEST_F(KeyLayout, SharedControllersMoveOnceAndEmptyArraysTakeTheCursor)
{
    eRef<eScene> scene(new eScene);
    ePivot* p = pivot("p", scene, 2);
    eRef<eCtrl<eSRP>> shared(combine("shared"));
    auto* a = new eTransform("a", p);
    a->ctrl = perTrack({shared, combine("a1")});
    auto* b = new eTransform("b", p);
    b->ctrl = perTrack({combine("b0"), shared});
    auto* keyless = new eTransform("keyless", p);
    auto* empty = points("empty", 0);
    keyless->ctrl = new eSRPCombineCtrl(empty, nullptr, nullptr);
    layOut();

    EXPECT_EQ(
        regionOrder(), (Names {"shared.p", "shared.r", "shared.s", "b0.p", "b0.r", "b0.s", "a1.p", "a1.r", "a1.s"}));
    // The empty array points at the region, where the copies of track 0 end.
    EXPECT_TRUE(inRegion("empty"));
    const auto& emptyKeys = static_cast<ePoint3LeafCtrl*>(empty)->getKeyArray();
    auto* b0 = static_cast<eSRPCombineCtrl*>(
        static_cast<eCtrl<eSRP>*>(static_cast<eSRPMultiCtrl*>(static_cast<eCtrl<eSRP>*>(b->ctrl))->tracks[0]));
    const auto& b0s = static_cast<eFloatLeafCtrl*>(b0->getSclCtrl())->getKeyArray();
    EXPECT_EQ(static_cast<const void*>(emptyKeys.data), static_cast<const void*>(b0s.data + 2));
    EXPECT_EQ(emptyKeys.count, 0);
    // The keys arrived whole.
    EXPECT_EQ(b0s.data[1].time, 1.0f);
}

TEST_F(KeyLayout, NestedPivotsLayOutTheirOwnTracksAfterTheirParent)
{
    eRef<eScene> scene(new eScene);
    ePivot* outer = pivot("outer", scene, 2);
    auto* a = new eTransform("a", outer);
    a->ctrl = perTrack({combine("a0"), combine("a1")});
    ePivot* inner = pivot("inner", a, 1);
    auto* q = new eTransform("q", inner);
    // The inner pivot has one track: its second entry is never reached.
    q->ctrl = perTrack({combine("q0"), combine("q1")});
    layOut();

    EXPECT_EQ(regionOrder(), (Names {"a0.p", "a0.r", "a0.s", "a1.p", "a1.r", "a1.s", "q0.p", "q0.r", "q0.s"}));
    EXPECT_FALSE(inRegion("q1.p"));
}

TEST_F(KeyLayout, NodesHeldByGadgetsAreReached)
{
    eRef<eScene> scene(new eScene);
    auto* actor = new Actor("actor");
    scene->attachChild(actor, -1);
    actor->addTrack(new eTrack("only", 0, 10, LOOP_REPEAT));
    eRef<Namespace> script(new Namespace);
    script->setName("Holder");
    script->setDepth(0);
    script->setNumGadgets(1);
    actor->setNamespace(script);
    script->addGadget(GadgetDesc(&HeldNode::_TypeInfo, 0, "held"));
    auto* gadget = new HeldNode;
    auto* held = new eTransform("held", nullptr);
    held->ctrl = combine("held");
    gadget->owned = held;
    actor->gadgets[0] = gadget;
    auto* own = new eTransform("own", actor);
    own->ctrl = combine("own");
    layOut();

    // Gathered first: the actor's states are walked before its children.
    EXPECT_EQ(regionOrder(), (Names {"held.p", "held.r", "held.s", "own.p", "own.r", "own.s"}));
}

TEST_F(KeyLayout, ALevelWithoutPivotsUsesNothing)
{
    eRef<eScene> scene(new eScene);
    auto* t = new eTransform("t", scene);
    t->ctrl = combine("t");
    EXPECT_EQ(layOut(), "total used in key data: 0 kB\n");
    EXPECT_FALSE(inRegion("t.p"));
}

TEST_F(KeyLayout, KeysThatWouldPassTheRegionsEndStop)
{
    eRef<eScene> scene(new eScene);
    ePivot* p = pivot("p", scene, 1);
    auto* a = new eTransform("a", p);
    a->ctrl = combine("a"); // 80 + 104 + 32 bytes
    unsigned long size = 0;
    void* start = vmallocKeyData(size);
    EXPECT_EXIT(
        {
            eChangeCtrlsLayoutInVM layout(start, 200);
            scene->traverse(layout);
        },
        testing::ExitedWithCode(1), "No memory for key data \\(used   0\\.21 kB, avail   0\\.20 kB\\)\\.");
    // Exactly full is no overflow.
    eChangeCtrlsLayoutInVM layout(start, 216);
    scene->traverse(layout);
    EXPECT_EQ(layout.used(), 216u);
}

} // namespace
