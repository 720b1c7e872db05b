// Touch sensors: a table per event for messages climbing from the subtree,
// other messages and an inactive sensor as a plain group, once-actions until
// restart, the record (fewer tables than four, more is fatal) and copies.
#include "core/Cloner.h"
#include "core/messages.h"
#include "fixture/fixture.h"
#include "scene/TouchSensor.h"
#include "scene/sceneTestUtil.h"
#include "scene/testScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A group that records what reaches it.
class RecordingGroup : public eGroup {
public:
    std::vector<std::string> got;
    explicit RecordingGroup(const char* n) : eGroup(n, nullptr) {}
    int vhandler(eMsg* msg) override
    {
        got.push_back(*msg->name);
        return eGroup::vhandler(msg);
    }
};

// above -> sensor -> mesh; table i sends "t<i>" to a listener.
struct TouchTest : testing::Test {
    eRef<TestScene> scene{new TestScene};
    std::vector<Listener::Got> log;
    eRef<Listener> target{new Listener(&log, "target")};
    eRef<RecordingGroup> above{new RecordingGroup("above")};
    eTouchSensor* sensor = new eTouchSensor("sensor", above);
    eNode* mesh = new eNode("mesh", sensor);
    eRef<eNode> other{new eNode("other", nullptr)};

    TouchTest()
    {
        for (int i = 0; i < eTouchSensor::kEventCount; ++i) {
            eAction a(target, eString("t") + eString(std::to_string(i).c_str()), nullptr, 0.0f, false);
            sensor->tables[i].add(a);
        }
    }
    // The message, as a contact of the mesh with other; the sends it caused.
    std::string contact(const char* name, int* answer = nullptr)
    {
        log.clear();
        eRefMsg msg(name, other);
        const int r = other->send(mesh, &msg);
        if (answer)
            *answer = r;
        std::string s;
        for (const Listener::Got& g : log)
            s += (s.empty() ? "" : " ") + std::string(*g.name);
        return s;
    }
};

TEST_F(TouchTest, ATablePerEvent)
{
    const struct {
        const char* message;
        const char* sends;
        bool passedUp;
    } rows[] = {
        {"touch", "t0", false},
        {"untouch", "t1", false},
        {"murok_stepped_onto", "t2", false},
        {"murok_stepped_out", "t3", false},
        // Not an event: routed on as by a plain group.
        {"destroy", "", true},
    };
    for (const auto& row : rows) {
        above->got.clear();
        int answer = 0;
        EXPECT_EQ(contact(row.message, &answer), row.sends) << row.message;
        if (*row.sends) {
            EXPECT_EQ(answer, 1) << row.message;
            EXPECT_EQ(log[0].sender, sensor) << row.message;
        }
        EXPECT_EQ(!above->got.empty(), row.passedUp) << row.message;
    }
    // "hide" is the group's.
    eMsg hide("hide");
    EXPECT_EQ(sensor->vhandler(&hide), 1);
    EXPECT_FALSE(sensor->flags & NODE_VISIBLE);
}

TEST_F(TouchTest, AnInactiveSensorIsAPlainGroup)
{
    sensor->active = 0;
    EXPECT_EQ(contact("touch"), "");
    EXPECT_EQ(above->got, (std::vector<std::string>{"touch"}));
}

TEST_F(TouchTest, OnceActionsUntilRestart)
{
    eAction once(target, "once", nullptr, 0.0f, true);
    sensor->tables[3].add(once);
    EXPECT_EQ(contact("murok_stepped_out"), "t3 once");
    EXPECT_EQ(contact("murok_stepped_out"), "t3");
    sensor->restart(nullptr);
    EXPECT_EQ(contact("murok_stepped_out"), "t3 once");
}

TEST_F(TouchTest, TouchFromTheBroadPhase)
{
    // Two boxes that come to touch: the mesh's "touch" climbs to the sensor.
    scene->attachChild(above, -1);
    new eALBox(mesh, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
    auto* ball = new eTransform("ball", scene);
    new eALBox(ball, eBox3(ePoint3(5, 5, 5), ePoint3(6, 6, 6)));
    log.clear();
    mesh->alBox->touch(ball, true);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_STREQ(*log[0].name, "t0");
    EXPECT_TRUE(above->got.empty());
}

TEST(TouchSensorCopy, TablesThroughTheCloner)
{
    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* lamp = new eGroup("lamp", root);
    auto* sensor = new eTouchSensor("sensor", root);
    sensor->active = 0;
    eAction on(lamp, "show", nullptr, 3.0f, true);
    sensor->tables[2].add(on);
    eCloner cloner(eCloner::ShareData);
    eRef<eGroup> copy(static_cast<eGroup*>(cloner.cloneObject(root)));
    auto* s = static_cast<eTouchSensor*>(copy->getIthChild(1));
    ASSERT_TRUE(s->instanceOf(&eTouchSensor::_TypeInfo));
    EXPECT_EQ(s->active, 0);
    EXPECT_EQ(s->tables[0].actions.count, 0);
    ASSERT_EQ(s->tables[2].actions.count, 1);
    EXPECT_EQ(s->tables[2].actions[0].target, copy->getIthChild(0));
    EXPECT_EQ(s->tables[2].actions[0].delay, 3.0f);
    // The registry's sensor is active.
    eRef<eTouchSensor> made(static_cast<eTouchSensor*>(eTypeInfo::getTypeInfoByUID(0xff01)->newObject()));
    EXPECT_EQ(made->active, 1);
}

// A saved sensor holding a group "lamp" that the first n tables target, and
// the offset of the table count: the tables close the record, each an
// action count and its actions.
struct SavedSensor {
    eRef<eTouchSensor> sensor{new eTouchSensor("sensor", nullptr)};
    fixture::Bytes bytes;
    size_t countAt = 0;

    explicit SavedSensor(int tablesWithActions)
    {
        auto* lamp = new eGroup("lamp", sensor);
        const size_t bare = archiveBytes(sensor).size();
        countAt = bare - 4 * (eTouchSensor::kEventCount + 1);
        for (int i = 0; i < tablesWithActions; ++i) {
            eAction a(lamp, eString("t") + eString(std::to_string(i).c_str()), nullptr, 0.0f, false);
            sensor->tables[i].add(a);
        }
        bytes = archiveBytes(sensor);
    }
};

TEST(TouchSensorRecord, RoundTripAndFewerTables)
{
    SavedSensor four(4);
    eRef<eTouchSensor> loaded = loadRoot<eTouchSensor>(four.bytes);
    EXPECT_EQ(loaded->active, 1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(loaded->tables[i].actions.count, 1) << i;
        EXPECT_EQ(loaded->tables[i].actions[0].target, loaded->getIthChild(0));
    }
    EXPECT_EQ(archiveBytes(loaded), four.bytes);

    // A count of 2 read over a sensor with four tables: the last two emptied.
    SavedSensor two(2);
    fixture::Bytes bytes = two.bytes;
    bytes.resize(bytes.size() - 8); // the two empty tables
    fixture::set32(bytes, two.countAt, 2);
    loadInto(loaded, bytes, false);
    const int counts[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded->tables[i].actions.count, counts[i]) << i;
    EXPECT_EQ(loaded->tables[2].actions.data, nullptr);
    EXPECT_STREQ(*loaded->tables[1].actions[0].msgName, "t1");
}

TEST(TouchSensorRecordDeathTest, MoreThanFourTablesAreFatal)
{
    for (int count : {5, -1}) {
        SavedSensor saved(0);
        fixture::Bytes bytes = saved.bytes;
        fixture::set32(bytes, saved.countAt, uint32_t(count));
        EXPECT_EXIT(loadRoot<eTouchSensor>(bytes), testing::ExitedWithCode(1),
                    "a touch sensor with " + std::to_string(count) + " action tables \\(at most 4\\)")
            << count;
    }
}

} // namespace
