// The debugging gadgets: AnimDumper's change lines and per-frame records,
// its registration with the scene it began in, and the two gadget classes
// that do nothing. Also the automatic properties of the animation gadgets.
#include "core/Logf.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "script/Anim.h"
#include "script/AnimDumper.h"
#include "script/MsgDumper.h"
#include "script/StateDumper.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace scripttest;

namespace {

bool isRegistered(eScene* scene, AnimDumper* d)
{
    const auto& list = scene->postUpdateCallbacks;
    return std::find(list.begin(), list.end(), static_cast<ePostUpdateCallback*>(d)) != list.end();
}

// An actor "walker" with the tracks idle_walk and idle_run.
eRef<Actor> walker()
{
    eRef<Actor> actor(new Actor("walker"));
    actor->addTrack(new eTrack("idle_walk", 0.0f, 10.0f, LOOP_SINGLE));
    actor->addTrack(new eTrack("idle_run", 0.0f, 4.0f, LOOP_REPEAT));
    return actor;
}

// The log stream's text while it runs.
template <class F>
std::string logOf(F f)
{
    std::stringstream text;
    std::streambuf* before = logStream().rdbuf(text.rdbuf());
    f();
    logStream().rdbuf(before);
    return text.str();
}

} // namespace

TEST(AnimDumper, ChangeLinesOncePerNewTrack)
{
    eRef<eScene> scene(new eScene);
    eRef<Actor> actor = walker();
    eRef<AnimDumper> d(new AnimDumper);
    d->perFrameLog = false;
    EXPECT_EQ(logOf([&] { d->begin(actor, nullptr); }),
              "   registering AnimDumper/PostUpdateCallback for actor walker\n");
    EXPECT_TRUE(isRegistered(scene, d));

    testing::internal::CaptureStdout();
    scene->update(1.0f, 0.0f); // nothing playing
    actor->play(0, 0.0f, 0.0f);
    scene->update(1.0f, 0.0f);
    scene->update(1.0f, 0.0f);
    actor->play(1, 2.0f, 0.0f);
    scene->update(1.0f, 0.0f);
    d->restart(); // reported again
    scene->update(1.0f, 0.0f);
    d->tracedName = "sentry"; // another actor's name: silent
    actor->play(0, 0.0f, 0.0f);
    scene->update(1.0f, 0.0f);
    d->tracedName = "walker";
    scene->update(1.0f, 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[AD]: walker: 0idle_walk\n"
              "[AD]: walker: 1idle_run\n"
              "[AD]: walker: 1idle_run\n"
              "[AD]: walker: 0idle_walk\n");

    EXPECT_EQ(logOf([&] { d->end(actor, nullptr); }),
              " unregistering AnimDumper/PostUpdateCallback for actor walker\n");
    EXPECT_FALSE(isRegistered(scene, d));
    EXPECT_EQ(d->getOwner(), nullptr);
}

TEST(AnimDumper, PerFrameRecordsStayInsideTheTracksOfBegin)
{
    eRef<eScene> scene(new eScene);
    eRef<Actor> actor = walker();
    eRef<AnimDumper> d(new AnimDumper);
    d->begin(actor, nullptr);
    ASSERT_EQ(d->getRecords().size(), 2u);
    // A track added after begin has no record; playing it over the walk
    // must neither grow nor overrun the records.
    actor->addTrack(new eTrack("late", 0.0f, 3.0f, LOOP_SINGLE));
    actor->play(0, 0.0f, 0.0f);
    actor->play(2, 5.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        actor->eAnimate::update(1.0f, 0.0f, nullptr);
        scene->update(1.0f, 0.0f);
    }
    EXPECT_EQ(d->getFrameCounter(), 3);
    ASSERT_EQ(d->getRecords().size(), 2u);
    const AnimDumper::TrackRecord& walk = d->getRecords()[0];
    const eAnimState* walking = actor->states.head->next->value;
    EXPECT_EQ(walk.frame, 3);
    EXPECT_EQ(walk.time, walking->time);
    EXPECT_EQ(walk.citt, walking->citt);
    EXPECT_EQ(walk.cott, walking->cott);
    EXPECT_EQ(walk.w, walking->w);
    EXPECT_EQ(d->getRecords()[1].frame, 0); // not playing
    d->end(actor, nullptr);
    EXPECT_TRUE(d->getRecords().empty());
}

TEST(AnimDumper, LeavesTheSceneItRegisteredWith)
{
    eRef<Actor> actor = walker();
    eRef<eScene> first(new eScene);
    eRef<AnimDumper> d(new AnimDumper);
    d->begin(actor, nullptr);
    EXPECT_EQ(d->getScene(), first);
    eRef<eScene> second(new eScene); // now current
    ASSERT_EQ(eScene::current(), second);
    d->end(actor, nullptr);
    EXPECT_FALSE(isRegistered(first, d));
    EXPECT_TRUE(second->postUpdateCallbacks.count == 0);
    first->update(1.0f, 0.0f);

    // A scene that dies first takes the link with it.
    {
        eRef<eScene> brief(new eScene);
        d->begin(actor, nullptr);
        EXPECT_EQ(d->getScene(), brief);
    }
    EXPECT_EQ(d->getScene(), nullptr);
    d->end(actor, nullptr);

    // A dumper released without its end leaves no callback behind.
    eRef<eScene> third(new eScene);
    {
        eRef<AnimDumper> dropped(new AnimDumper);
        dropped->begin(actor, nullptr);
        EXPECT_EQ(third->postUpdateCallbacks.count, 1);
    }
    EXPECT_EQ(third->postUpdateCallbacks.count, 0);
    third->update(1.0f, 0.0f);
}

TEST(Dumpers, StateAndMessageDumpersAreEmptyGadgets)
{
    for (unsigned uid : {0x7ea1234u, 0x7ea1005u}) {
        eTypeInfo* type = eTypeInfo::getTypeInfoByUID(uid);
        SCOPED_TRACE(type->getName());
        EXPECT_EQ(type->parent, &Gadget::_TypeInfo);
        eRef<Gadget> g(dynamic_cast<Gadget*>(type->newObject()));
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->getName().isEmpty());
        eEnumMsg e;
        EXPECT_EQ(g->vhandler(&e), -1);
        eMsg any("dump");
        EXPECT_EQ(g->vhandler(&any), -1);
    }
    EXPECT_STREQ(StateDumper::_TypeInfo.getName(), "StateDumper");
    EXPECT_STREQ(MsgDumper::_TypeInfo.getName(), "MsgDumper");
}

namespace {

// The automatic properties a class publishes: name, member key and type.
class AutoPropRecorder : public eEnumMsg {
public:
    struct Entry {
        std::string name;
        int key;
        PropertyType type;
    };
    std::vector<Entry> entries;
    void enumAutoBProp3(const char* n, int k, bool) override { entries.push_back({n, k, PROP_BOOL}); }
    void enumAutoFProp3(const char* n, int k, float) override { entries.push_back({n, k, PROP_FLOAT}); }
    void enumAutoIProp3(const char* n, int k, int) override { entries.push_back({n, k, PROP_INT}); }
    void enumAutoSProp3(const char* n, int k, const char*) override { entries.push_back({n, k, PROP_STRING}); }
};

} // namespace

TEST(Dumpers, AutomaticPropertiesOfTheAnimationGadgetsAreTheirMembers)
{
    // Every published key names a member of the published type, so the
    // property mechanism can write what the compiler accepted.
    const struct {
        const eTypeInfo* type;
        size_t count;
    } rows[] = {{&Anim::_TypeInfo, 9}, {&AnimDumper::_TypeInfo, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type->getName());
        AutoPropRecorder e;
        r.type->handler(nullptr, &e);
        EXPECT_EQ(e.entries.size(), r.count);
        eRef<Gadget> g(dynamic_cast<Gadget*>(r.type->newObject()));
        for (const auto& entry : e.entries) {
            SCOPED_TRACE(entry.name);
            const GadgetMember* m = GadgetMembers::find(r.type, entry.key);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->type, entry.type);
            EXPECT_TRUE(m->set(g, GadgetMemberValue()));
        }
    }
}
