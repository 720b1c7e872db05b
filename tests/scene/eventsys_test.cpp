// Delayed actions: immediate sends, the strict due-time rule, the heap order
// for equal due times, once-actions, restart, the table record and cloning,
// and pending sends that outlive a change of their table.
#include "core/Cloner.h"
#include "core/messages.h"
#include "fixture/fixture.h"
#include "scene/testScene.h"

#include <gtest/gtest.h>

#include <limits>

using fixture::ArchiveWriter;

namespace {

struct Fixture : testing::Test {
    eRef<TestScene> scene{new TestScene};
    std::vector<Listener::Got> log;
    eRef<Listener> target{new Listener(&log, "target")};
    eRef<eNode> sender{new eNode("sender", nullptr)};

    std::vector<std::string> got() const
    {
        std::vector<std::string> out;
        for (const auto& g : log)
            out.push_back(*g.name);
        return out;
    }
};

using EventSys = Fixture;

TEST_F(EventSys, ImmediateAndDelayedSends)
{
    eActionTable table;
    eAction now(target, "now", nullptr, 0.0f, false), before(target, "neg", nullptr, -3.0f, false);
    eAction later(target, "later", new eFloat(2.0f), 15.0f, false);
    table.add(now);
    table.add(later);
    table.add(before);
    table.exec(sender, nullptr);
    EXPECT_EQ(got(), (std::vector<std::string>{"now", "neg"}));
    EXPECT_EQ(log[0].sender, sender);
    EXPECT_EQ(log[0].param, nullptr);

    // Due at 15: an update that brings the clock to exactly 15 does not run it.
    scene->events.update(10.0f);
    scene->events.update(5.0f);
    EXPECT_EQ(log.size(), 2u);
    scene->events.update(0.5f);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(std::string(*log[2].name), "later");
    EXPECT_TRUE(log[2].param && log[2].param->instanceOf(&eFloat::_TypeInfo));
    EXPECT_EQ(scene->events.pending(), 0);
}

TEST_F(EventSys, EqualDueTimesRunInHeapOrder)
{
    // Entries a..e at 10 with one earlier entry: the heap's rules, not the
    // order of scheduling, decide.
    eActionTable table;
    const char* names[] = {"a", "b", "c", "d", "e"};
    eAction first(target, "first", nullptr, 5.0f, false);
    table.add(first);
    for (const char* n : names) {
        eAction a(target, n, nullptr, 10.0f, false);
        table.add(a);
    }
    table.exec(sender, nullptr);
    scene->events.update(20.0f);
    EXPECT_EQ(got(), (std::vector<std::string>{"first", "e", "d", "c", "b", "a"}));
}

TEST_F(EventSys, OnceActionsAndRestarts)
{
    eActionTable table;
    eAction once(target, "once", nullptr, 0.0f, true), off(target, "off", nullptr, 0.0f, false);
    off.enabled = false;
    table.add(once);
    table.add(off);
    table.exec(sender, nullptr);
    table.exec(sender, nullptr);
    EXPECT_EQ(got(), (std::vector<std::string>{"once"}));
    table.restart();
    table.exec(sender, nullptr);
    EXPECT_EQ(got(), (std::vector<std::string>{"once", "once", "off"}));

    eAction delayed(target, "dropped", nullptr, 5.0f, false);
    eAction nobody(nullptr, "nobody", new eFloat(1), 0.0f, false);
    eActionTable t2;
    t2.add(delayed);
    t2.add(nobody);
    scene->events.update(3.0f);
    t2.exec(sender, nullptr);
    scene->events.restart();
    EXPECT_EQ(scene->events.clock, 0.0f);
    scene->events.update(100.0f);
    EXPECT_EQ(log.size(), 3u);
}

// A target whose handler fires a table again, or lets the last reference to
// it go, while the table is firing.
class Refiring : public eNode {
public:
    eActionTable* table = nullptr;
    eRef<eActionTable> owned;
    int heard = 0;
    int vhandler(eMsg* msg) override
    {
        ++heard;
        if (heard > 100)
            return 1; // a runaway recursion stops here and fails the test below
        if (msg->name == "again" && table)
            table->exec(this, nullptr);
        if (msg->name == "drop")
            owned = nullptr;
        return 1;
    }
};

TEST_F(EventSys, ASendThatFiresOrEndsItsOwnTableIsSafe)
{
    // A once-action whose send fires the same table again is spent already.
    eRef<Refiring> r(new Refiring);
    eActionTable table;
    eAction again(r, "again", nullptr, 0.0f, true);
    table.add(again);
    r->table = &table;
    table.exec(sender, nullptr);
    EXPECT_EQ(r->heard, 1);

    // A send that lets the table's last reference go: the rest of the table
    // still fires and nothing reads freed storage (the sanitizer build checks).
    r->heard = 0;
    r->table = nullptr;
    r->owned = new eActionTable;
    eAction drop(r, "drop", nullptr, 0.0f, true), after(target, "after", nullptr, 0.0f, false);
    r->owned->add(drop);
    r->owned->add(after);
    eActionTable* t = r->owned;
    t->exec(sender, nullptr);
    EXPECT_EQ(r->heard, 1);
    EXPECT_EQ(got(), (std::vector<std::string>{"after"}));
}

TEST_F(EventSys, PendingSendsSurviveTheirTableAndSender)
{
    auto* table = new eActionTable;
    table->mkRef();
    eAction a(target, "kept", nullptr, 5.0f, false);
    table->add(a);
    eNode* zone = new eNode("zone", nullptr);
    zone->mkRef();
    table->exec(zone, nullptr);
    // The table grows (its storage moves), then goes away with its owner.
    for (int i = 0; i < 100; ++i)
        table->add(a);
    table->unRef();
    zone->unRef();
    scene->events.update(10.0f);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(std::string(*log[0].name), "kept");
    EXPECT_EQ(std::string(*log[0].senderName), "zone");
}

TEST_F(EventSys, SendsScheduledWhileRunningWaitForALaterUpdate)
{
    struct Rescheduler : eExecable {
        eEventSys* events;
        int runs = 0;
        void immediateExec(eObject*) override
        {
            if (++runs < 3)
                events->schedule(this, nullptr, 0.5f);
        }
    } r;
    r.events = &scene->events;
    scene->events.schedule(&r, nullptr, 1.0f);
    scene->events.update(2.0f);
    EXPECT_EQ(r.runs, 1);
    scene->events.update(1.0f);
    EXPECT_EQ(r.runs, 2);
}

TEST_F(EventSys, CountedExecutablesLiveUntilTheirRun)
{
    // An executable that is a counted object and owned when it is queued may
    // lose its owner before the run: the entry keeps it alive, then lets go.
    struct Counted : eRefCounter, eExecable {
        int* runs;
        bool* alive;
        Counted(int* runs, bool* alive) : runs(runs), alive(alive) { *alive = true; }
        ~Counted() override { *alive = false; }
        void immediateExec(eObject*) override { ++*runs; }
    };
    int runs = 0;
    bool alive = false;
    eRef<Counted> owner(new Counted(&runs, &alive));
    scene->events.schedule(owner, nullptr, 1.0f);
    owner = nullptr;
    EXPECT_TRUE(alive);
    scene->events.update(2.0f);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(alive);
}

TEST_F(EventSys, ADelayThatIsNotANumberBlocksNoOtherSend)
{
    // Such a delay (a broken record) runs at once instead of going to the top
    // of the heap, where no clock would ever pass it.
    eActionTable table;
    eAction later(target, "later", nullptr, 5.0f, false);
    eAction odd(target, "odd", nullptr, std::numeric_limits<float>::quiet_NaN(), false);
    table.add(later);
    table.add(odd);
    table.exec(sender, nullptr);
    EXPECT_EQ(got(), (std::vector<std::string>{"odd"}));
    scene->events.update(10.0f);
    EXPECT_EQ(got(), (std::vector<std::string>{"odd", "later"}));
    EXPECT_EQ(scene->events.pending(), 0);
}

TEST_F(EventSys, NoEsLogIsClaimed)
{
    eRefMsg option("parseOption", new eString2("-noeslog"));
    EXPECT_EQ(eEventSys::handler(nullptr, &option), 1);
    eRefMsg other("parseOption", new eString2("-other"));
    EXPECT_EQ(eEventSys::handler(nullptr, &other), -1);
    EXPECT_FALSE(eEventSys::_IsLogEnabled);
}

fixture::Bytes tableRecord(int version)
{
    ArchiveWriter w(version);
    w.newObject(0xfc00);
    w.i32(2);
    w.null(); // target
    if (version >= 104)
        w.string("named");
    w.string("msg1");
    w.null();
    w.f32(4.0f);
    w.u8(1);
    w.u8(0);
    w.newObject(0xfc00); // a target: any counted object
    w.i32(0);
    w.string("msg2");
    w.null();
    w.f32(0.0f);
    w.u8(0);
    w.u8(1);
    return w.bytes();
}

TEST(ActionTable, RecordVersionsAndRoundTrip)
{
    for (int version : {103, 104, 137}) {
        eRef<eActionTable> t(static_cast<eActionTable*>(loadFromBytes(tableRecord(version))));
        ASSERT_EQ(t->actions.count, 2);
        EXPECT_EQ(std::string(*t->actions[0].targetName), version < 104 ? "$observer" : "named");
        EXPECT_EQ(t->actions[0].delay, 4.0f);
        EXPECT_TRUE(t->actions[0].once);
        EXPECT_FALSE(t->actions[0].enabled);
        EXPECT_TRUE(t->actions[1].target);
        EXPECT_EQ(std::string(*t->actions[1].msgName), "msg2");
        if (version == 137) {
            const auto bytes = tableRecord(137);
            EXPECT_EQ(saveToBytes(t), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        }
    }
}

TEST(ActionTable, CloneFromCopiesTargetsOnce)
{
    struct Copyable : eRefCounter {
        eObject* clone(eCloner& c) override { return new Copyable(*this, c); }
        Copyable() = default;
        Copyable(Copyable& s, eCloner& c) : eRefCounter(s, c) {}
    };
    eRef<Copyable> shared(new Copyable);
    eActionTable source;
    eAction a(shared, "a", shared, 1.0f, true), b(shared, "b", nullptr, 2.0f, false);
    b.enabled = false;
    b.targetName = "t";
    source.add(a);
    source.add(b);
    eCloner cloner(eCloner::CopyAll);
    eActionTable copy(source, cloner);
    ASSERT_EQ(copy.actions.count, 2);
    EXPECT_NE(copy.actions[0].target, source.actions[0].target);
    EXPECT_EQ(copy.actions[0].target, copy.actions[1].target);
    EXPECT_EQ(copy.actions[0].param, copy.actions[0].target);
    EXPECT_FALSE(copy.actions[1].enabled);
    EXPECT_EQ(std::string(*copy.actions[1].targetName), "t");
}

} // namespace
