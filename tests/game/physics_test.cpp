// The physics base of the hero's modes: the class records, begin with its
// fatal texts and what it sets up, the hull and its resizing under water,
// restart onto the ground, the script messages, the pad response (and its
// velocity at a step of 0), the platform link (carry, turn, the actors
// stepped out of and onto) and the developer teleport.
#include "core/Application.h"
#include "core/debugKeys.h"
#include "game/camera/CameraTarget.h"
#include "gadgets/LookAtCtrl.h"
#include "game/hero/nodes.h"
#include "platform/pad_gcn.h"
#include "physicsRig.h"
#include "probeScene.h"
#include "render/Observer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace physicstest;
using probescene::P;
using testing::ExitedWithCode;

namespace {

// A platform actor that writes down the stepped-onto and stepped-out
// messages it hears, with their values, into a shared log.
class PlatformEar : public Gadget {
    E_TYPE(PlatformEar)
    E_HANDLER()
public:
    std::vector<std::string>* log = nullptr;
};

E_REGISTER_CLASS(PlatformEar, 0x7e5a0042, Gadget, &PlatformEar::handler)

int PlatformEar::handler(eObject* self, eMsg* msg)
{
    auto* ear = dynamic_cast<PlatformEar*>(self);
    auto* value = dynamic_cast<eFloatMsg*>(msg);
    if (ear && ear->log && value)
        ear->log->push_back(std::string(*ear->getOwner()->getName()) + " " + *msg->name + " " +
                            std::to_string(int(value->param)));
    return Gadget::_TypeInfo.handler(self, msg);
}

} // namespace

// ---- records, begin

TEST(Physics, ClassRecords)
{
    const struct {
        const eTypeInfo* type;
        unsigned uid;
        const eTypeInfo* parent;
        bool made;
    } rows[] = {
        {&eBasePhysics::_TypeInfo, 0x2df00, &Gadget::_TypeInfo, false},
        {&ePhysics::_TypeInfo, 0x2df01, &eBasePhysics::_TypeInfo, false},
        {&eWalkingPhysics::_TypeInfo, 0x2df02, &ePhysics::_TypeInfo, true},
        {&ePadGadget::_TypeInfo, 0x2fbad, &Gadget::_TypeInfo, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type->getName());
        EXPECT_EQ(eTypeInfo::getTypeInfoByUID(row.uid), row.type);
        EXPECT_EQ(row.type->parent, row.parent);
        eObject* made = row.type->newObject();
        EXPECT_EQ(made != nullptr, row.made);
        delete made;
    }
    eWalkingPhysics walk;
    EXPECT_STREQ(walk.getGadgetName(), "ePhysics");
    EXPECT_EQ(herotest::enumOf(&ePhysics::_TypeInfo),
              "status moveOnTheWall; msg resetYaw; msg discardRollPitch; msg setAnimRate eFloat");
}

TEST(Physics, BeginSetsTheHeroUp)
{
    PhysicsRig r;
    r.h.actor->flags |= PIVOT_CTRL_APPLIED;
    r.h.actor->local.position = r.h.actor->world.position = P(5, 6, 7);
    eNode_placementChanged();
    // Where the restart after begin leaves it too.
    r.h.actor->initialSRP.position = P(5, 6, 7);
    r.h.setProp(r.history, "detectWaterStart", 12.0f);
    r.h.setProp(r.history, "detectWaterEnd", 90.0f);
    r.h.setProp(r.history, "cyliderH", 40.0f);
    r.start();
    eWalkingPhysics* p = r.physics();
    EXPECT_EQ(static_cast<eHistory*>(p->history), r.hist());
    EXPECT_EQ(static_cast<ePadGadget*>(p->pad), r.padGadget());
    EXPECT_EQ(p->neck, nullptr);
    EXPECT_EQ(r.h.actor->flags & PIVOT_CTRL_APPLIED, 0u) << "the physics composes the root motion itself";
    EXPECT_FALSE(p->query.flatEdgesOnly);
    EXPECT_TRUE(p->query.traceEnabled);
    EXPECT_TRUE(p->query.contactsEnabled);
    EXPECT_EQ(p->query.waterBottom, 12.0f);
    EXPECT_EQ(p->query.waterTop, 90.0f);
    EXPECT_EQ(p->animRate, 1.0f);
    EXPECT_EQ(r.hist()->getCameraPivotPoint(), P(5, 6, 7));
    // The hull hangs as the actor's last child, sized from the history.
    eGroup* actor = r.h.actor;
    auto* hull = dynamic_cast<eHShape*>(static_cast<eNode*>(actor->children.data[actor->children.count - 1]));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(p->query.hull.get(), hull);
    EXPECT_EQ(hull->bottomOffset, 15.0f);
    EXPECT_EQ(hull->getIthSliceR1(0), 0.0f);
    EXPECT_EQ(hull->getIthSliceR2(0), 30.0f);
    EXPECT_EQ(hull->getIthSliceH(0), 25.0f);
    EXPECT_EQ(hull->getIthSliceR2(1), 30.0f);
    EXPECT_EQ(hull->getIthSliceH(1), 40.0f);
    EXPECT_EQ(hull->getIthSliceR2(2), 0.0f);
    EXPECT_EQ(hull->getIthSliceH(2), 20.0f);
}

TEST(PhysicsDeathTest, BeginNeedsBoxHistoryAndPad)
{
    const struct {
        bool box, history, pad;
        const char* message;
    } rows[] = {
        {false, true, true, "Need ALBox in actor\\.\\.\\."},
        {true, false, true, "Need eHistory\\.\\.\\."},
        {true, true, false, "Need ePadGadget\\.\\.\\."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EXIT(
            {
                PhysicsRig r(row.box, row.history, row.pad);
                r.start();
            },
            ExitedWithCode(1), row.message);
    }
}

TEST(Physics, AnExistingHullIsKeptAndResizedUnderWater)
{
    PhysicsRig r;
    auto* own = new eHShape;
    own->beginEdit();
    own->setOffset(1, 0);
    own->setRH(0, 5, 5);
    own->setRH(1, 5, 5);
    own->setRH(2, 0, 5);
    own->endEdit();
    r.h.actor->attachChild(own, -1);
    // The neck bone the lift is put on, right under the hero at height 0.
    auto* neckBone = new eTransform;
    neckBone->setName("Dummy01");
    r.h.actor->attachChild(neckBone, -1);
    const int neck = r.h.declare(r.h.ns, &eGiraffeNeck::_TypeInfo, "neck");
    r.start();
    eWalkingPhysics* p = r.physics();
    EXPECT_EQ(p->query.hull.get(), own);
    EXPECT_EQ(own->getIthSliceH(1), 5.0f) << "begin leaves a hull of the actor's own as it is";
    EXPECT_EQ(p->neck, r.h.gadget<eGiraffeNeck>(neck));

    // Under the water's surface at 80 the neck lifts by 80 (from the hero's 0).
    r.hist()->flags = 0;
    p->underWaterNeckSetting(80, true);
    EXPECT_EQ(r.hist()->flags, unsigned(eHistory::ENV_UNDER_GIRAFFE_WATER));
    EXPECT_EQ(own->getIthSliceH(1), 55.0f + 80.0f);
    EXPECT_EQ(own->bottomOffset, 15.0f);
    EXPECT_EQ(own->getIthSliceR2(0), 30.0f);
    EXPECT_EQ(own->getIthSliceH(2), 20.0f);
    // Out of it, the plain size again.
    r.hist()->flags = 0;
    p->underWaterNeckSetting(80, false);
    EXPECT_EQ(r.hist()->flags, 0u);
    EXPECT_EQ(own->getIthSliceH(1), 55.0f);
}

// ---- restart and the messages

TEST(Physics, RestartPutsTheHeroOntoGroundWithin200)
{
    // A floor at 0 whose broad-phase box reaches 300 up and down, so that
    // the hero's box meets it from far above.
    const struct {
        const char* what;
        ePoint3 at;
        bool enabled;
        ePoint3 position, pivot;
    } rows[] = {
        {"ground 150 below", P(0, 0, 150), true, P(0, 0, 0), P(0, 0, 0)},
        {"ground 50 above", P(0, 0, -50), true, P(0, 0, 0), P(0, 0, 0)},
        {"ground 250 below: only the camera goes", P(0, 0, 250), true, P(0, 0, 250), P(0, 0, 0)},
        {"no ground below", P(500, 0, 0), true, P(500, 0, 0), P(500, 0, 0)},
        {"putting on ground disabled", P(0, 0, 150), false, P(0, 0, 150), P(9, 9, 9)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        eTriMesh* floor = probescene::floorAt(r.scene, 0, probescene::material(kNormal), 50);
        new eALBox(floor, eBox3(P(-50, -50, -300), P(50, 50, 300)));
        r.start();
        eWalkingPhysics* p = r.physics();
        r.hist()->putOnTracePointEnabled = row.enabled;
        r.hist()->setCameraPivotPoint(P(9, 9, 9));
        r.h.actor->local.position = r.h.actor->world.position = row.at;
        eNode_placementChanged();
        r.h.actor->getALBox()->setPos(row.at);
        p->frameStep = 3.0f;
        p->animRate = 0.25f;
        p->moveOnTheWall = true;
        p->restart();
        EXPECT_EQ(r.h.actor->local.position, row.position);
        EXPECT_EQ(r.hist()->getCameraPivotPoint(), row.pivot);
        EXPECT_EQ(p->frameStep, 0.5f);
        EXPECT_EQ(p->animRate, 1.0f);
        EXPECT_FALSE(p->moveOnTheWall);
    }
}

TEST(Physics, PutMeOnTracePoint)
{
    PhysicsRig r;
    probescene::boxAround(probescene::floorAt(r.scene, 10, probescene::material(kNormal), 50));
    r.start();
    r.h.actor->local.position = P(1, 2, 60);
    EXPECT_EQ(r.h.send("put_me_on_trace_point"), 1);
    EXPECT_EQ(r.h.actor->local.position, P(1, 2, 10));
}

TEST(Physics, ResetYawTurnsTheHeroAwayFromTheCamera)
{
    const ePoint3 cameras[] = {P(0, -300, 0), P(300, 0, 50), P(-100, 100, 0), P(20, 400, 0)};
    for (const ePoint3& camera : cameras) {
        SCOPED_TRACE(testing::PrintToString(camera));
        ObserverApp app(camera, P(0, 1, 0));
        PhysicsRig r;
        r.start();
        r.h.actor->local.position = r.h.actor->world.position = P(10, 20, 0);
        r.h.actor->world.rotation = r.h.actor->local.rotation = eQuat(0.3f, 0.1f, 0.2f, 0.9274f);
        eNode_placementChanged();
        EXPECT_EQ(r.h.send("resetYaw"), 1);
        const ePoint3 away = (P(10, 20, 0) - P(camera.x, camera.y, 0)).normalize();
        expectNear(forward(r.h.actor->local.rotation), away, 2e-4f);
        eWalkingPhysics* p = r.physics();
        for (const eQuat& q : {r.h.actor->world.rotation, p->startSRP.rotation, p->targetSRP.rotation}) {
            EXPECT_EQ(q.x, 0.0f);
            EXPECT_EQ(q.y, 0.0f);
            EXPECT_EQ(q.z, r.h.actor->local.rotation.z);
            EXPECT_EQ(q.w, r.h.actor->local.rotation.w);
        }
    }
}

TEST(Physics, DiscardRollPitchKeepsTheHeading)
{
    const float yaws[] = {0.0f, 0.7f, -2.0f, 3.0f};
    for (float yaw : yaws) {
        SCOPED_TRACE(yaw);
        PhysicsRig r;
        r.start();
        // A pitch and a roll, then the heading.
        const eQuat tilt = eQuat(P(1, 0, 0), 3000, true) * eQuat(P(0, 1, 0), -2000, true);
        const eQuat heading = eBasePhysics::yawRotation(yaw);
        r.h.actor->world.rotation = tilt * heading;
        eNode_placementChanged();
        EXPECT_EQ(r.h.send("discardRollPitch"), 1);
        const eQuat q = r.h.actor->local.rotation;
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        const ePoint3 f = forward(tilt * heading);
        expectNear(forward(q), P(f.x, f.y, 0).normalize(), 2e-4f);
    }
}

TEST(Physics, SetAnimRate)
{
    PhysicsRig r;
    r.start();
    eRef<eFloat> half = new eFloat(0.5f);
    EXPECT_EQ(r.h.send("setAnimRate", half), 1);
    EXPECT_EQ(r.physics()->animRate, 0.5f);
    // The next update imposes it on the actor's animation at once.
    r.scripted();
    r.update();
    EXPECT_EQ(r.h.actor->computeRate(), 0.5f);
    // The animation's next step is halved, and so the physics' frame step.
    r.h.actor->getAnimate()->update(2.0f, 0.0f, nullptr);
    r.physics()->update(r.h.actor->getAnimate());
    EXPECT_EQ(r.physics()->frameStep, 1.0f);
    EXPECT_EQ(r.h.send("noSuchMessage"), -1);
}

// ---- the pad response

TEST(Physics, PadResponseTurnsTowardsTheStickAndAddsRootMotion)
{
    // The camera looks along -y; the stick pushed to the right asks for a
    // yaw of 90 degrees: the hero turns 70 % of the way, to 63 degrees.
    ObserverApp app(P(0, 300, 0), P(0, -1, 0));
    const struct {
        const char* what;
        float stickLength;
        float yawDegrees;
    } rows[] = {{"stick inside the dead zone", 0.05f, 0.0f}, {"stick to the right", 1.0f, 63.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        r.start();
        ePadGadget* pad = r.padGadget();
        pad->_leftStick = P(row.stickLength, 0, 0);
        pad->_leftLength = row.stickLength;
        eWalkingPhysics* p = r.physics();
        p->startSRP = eSRP(eQuat(0, 0, 0, 1), P(1, 2, 3), 2.0f);
        p->targetSRP = p->startSRP;
        // Root motion: 5 forward and a quarter turn of its own.
        p->ctrlDelta = eSRP(eBasePhysics::yawRotation(1.5707964f), P(0, -5, 0), 1.0f);
        p->frameStep = 2.0f;
        // The common pad response; the walking mode has its own.
        const ePoint3 moved = p->ePhysics::padResponse();
        const float a = row.yawDegrees * 3.14159265f / 180.0f;
        // Forward at yaw a is (-sin a, -cos a); the scale 2 doubles the step.
        expectNear(moved, P(-10 * std::sin(a), -10 * std::cos(a), 0), 2e-3f);
        expectNear(p->targetSRP.position, P(1, 2, 3) + moved);
        expectNear(r.hist()->velocity, moved / 2.0f);
        // The root motion's own turn comes on top.
        expectNear(forward(p->targetSRP.rotation), forward(eBasePhysics::yawRotation(a + 1.5707964f)), 2e-3f);
    }
}

TEST(Physics, AStepOf0KeepsTheLastVelocity)
{
    PhysicsRig r;
    r.start();
    eWalkingPhysics* p = r.physics();
    p->startSRP = p->targetSRP = eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f);
    p->ctrlDelta = eSRP(eQuat(0, 0, 0, 1), P(0, -4, 0), 1.0f);
    r.hist()->velocity = P(1, 2, 3);
    p->frameStep = 0.0f;
    EXPECT_EQ(p->ePhysics::padResponse(), P(0, -4, 0));
    EXPECT_EQ(r.hist()->velocity, P(1, 2, 3));
    // Through a whole update with an animation rate of 0.
    r.scripted();
    r.update(0.0f);
    EXPECT_EQ(p->frameStep, 0.0f);
    EXPECT_EQ(r.hist()->velocity, P(1, 2, 3));
}

TEST(Physics, PadGetOrientationIsCameraRelative)
{
    // The camera looks along -y: a stick pushed away from the player (its y
    // negative) faces the hero the same way, to the right a quarter turn.
    ObserverApp app(P(0, 300, 0), P(0, -1, 0));
    ePadGadget pad;
    const struct {
        ePoint3 stick;
        float yaw;
    } rows[] = {{P(0, -1, 0), 0}, {P(1, 0, 0), 90}, {P(0, 1, 0), 180}, {P(-1, 0, 0), -90}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.yaw);
        const eQuat q = pad.getOrientation(row.stick);
        const float a = row.yaw * 3.14159265f / 180.0f;
        expectNear(forward(q), P(-std::sin(a), -std::cos(a), 0), 2e-4f);
    }
}

TEST(Physics, PadReadsTheActivePadsSticks)
{
    // Raw readings are the main stick / 56 and the C-stick / 44; the dead
    // zone of 0.1 is passed twice by the left stick, which saturates above
    // 0.85.
    const struct {
        signed char x, y, subX, subY;
        ePoint3 left;
        float length;
        ePoint3 right;
    } rows[] = {
        {56, 0, 0, 0, P(1, 0, 0), 1, P(0, 0, 0)},
        {0, -56, 44, 0, P(0, 1, 0), 1, P(1, 0, 0)},
        {28, 0, 0, 22, P(0.4444444f / 0.85f, 0, 0), 0.4444444f / 0.85f, P(0, 0.4444444f, 0)},
        {-50, 0, 0, 0, P(-1, 0, 0), 1, P(0, 0, 0)},
        {8, 0, 4, 0, P(0, 0, 0), 0, P(0, 0, 0)},
        {9, 0, 0, 0, P(0, 0, 0), 0, P(0, 0, 0)},
        {10, 0, 0, 0, P(0.1027078f, 0, 0), 0.1027078f, P(0, 0, 0)},
    };
    const int savedActive = eInputManager::_activePad;
    eInputManager::_activePad = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.x));
        eInputManager::Pad[0].stickX = row.x;
        eInputManager::Pad[0].stickY = row.y;
        eInputManager::Pad[0].substickX = row.subX;
        eInputManager::Pad[0].substickY = row.subY;
        ePadGadget pad;
        pad.update(nullptr);
        expectNear(pad.getLeftStick(), row.left);
        EXPECT_NEAR(pad.getLeftLength(), row.length, 1e-5);
        EXPECT_EQ(pad.isOutSideDeadZone(), row.length > 0.1f);
        expectNear(pad.getRightStick(), row.right);
    }
    eInputManager::Pad[0] = PADStatus{};
    eInputManager::_activePad = savedActive;
}

// ---- the platform link

namespace {

// A hero on a platform: a transform at the scene's root with a floor under
// it, which the history names as the ground stood on.
struct OnPlatform : PhysicsRig {
    eTransform* platform;
    eTriMesh* floor;
    int camera;
    OnPlatform()
    {
        camera = h.declare(h.ns, &eCameraTarget::_TypeInfo, "camera");
        start();
        platform = new eTransform("platform", scene);
        floor = probescene::floorAt(platform, 0);
        hist()->setParent(floor);
    }
    // The platform moved from before to after; the hero stood at at.
    void link(const eSRP& before, const eSRP& after, const ePoint3& at, const ePoint3& wanted = P(0, 0, 0))
    {
        platform->previousWorld = before;
        platform->setWorld(after);
        eWalkingPhysics* p = physics();
        p->startSRP = eSRP(eQuat(0, 0, 0, 1), at, 1.0f);
        p->targetSRP = p->startSRP;
        p->targetSRP.position = at + wanted;
        p->linkToParent(true);
    }
};

} // namespace

TEST(Physics, APlatformThatTranslatesCarriesTheHeroExactly)
{
    OnPlatform r;
    const eQuat none(0, 0, 0, 1);
    r.h.gadget<eCameraTarget>(r.camera)->heightChange = 0;
    r.link(eSRP(none, P(10, 20, 30), 1), eSRP(none, P(13.25f, 18.5f, 31), 1), P(1, 2, 3), P(0, -1, 2));
    eWalkingPhysics* p = r.physics();
    EXPECT_EQ(p->targetSRP.position, P(4.25f, -0.5f, 6)) << "the platform's move and the wanted one";
    // The camera hears of the whole height change.
    EXPECT_EQ(r.h.gadget<eCameraTarget>(r.camera)->heightChange, 3.0f);
    EXPECT_EQ(p->targetSRP.rotation.z, 0.0f);
    EXPECT_EQ(p->targetSRP.rotation.w, 1.0f);
}

TEST(Physics, APlatformThatScalesDoesNotScaleTheCarry)
{
    OnPlatform r;
    const eQuat none(0, 0, 0, 1);
    r.link(eSRP(none, P(0, 0, 0), 1), eSRP(none, P(0, 0, 0), 3), P(10, 0, 0));
    EXPECT_EQ(r.physics()->targetSRP.position, P(10, 0, 0));
}

TEST(Physics, APlatformThatTurnsCarriesTheHeroOnACircle)
{
    const ePoint3 axis = P(100, 50, 7);
    const float turns[] = {0.1f, -0.5f, 1.2f, 3.0f};
    for (float turn : turns) {
        SCOPED_TRACE(turn);
        OnPlatform r;
        const eQuat start = eBasePhysics::yawRotation(0.3f);
        const eQuat end = eBasePhysics::yawRotation(0.3f + turn);
        r.link(eSRP(start, axis, 1), eSRP(end, axis, 1), axis + P(40, 0, 5));
        eWalkingPhysics* p = r.physics();
        const ePoint3 off = p->targetSRP.position - axis;
        EXPECT_NEAR(off.z, 5.0f, 1e-4);
        EXPECT_NEAR(std::sqrt(off.x * off.x + off.y * off.y), 40.0f, 1e-3);
        // The point and the heading both turned by the platform's turn.
        const eQuat undoStart(0, 0, -start.z, start.w);
        expectNear(off, end * (undoStart * P(40, 0, 5)), 1e-3f);
        expectNear(forward(p->targetSRP.rotation), forward(eBasePhysics::yawRotation(turn)), 1e-3f);
    }
}

TEST(Physics, ThePlatformsYawIsQuantised)
{
    // A turn smaller than the yaw's step (2/65,536 of a turn in the
    // half-angle) moves the hero but leaves its heading exactly as it was.
    OnPlatform r;
    const eQuat start(0, 0, 0, 1);
    const eQuat end(0, 0, std::sin(0.00002f), std::cos(0.00002f));
    r.link(eSRP(start, P(0, 0, 0), 1), eSRP(end, P(0, 0, 0), 1), P(1000, 0, 0));
    eWalkingPhysics* p = r.physics();
    EXPECT_NE(p->targetSRP.position.y, 0.0f);
    EXPECT_EQ(p->targetSRP.rotation.z, 0.0f);
    EXPECT_EQ(p->targetSRP.rotation.w, 1.0f);
    // A few steps of the quantised yaw do turn it.
    const float step = 2.0f * 3.14159265f / 32768.0f;
    r.link(eSRP(start, P(0, 0, 0), 1), eSRP(eBasePhysics::yawRotation(step * 3.5f), P(0, 0, 0), 1), P(1000, 0, 0));
    EXPECT_NE(p->targetSRP.rotation.z, 0.0f);
}

TEST(Physics, WithoutGroundNothingIsCarriedOrSent)
{
    PhysicsRig r;
    r.start();
    eWalkingPhysics* p = r.physics();
    p->startSRP = p->targetSRP = eSRP(eQuat(0, 0, 0, 1), P(1, 2, 3), 1.0f);
    r.h.heard();
    p->linkToParent(true);
    EXPECT_EQ(p->targetSRP.position, P(1, 2, 3));
    EXPECT_EQ(r.h.heard(), "");
}

TEST(Physics, DeveloperKeyLTellsWhatTheHeroStandsOn)
{
    OnPlatform r;
    r.floor->setName("deck");
    r.floor->material = probescene::material(kIce);
    // Key off: nothing; on: a line for each change of ground, none while
    // the ground stays.
    const eSRP still(eQuat(0, 0, 0, 1), P(0, 0, 0), 1);
    testing::internal::CaptureStdout();
    r.link(still, still, P(0, 0, 0));
    esetKeyToggleCount('L', 1);
    r.link(still, still, P(0, 0, 0));
    r.hist()->setPrevParent(r.floor);
    r.link(still, still, P(0, 0, 0));
    r.hist()->setParent(nullptr);
    r.link(still, still, P(0, 0, 0));
    esetKeyToggleCount('L', 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stand on : deck <ICE><GRASS>\nstand on : null null\n");
}

TEST(Physics, SteppedOutBeforeSteppedOntoOneUpdateLater)
{
    std::vector<std::string> log;
    PhysicsRig r;
    herotest::ScriptedHero first("first"), second("second");
    eTriMesh* floors[2];
    herotest::ScriptedHero* platforms[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        herotest::ScriptedHero& a = *platforms[i];
        r.scene->attachChild(a.actor, -1);
        floors[i] = probescene::floorAt(a.actor, 0);
        a.declare(a.ns, &PlatformEar::_TypeInfo, "ear");
        a.start();
        a.gadget<PlatformEar>(0)->log = &log;
    }
    r.startScripted();
    // The ground found by each update: the first platform, the second, then
    // nothing.
    eGeometry* grounds[] = {floors[0], floors[1], nullptr, nullptr};
    const char* sent[] = {"", "first murok_stepped_onto -3", "first murok_stepped_out -3 second murok_stepped_onto -3",
                          "second murok_stepped_out -3"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        r.script.groundOwner = grounds[i];
        r.script.groundType = grounds[i] ? kNormal : kNone;
        r.hist()->velocity = P(0, 0, -3);
        r.update();
        std::string text;
        for (const std::string& m : log)
            text += (text.empty() ? "" : " ") + m;
        log.clear();
        EXPECT_EQ(text, sent[i]);
    }
}

// ---- the developer teleport

namespace {

// The console's answers to the teleport's questions.
std::vector<std::string> consoleLines;
int consoleReads = 0;
bool consoleWindow = true;

bool readScripted(char* line, int size)
{
    ++consoleReads;
    if (consoleLines.empty())
        return false;
    std::snprintf(line, size_t(size), "%s", consoleLines.front().c_str());
    consoleLines.erase(consoleLines.begin());
    return true;
}

bool scriptedWindow()
{
    return consoleWindow;
}

} // namespace

TEST(Physics, TeleportAid)
{
    const struct {
        const char* what;
        bool window, key1, keyR;
        std::vector<std::string> lines;
        ePoint3 end;
        int reads;
        int invalid;
        bool key1After;
    } rows[] = {
        {"asks until a position comes", true, true, false, {"", "", "1;2;3", "1.5,-2,300", "9,9,9"},
         P(1.5f, -2, 300), 4, 1, false},
        {"the input ends", true, true, false, {"", "x"}, P(0, 0, 0), 3, 1, false},
        {"never in a headless run", false, true, false, {"1,2,3"}, P(0, 0, 0), 0, 0, false},
        {"'r' on: nothing", true, true, true, {"1,2,3"}, P(0, 0, 0), 0, 0, true},
        {"'1' off: nothing", true, false, false, {"1,2,3"}, P(0, 0, 0), 0, 0, false},
    };
    eTeleportReadLine savedRead = eBasePhysics::teleportReadLine;
    bool (*savedWindow)() = eBasePhysics::teleportConsoleAvailable;
    eBasePhysics::teleportReadLine = readScripted;
    eBasePhysics::teleportConsoleAvailable = scriptedWindow;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        r.startScripted();
        consoleLines = row.lines;
        consoleReads = 0;
        consoleWindow = row.window;
        esetKeyToggleCount('1', row.key1 ? 1 : 0);
        esetKeyToggleCount('r', row.keyR ? 1 : 0);
        testing::internal::CaptureStdout();
        r.update();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.h.actor->local.position, row.end);
        EXPECT_EQ(consoleReads, row.reads);
        size_t invalid = 0;
        for (size_t at = out.find("invalid format. try again.\n"); at != std::string::npos;
             at = out.find("invalid format. try again.\n", at + 1))
            ++invalid;
        EXPECT_EQ(int(invalid), row.invalid);
        EXPECT_EQ(out.find("\nENTER POSITION x,y,z: ") != std::string::npos, row.reads > 0);
        EXPECT_EQ(eisKeyToggled('1'), row.key1After);
    }
    esetKeyToggleCount('1', 0);
    esetKeyToggleCount('r', 0);
    eBasePhysics::teleportReadLine = savedRead;
    eBasePhysics::teleportConsoleAvailable = savedWindow;
}

TEST(Physics, TeleportLinesAreBounded)
{
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    const std::string longLine(3000, '7');
    std::fputs((longLine + "\n4,5,6\n" + longLine).c_str(), in);
    std::rewind(in);
    char line[eBasePhysics::kTeleportLineSize + 8];
    std::fill(std::begin(line), std::end(line), '#');
    ASSERT_TRUE(eBasePhysics::readLine(in, line, eBasePhysics::kTeleportLineSize));
    EXPECT_EQ(std::string(line), std::string(1023, '7'));
    EXPECT_EQ(line[1024], '#') << "nothing written past the buffer";
    // The rest of the long line is not taken for the next answer.
    ASSERT_TRUE(eBasePhysics::readLine(in, line, eBasePhysics::kTeleportLineSize));
    EXPECT_EQ(std::string(line), "4,5,6");
    // A last line without its line break, then the end.
    ASSERT_TRUE(eBasePhysics::readLine(in, line, eBasePhysics::kTeleportLineSize));
    EXPECT_EQ(std::string(line).size(), 1023u);
    EXPECT_FALSE(eBasePhysics::readLine(in, line, eBasePhysics::kTeleportLineSize));
    std::fclose(in);
}
