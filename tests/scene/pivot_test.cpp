// Pivots: the update order, root motion, placement inheritance, the
// messages, commit and restart with the terminal rule, records and clones.
#include "core/Cloner.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "sceneTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The components run x, y, z, w, so this is no rotation, while the eQuat(0, 0, 1, 0) used further
// down is a half turn about z.
const eQuat kIdentity(0, 0, 0, 1);
// The identity placement. It is also what LoggingNode records for a null parent, and what
// getSRPCtrlDelta must give when nothing moves.
const eSRP kNoPlace(kIdentity, ePoint3(0, 0, 0), 1.0f);

eSRP at(float x, float y = 0, float z = 0)
{
    return eSRP(kIdentity, ePoint3(x, y, z), 1.0f);
}

// The slope goes in as both tangents. walkCtrl passes 10 for a rise of 10 between its two keys,
// which makes the curve the straight line that the even steps in RootMotion need.
eKey<ePoint3> lineKey(float time, float x, float slope)
{
    return eKey<ePoint3>(time, ePoint3(x, 0, 0), ePoint3(slope, 0, 0), ePoint3(slope, 0, 0));
}

// x = frame, for frames 0 to 10 and, repeated relative, beyond.
eRef<eSRPCombineCtrl> walkCtrl()
{
    eRef<ePoint3LeafCtrl> x(new ePoint3LeafCtrl);
    // Past frame 10 the curve goes on from the value it has reached instead of jumping back to 0,
    // so frame 12 gives x = 12.
    x->afterType = OORT_RELATIVE_REPEAT;
    x->addKey(lineKey(0, 0, 10));
    x->addKey(lineKey(10, 10, 10));
    return eRef<eSRPCombineCtrl>(new eSRPCombineCtrl(x, nullptr, nullptr));
}

// Has no keys, only a constant. As motion it adds nothing; with PIVOT_CTRL_MOTION cleared it puts
// the pivot at p.
eRef<eSRPCombineCtrl> constCtrl(const ePoint3& p)
{
    eRef<ePoint3LeafCtrl> c(new ePoint3LeafCtrl);
    c->constValue = p;
    return eRef<eSRPCombineCtrl>(new eSRPCombineCtrl(c, nullptr, nullptr));
}

// Points at the lines of the Log now alive. The logging classes below write through it without a
// null test, so a test must create its Log before it updates one of them.
std::vector<std::string>* g_log = nullptr;

// Records when its callback and its children's updates run, and what the
// pivot's placements were at the callback.
class LoggingPivot : public ePivot {
public:
    using ePivot::ePivot;
    // The start values show whether the callback ran: a clock of -1 cannot be taken for an animate
    // that starts at 0.
    eSRP localAtCallback = kNoPlace, worldAtCallback = kNoPlace;
    float clockAtCallback = -1;
    // Copies the members here because the update goes on to change world afterwards, so a look at
    // the pivot after update() would not show what the callback saw.
    void updateCallBack(eAnimate*, float, float, const eSRP*, bool) override
    {
        g_log->push_back("callback " + std::string(*name));
        localAtCallback = local;
        worldAtCallback = world;
        clockAtCallback = clock;
    }
};

// Keeps the arguments its parent passes down, so a test can see which animate, placement and moved
// flag a pivot hands to its children.
class LoggingNode : public eNode {
public:
    using eNode::eNode;
    eAnimate* anim = nullptr;
    eSRP parentWorld = kNoPlace;
    bool parentMoved = false;
    void update(eAnimate* a, float dt, float t, const eSRP* pw, bool moved) override
    {
        g_log->push_back("update " + std::string(*name));
        anim = a;
        // A null parent is stored as the identity, so the two cannot be told apart afterwards.
        parentWorld = pw ? *pw : kNoPlace;
        parentMoved = moved;
        eNode::update(a, dt, t, pw, moved);
    }
};

// The smallest controller that can be attached, cloned and saved. Its one number tells which
// instance a test is looking at.
class Strange : public eStrangeController {
    E_TYPE(Strange)
public:
    int mark = 0;
    explicit Strange(int m = 0) : mark(m) {}
    // Adding 100 tells a cloned controller from a shared one: a clone of mark 1 reads 101.
    eObject* clone(eCloner&) override { return new Strange(mark + 100); }
    void serialize(eArchive& ar) override { ar.swap4(&mark); }
};

// Sets g_log for its own lifetime. The tests declare it before their nodes, so it is destroyed
// after them. A second Log alive at the same time would take over g_log, and whichever dies first
// would clear it.
struct Log {
    std::vector<std::string> lines;
    Log() { g_log = &lines; }
    ~Log() { g_log = nullptr; }
};

// Track IDs follow the order of adding: idle is 0 and walk is 1. PlayMessage takes its range
// limits from this.
void addTwoTracks(ePivot* p)
{
    p->addTrack(new eTrack("idle", 0, 10, LOOP_REPEAT));
    p->addTrack(new eTrack("walk", 0, 10, LOOP_REPEAT));
}

// Gives back the handler's own result. The tests see 1 for a handled message and -1 otherwise, but
// setPos and setRot act and still give -1.
int send(eObject* to, eMsg& msg)
{
    return to->vhandler(&msg);
}

} // namespace

// RecordsAcrossVersions saves a pivot with a Strange attached and reads it back, so the class
// needs a registered ID like the ones it stands beside.
E_REGISTER_CLASS(Strange, 0x7E5C9201, eStrangeController, &eObject::handler)

TEST(Pivot, UpdateOrder)
{
    Log log;
    eRef<LoggingPivot> p(new LoggingPivot("p", nullptr));
    eRef<LoggingNode> child(new LoggingNode("child", p));
    p->ctrl = constCtrl(ePoint3(5, 0, 0));
    // With the motion bit set a constant controller would add nothing; without it, its value (5,
    // 0, 0) becomes the local placement.
    p->flags &= ~PIVOT_CTRL_MOTION;
    addTwoTracks(p);
    p->play(0, 0, 0);
    const eSRP parent = at(0, 7);
    // Cleared first, so the check below shows whether the update itself sets the bit.
    p->flags &= ~NODE_WORLD_CHANGED;
    // Passing the pivot as its own animate makes it drive itself, so its clock goes from 0 to 2.
    // The moved flag is false here, so the true one the child receives comes from the pivot's own
    // change.
    p->update(p, 2.0f, 0.0f, &parent, false);

    EXPECT_EQ(log.lines, (std::vector<std::string>{"callback p", "update child"}));
    // The callback sees the controller's placement, the advanced animate and
    // the world placement of the step before.
    EXPECT_EQ(p->localAtCallback.position.x, 5.0f);
    EXPECT_EQ(p->worldAtCallback, kNoPlace);
    EXPECT_EQ(p->clockAtCallback, 2.0f);
    // The controller's (5, 0, 0) under the parent's (0, 7, 0) gives (5, 7, 0).
    EXPECT_EQ(p->world.position.x, 5.0f);
    EXPECT_EQ(p->world.position.y, 7.0f);
    EXPECT_EQ(p->previousWorld, kNoPlace);
    // Children play the pivot's own animate unless it passes the caller's on.
    EXPECT_EQ(child->anim, static_cast<eAnimate*>(p));
    EXPECT_EQ(child->parentWorld, p->world);
    EXPECT_TRUE(child->parentMoved);
    EXPECT_EQ(p->flags & NODE_WORLD_CHANGED, 0u); // moved, but a pivot leaves the bit alone

    eAnimate other;
    p->flags |= PIVOT_ANIM_PASSTHROUGH;
    // The constant controller and the same parent give the same world placement again, so the
    // child is told that nothing moved.
    p->update(&other, 1.0f, 0.0f, &parent, false);
    EXPECT_EQ(child->anim, &other);
    EXPECT_FALSE(child->parentMoved); // nothing moved this step
}

// A pause holds a pivot back only when another animate is passed in. Passed itself, it advances
// and runs its callback even while paused.
TEST(Pivot, PausedAdvancesOnlyWhenDriving)
{
    Log log;
    eRef<LoggingPivot> p(new LoggingPivot("p", nullptr));
    addTwoTracks(p);
    p->play(0, 0, 0);
    p->pause();
    p->update(p, 1.0f, 0.0f, nullptr, false);
    EXPECT_EQ(p->headState()->time, 1.0f);
    EXPECT_EQ(log.lines.size(), 1u);

    eAnimate other;
    // The caller is now another animate, so the paused pivot keeps its time and skips the
    // callback. After resume() the same call takes it from 1 to 2.
    p->update(&other, 1.0f, 0.0f, nullptr, false);
    EXPECT_EQ(p->headState()->time, 1.0f);
    EXPECT_EQ(log.lines.size(), 1u); // no callback either
    p->resume();
    p->update(&other, 1.0f, 0.0f, nullptr, false);
    EXPECT_EQ(p->headState()->time, 2.0f);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(Pivot, RootMotion)
{
    eRef<ePivot> p(new ePivot("p", nullptr));
    p->addTrack(new eTrack("walk", 0, 10, LOOP_REPEAT));
    eRef<eSRPMultiCtrl> m(new eSRPMultiCtrl);
    // The walk controller gets index 0, the same as the track it belongs to.
    m->addTrack(walkCtrl());
    p->ctrl = static_cast<eCtrl<eSRP>*>(m);
    // Motion is added to the placement. Starting at 100 shows that the pivot does not jump to the
    // controller's own x near 0.
    p->local = at(100);
    p->play(0, 0, 0);
    // One unit per frame, also across the track's wrap, with steps of 1.5.
    for (int i = 1; i <= 12; ++i) {
        // The seventh step runs from frame 9 to 10.5, over the track's end at 10, and the pivot
        // must still go from 109 to 110.5.
        p->update(p, 1.5f, 0.0f, nullptr, false);
        EXPECT_NEAR(p->local.position.x, 100 + 1.5f * i, 1e-3f) << i;
    }
    // Taken from the newest state only, the same while one state plays.
    p->flags &= ~PIVOT_CTRL_BLENDED;
    p->update(p, 1.0f, 0.0f, nullptr, false);
    // The twelve steps ended at 118, and one more frame makes 119.
    EXPECT_NEAR(p->local.position.x, 119, 1e-3f);

    // A controller whose value does not change leaves the placement as it is,
    // and the rotation comes out normalised.
    p->ctrl = constCtrl(ePoint3(3, 3, 3));
    // The rotation has length 2 on purpose: the update must bring it to length 1 although the
    // motion is zero.
    p->local = eSRP(eQuat(0, 0, 0, 2), ePoint3(1, 2, 3), 1);
    p->update(p, 1.0f, 0.0f, nullptr, false);
    EXPECT_EQ(p->local, eSRP(kIdentity, ePoint3(1, 2, 3), 1));

    // Without the motion bit the controller gives the placement itself;
    // without the applied bit it is not evaluated.
    p->flags &= ~PIVOT_CTRL_MOTION;
    p->update(p, 1.0f, 0.0f, nullptr, false);
    EXPECT_EQ(p->local.position.x, 3.0f);
    p->flags &= ~PIVOT_CTRL_APPLIED;
    p->local = at(9);
    p->update(p, 1.0f, 0.0f, nullptr, false);
    EXPECT_EQ(p->local.position.x, 9.0f);

    // Nothing playing: no motion.
    eRef<ePivot> idle(new ePivot("idle", nullptr));
    idle->ctrl = walkCtrl();
    // With no state there is no time to sample. The controller is set, so the identity below is
    // due to the missing state, in both the blended and the newest-only way.
    idle->states.clear();
    EXPECT_EQ(idle->getSRPCtrlDelta(), kNoPlace);
    idle->flags &= ~PIVOT_CTRL_BLENDED;
    EXPECT_EQ(idle->getSRPCtrlDelta(), kNoPlace);
}

TEST(Pivot, WithoutInheritanceStaysPutInTheWorld)
{
    eRef<ePivot> p(new ePivot("p", nullptr));
    p->local = at(1);
    eRef<eNode> leaf(new eNode("leaf", p));
    leaf->setSphBound(eSphere(ePoint3(0, 0, 0), 1));
    // Asking for the bound also clears its dirty state. Each call in this test resets it, so the
    // next isSphBoundDirty() tells only what has happened since.
    p->getSphBound();
    EXPECT_FALSE(p->isSphBoundDirty());
    const eSRP parent = at(0, 50);
    p->update(p, 1, 0, &parent, true);
    EXPECT_EQ(p->world.position.y, 50.0f);
    p->getSphBound();

    eMsg off("disableSRPInheritance");
    EXPECT_EQ(send(p, off), 1);
    // The message itself makes the bound dirty, before an update runs.
    EXPECT_TRUE(p->isSphBoundDirty());
    p->getSphBound();
    // The world placement is now the local one and the parent's 50 is ignored. The moved flag
    // alone still makes the bound dirty, and with false it stays valid.
    p->update(p, 1, 0, &parent, true);
    EXPECT_EQ(p->world, at(1));
    EXPECT_TRUE(p->isSphBoundDirty()); // the parent moved
    p->getSphBound();
    p->update(p, 1, 0, &parent, false);
    EXPECT_FALSE(p->isSphBoundDirty());
}

TEST(Pivot, PlayMessage)
{
    eRef<eGroup> root(new eGroup("level", nullptr));
    eRef<ePivot> p(new ePivot("door", root));
    addTwoTracks(p);
    struct Case {
        // The number is cut towards zero: 1.9 plays track 1 and -0.5 plays track 0, while 2 and -1
        // lie outside. 3e9 does not fit a 32-bit int, and nan has no integer value, so both must
        // be turned away before the conversion, which would be undefined for them.
        float track;
        const char* printed; // null: plays the track
    } cases[] = {
        {1.9f, nullptr},
        {-0.5f, nullptr},
        {2, "level::door trackID 2 out of range.\n"},
        {-1, "level::door trackID -1 out of range.\n"},
        {3e9f, "level::door trackID 3000000000 out of range.\n"},
        {std::nanf(""), "level::door trackID nan out of range.\n"},
    };
    for (const Case& c : cases) {
        p->play(0, 0, 0);
        // Marks the running state. A refused message leaves the 7, while a played track starts
        // again at 0.
        p->headState()->time = 7;
        eRefMsg play("play", new eFloat(c.track));
        testing::internal::CaptureStdout();
        EXPECT_EQ(send(p, play), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed ? c.printed : "") << c.track;
        if (c.printed) {
            EXPECT_EQ(p->headState()->time, 7.0f);
        } else {
            EXPECT_EQ(p->headState()->time, 0.0f);
            EXPECT_EQ(p->headState()->aID, int(c.track));
        }
    }
    // Without a parameter: track 0, a hard cut.
    p->play(1, 5, 0);
    eMsg plain("play");
    EXPECT_EQ(send(p, plain), 1);
    EXPECT_EQ(p->headState()->aID, 0);
    // One state is both head and tail, so nothing of track 1 is left to blend out.
    EXPECT_EQ(p->states.head, p->states.tail);
    // Terminal: ignored, still handled.
    p->terminalize();
    eRefMsg again("play", new eFloat(1));
    EXPECT_EQ(send(p, again), 1);
    EXPECT_EQ(p->headState()->aID, 0);
}

TEST(Pivot, OtherMessages)
{
    eRef<ePivot> p(new ePivot("p", nullptr));
    eRef<eTransform> mark(new eTransform("mark", nullptr));
    // Each part differs from the pivot's own, and the final scale is 0.5, not the mark's 2. So
    // setPos and setRot each took only their own part.
    mark->setWorld(eSRP(eQuat(0, 0, 1, 0), ePoint3(4, 5, 6), 2));
    p->local = eSRP(kIdentity, ePoint3(1, 1, 1), 3);

    eRefMsg setPos("setPos", mark), setRot("setRot", mark), setScl("setScl", new eFloat(0.5f));
    EXPECT_EQ(send(p, setPos), -1);
    EXPECT_EQ(send(p, setRot), -1);
    EXPECT_EQ(send(p, setScl), 1);
    EXPECT_EQ(p->local, eSRP(eQuat(0, 0, 1, 0), ePoint3(4, 5, 6), 0.5f));
    // A parameter of the wrong class is not used.
    eRefMsg wrongPos("setPos", new eFloat(1)), wrongScl("setScl", mark);
    EXPECT_EQ(send(p, wrongPos), -1);
    // A wrong parameter still counts as handled here, but the scale stays as it was.
    EXPECT_EQ(send(p, wrongScl), 1);
    EXPECT_EQ(p->local.scale, 0.5f);

    struct Case {
        const char* msg;
        unsigned bit;
        bool set;
    } cases[] = {
        {"setCtrlBlendDisabled", PIVOT_CTRL_BLENDED, false},
        {"setCtrlBlendEnabled", PIVOT_CTRL_BLENDED, true},
        {"disableRelativeCtrl", PIVOT_CTRL_APPLIED, false},
        {"enableRelativeCtrl", PIVOT_CTRL_APPLIED, true},
        {"disableSRPInheritance", PIVOT_SRP_INHERIT, false},
        {"enableSRPInheritance", PIVOT_SRP_INHERIT, true},
        {"enableAnimInheritance", PIVOT_ANIM_PASSTHROUGH, true},
        {"disableAnimInheritance", PIVOT_ANIM_PASSTHROUGH, false},
    };
    // The first three switches start set and the animate one starts clear. Each row therefore
    // changes its bit, and each pair ends where it began.
    for (const Case& c : cases) {
        eMsg m(c.msg);
        EXPECT_EQ(send(p, m), 1) << c.msg;
        EXPECT_EQ((p->flags & c.bit) != 0, c.set) << c.msg;
    }
    eMsg pause("pause"), resume("resume");
    send(p, pause);
    EXPECT_EQ(p->paused, 1);
    send(p, resume);
    EXPECT_EQ(p->paused, 0);
    // The class declares its messages in order, then the group's follow.
    struct Names : eEnumMsg {
        std::vector<std::string> got;
        // A message with a parameter comes with that parameter's type, one without comes with
        // null. "play" is declared both ways and so is listed twice.
        void enumMsg(const char* name, const eTypeInfo* type) override
        {
            got.push_back(std::string(name) + (type ? std::string(":") + type->name : ""));
        }
    } names;
    // Called without an object, the handler only lists its messages. The first 17 are the pivot's
    // own 16 and then the group's first, detachChild.
    ePivot::handler(nullptr, &names);
    ASSERT_GE(names.got.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(names.got.begin(), names.got.begin() + 17),
              (std::vector<std::string>{"play", "play:eFloat", "pause", "resume", "restart", "setPos:eTransform",
                                        "setRot:eTransform", "setScl:eFloat", "setCtrlBlendEnabled",
                                        "setCtrlBlendDisabled", "disableRelativeCtrl", "enableRelativeCtrl",
                                        "enableSRPInheritance", "disableSRPInheritance", "enableAnimInheritance",
                                        "disableAnimInheritance", "detachChild:eString2"}));

    // Group messages still arrive.
    eRef<eNode> child(new eNode("c", p));
    eRefMsg detach("detachChild", new eString2("c"));
    EXPECT_EQ(send(p, detach), 1);
    EXPECT_EQ(p->children.count, 0);
}

TEST(Pivot, CommitAndRestart)
{
    eRef<ePivot> p(new ePivot("p", nullptr));
    eRef<ePivot> child(new ePivot("child", p));
    addTwoTracks(p);
    addTwoTracks(child);
    p->setInitialSRP(at(1));
    child->setInitialSRP(at(0, 2));
    // Together with the initial placements these two set the restart state: frame 0, and paused
    // because playOnRestart is 0.
    p->startFrame = 0;
    p->playOnRestart = 0;
    p->play(0, 0, 0);
    child->play(0, 0, 0);
    p->begin();

    // Still in the restart state at the commit: restart returns it.
    p->commit();
    EXPECT_FALSE(p->isTerminal());
    p->update(p, 4, 0, nullptr, false);
    child->play(1, 0, 3);
    p->local = child->local = at(9, 9, 9);
    // Puts back the placements and rewinds. The child stays on track 1, and only its time returns
    // to 0.
    p->restart(nullptr);
    EXPECT_EQ(p->local, at(1));
    EXPECT_EQ(p->world, at(1));
    EXPECT_EQ(p->headState()->time, 0.0f);
    EXPECT_EQ(p->paused, 1);
    EXPECT_EQ(child->local, at(0, 2));
    EXPECT_EQ(child->world, at(1, 2)); // under its parent's world placement
    EXPECT_EQ(child->headState()->aID, 1);
    EXPECT_EQ(child->headState()->time, 0.0f);

    // Left the restart state at the commit: terminal, restart leaves the
    // pivot and its subtree alone, and "play" is ignored.
    p->play(1, 0, 0);
    p->commit();
    EXPECT_TRUE(p->isTerminal());
    p->local = child->local = at(7);
    p->restart(nullptr);
    EXPECT_EQ(p->local, at(7));
    EXPECT_EQ(child->local, at(7));
    EXPECT_EQ(p->headState()->aID, 1);
    // begin makes it an ordinary pivot again.
    p->begin();
    EXPECT_FALSE(p->isTerminal());
}

TEST(Pivot, AttachedControllersAndClone)
{
    eRef<ePivot> p(new ePivot("p", nullptr));
    eRef<Strange> a(new Strange(1)), b(new Strange(2)), c(new Strange(3));
    p->attachCtrl(a);
    p->attachCtrl(b);
    p->attachCtrl(c);
    // Removing the middle one closes the gap, so c moves to index 1, and b is left with just the
    // test's own reference.
    p->detachCtrl(b);
    eRef<Strange> stranger(new Strange(9));
    p->detachCtrl(stranger); // never attached
    ASSERT_EQ(p->attachedCtrls.count, 2);
    EXPECT_EQ(static_cast<eStrangeController*>(p->attachedCtrls[1]), static_cast<eStrangeController*>(c));
    EXPECT_EQ(b->getRefCount(), 1);

    p->addTrack(new eTrack("only", 0, 10, LOOP_REPEAT));
    p->play(0, 0, 4);
    p->paused = 1;
    p->playOnRestart = 0;
    p->local = at(3);
    p->setInitialSRP(at(2));
    eCloner cloner(eCloner::ShareData);
    eRef<ePivot> one(static_cast<ePivot*>(p->clone(cloner)));
    EXPECT_EQ(one->getType(), &ePivot::_TypeInfo);
    // The clone shares the track object itself; controllers are cloned, as the mark of 101 below
    // shows.
    EXPECT_EQ(one->getTrack(0), p->getTrack(0));
    EXPECT_EQ(one->headState()->loopType, LOOP_QUARTZ); // one track: free-running
    EXPECT_EQ(one->paused, 1);
    EXPECT_EQ(one->playOnRestart, 0);
    EXPECT_EQ(one->local, at(3));
    EXPECT_EQ(one->getInitialSRP(), at(2));
    ASSERT_EQ(one->attachedCtrls.count, 2);
    EXPECT_EQ(static_cast<Strange*>(static_cast<eStrangeController*>(one->attachedCtrls[0]))->mark, 101);

    p->addTrack(new eTrack("second", 5, 9, LOOP_SINGLE));
    eCloner again(eCloner::ShareData);
    eRef<ePivot> two(static_cast<ePivot*>(p->clone(again)));
    EXPECT_EQ(two->headState()->loopType, LOOP_REPEAT); // track 0 plays
    EXPECT_EQ(two->headState()->aID, 0);
    EXPECT_EQ(two->headState()->time, 0.0f);
}

TEST(Pivot, RecordsAcrossVersions)
{
    eRef<ePivot> p(new ePivot("p", nullptr));
    // Both bits start set, so finding them clear after loading proves that they came from the
    // record.
    p->flags &= ~(PIVOT_CTRL_MOTION | PIVOT_SRP_INHERIT);
    p->ctrl = walkCtrl();
    p->attachCtrl(new Strange(5));
    p->addTrack(new eTrack("walk", 0, 10, LOOP_REPEAT));
    p->play(0, 0, 2);
    p->local = at(4);

    const fixture::Bytes now = archiveBytes(p);
    eRef<ePivot> back = loadRoot<ePivot>(now);
    EXPECT_EQ(back->flags, p->flags);
    // setInitialSRP was not called: loading takes the saved local placement as the initial one.
    EXPECT_EQ(back->getInitialSRP(), at(4));
    EXPECT_EQ(back->headState()->citt, 2.0f);
    EXPECT_EQ(back->attachedCtrls.count, 1);
    EXPECT_TRUE(back->ctrl->equals(p->ctrl));

    // Before version 122 three switches follow as bytes, the last with six
    // unused floats; the rest of the layout is that of version 122.
    const fixture::Bytes v121 = archiveBytes(p, false, 121), v122 = archiveBytes(p, false, 122);
    // Three switch bytes and six floats of four bytes make 27 bytes more.
    EXPECT_EQ(v121.size(), v122.size() + 3 + 24);
    eRef<ePivot> old = loadRoot<ePivot>(v121);
    EXPECT_EQ(old->flags & (PIVOT_CTRL_MOTION | PIVOT_SRP_INHERIT | PIVOT_CTRL_APPLIED), PIVOT_CTRL_APPLIED);

    // A quick save moves only the changing state.
    p->update(p, 3, 0, nullptr, false);
    const fixture::Bytes quick = archiveBytes(p, true);
    eRef<ePivot> live = loadRoot<ePivot>(now);
    // Loads into a pivot that already exists. The time becomes 2 + 3 = 5, and the attached
    // controller is neither lost nor added twice.
    loadInto(live, quick, true);
    EXPECT_EQ(live->local, p->local);
    EXPECT_EQ(live->headState()->time, 5.0f);
    EXPECT_EQ(live->attachedCtrls.count, 1);
    EXPECT_EQ(live->getInitialSRP(), p->local);
}
