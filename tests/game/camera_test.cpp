// The level camera: its record (written whole, read back, references of the
// wrong class refused), its clone, the view vector and the requests it
// passes on to the application's observer.
#include "cameraRig.h"
#include "core/Application.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "game/camera/camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// An observer that writes down what it is sent: the name and, for an
// eRefMsg, the object carried.
class EarObserver : public eObserver {
public:
    std::vector<std::string> heard;
    std::vector<eRefCounter*> carried;
    int answer = 7;
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        carried.push_back(msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr);
        return answer;
    }
};

class EarApp : public eApplication {
public:
    eRef<EarObserver> ear{new EarObserver};
    EarApp() { setObserver(ear); }
};

// A camera controller that takes the messages named "mine" and lets the
// rest through.
class ClaimingCtrl : public camrig::StubCameraCtrl {
public:
    std::vector<std::string> heard;
    ClaimingCtrl() : StubCameraCtrl(ePoint3(0, 0, 0)) {}
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return msg->name == "mine" || msg->name == "cut_to_camera" ? 1 : -1;
    }
};

int tell(eCamera* c, const char* name)
{
    eMsg m(name);
    return c->vhandler(&m);
}

eRef<eCamera> filledCamera()
{
    eRef<eCamera> c(new eCamera(eString("cam")));
    c->followsTarget = false;
    c->lookAtTarget = new eTransform(eString("look"), nullptr);
    auto* track = new eLeafCtrl<eKey<float>>;
    track->addKey(eKey<float>(0.0f, 4.0f, 0.0f, 0.0f));
    c->floatTrack = track;
    c->storedValue1 = 81.5f;
    c->optimalDistance = 640.25f;
    c->storedValue2 = -3.0f;
    c->pathSpeed = 222.0f;
    c->local.position = ePoint3(1, 2, 3);
    return c;
}

// Saves a camera into the test's disc and reads it back.
eRef<eCamera> roundTrip(eCamera* c)
{
    const eString name = eFS::getBuildPath() + "camera.ar";
    EXPECT_TRUE(eArchive::save(*name, c, eArchive::kCurrentVersion, false));
    eObject* loaded = eArchive::load(*name, eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    EXPECT_NE(dynamic_cast<eCamera*>(loaded), nullptr);
    return eRef<eCamera>(static_cast<eCamera*>(loaded));
}

// Writes the camera record with a plain float where the look-at target
// belongs; its class is eCamera's all the same.
class ForgedCamera : public eCamera {
public:
    void serialize(eArchive& ar) override
    {
        eObserver::serialize(ar);
        eRef<eFloat> wrong(new eFloat(1.0f));
        ar << wrong << floatTrack;
        ar.swap4(&optimalDistance);
        ar.swap4(&pathSpeed);
        ar.swap4(&storedValue1);
        ar.swap4(&storedValue2);
        ar.swap1(&followsTarget);
    }
};

} // namespace

TEST(Camera, RecordRoundTripsEveryField)
{
    camrig::ShakeDisc disc;
    eRef<eCamera> saved = filledCamera();
    eRef<eCamera> c = roundTrip(saved);
    EXPECT_FALSE(c->followsTarget);
    ASSERT_NE(c->getTarget(), nullptr);
    EXPECT_EQ(c->getTarget()->getName(), "look");
    ASSERT_NE(c->floatTrack, nullptr);
    EXPECT_EQ(c->floatTrack->getValue(0.0f), 4.0f);
    EXPECT_EQ(c->storedValue1, 81.5f);
    EXPECT_EQ(c->optimalDistance, 640.25f);
    EXPECT_EQ(c->storedValue2, -3.0f);
    EXPECT_EQ(c->pathSpeed, 222.0f);
    EXPECT_EQ(c->local.position.y, 2.0f);
}

TEST(Camera, RecordWithAReferenceOfTheWrongClassIsFatal)
{
    camrig::ShakeDisc disc;
    eRef<eCamera> forged(new ForgedCamera);
    EXPECT_EXIT(roundTrip(forged), ExitedWithCode(1), "archive object of class eFloat where eTransform is expected");
}

// The look-at target goes through the cloner: a target that is also the
// camera's child has one copy, the copied child.
TEST(Camera, CloneSharesWhatTheSourceShares)
{
    eRef<eCamera> source = filledCamera();
    auto* child = new eTransform(eString("child"), source);
    source->lookAtTarget = child;
    eCloner cloner(eCloner::CopyAll);
    eRef<eCamera> copy(static_cast<eCamera*>(cloner.cloneObject(source)));
    ASSERT_EQ(copy->getNumChildren(), 1);
    EXPECT_NE(copy->getIthChild(0), child);
    EXPECT_EQ(static_cast<eNode*>(copy->getTarget()), copy->getIthChild(0));
    ASSERT_NE(copy->floatTrack, nullptr);
    EXPECT_EQ(copy->floatTrack->getValue(0.0f), 4.0f);
    EXPECT_EQ(copy->optimalDistance, 640.25f);
    EXPECT_EQ(copy->pathSpeed, 222.0f);
    EXPECT_EQ(copy->storedValue1, 81.5f);
    EXPECT_EQ(copy->storedValue2, -3.0f);
    EXPECT_FALSE(copy->followsTarget);
}

// The view vector turns with the placement controller at the time asked,
// not with the node's current rotation.
TEST(Camera, DirFollowsThePlacementControllerAtTheTimeGiven)
{
    eRef<eCamera> c(new eCamera(eString("cam")));
    c->optimalDistance = 100.0f;
    // A quarter turn about x, reached at time 10.
    auto* turn = new eLeafCtrl<eKey<eQuat>>;
    const eQuat quarter(0.70710677f, 0.0f, 0.0f, 0.70710677f);
    turn->addKey(eKey<eQuat>(0.0f, eQuat::identityQuat, eQuat::identityQuat, eQuat::identityQuat));
    turn->addKey(eKey<eQuat>(10.0f, quarter, quarter, quarter));
    c->ctrl = new eSRPCombineCtrl(nullptr, turn, nullptr);
    eSRP turned = c->world;
    turned.rotation = quarter;
    c->setWorld(turned);

    const ePoint3 at0 = c->dir(0.0f);
    EXPECT_NEAR(at0.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at0.y, 0.0f, 1e-4f);
    EXPECT_NEAR(at0.z, -100.0f, 1e-4f);
    const ePoint3 at10 = c->dir(10.0f);
    ePoint3 expected;
    quarter.xform(expected, ePoint3(0, 0, -100));
    EXPECT_NEAR((at10 - expected).length(), 0.0f, 1e-3f);

    c->ctrl = nullptr;
    EXPECT_NEAR((c->dir(0.0f) - expected).length(), 0.0f, 1e-3f);

    c->lookAtTarget = new eTransform;
    EXPECT_EXIT(c->dir(0.0f), ExitedWithCode(1), "< NOT implemented!!! >");
}

// Cut and blend requests reach the observer as an eRefMsg naming the
// camera; the return and look-at requests go on as they are; a controller
// that answers keeps a request to itself.
TEST(Camera, RequestsGoToTheObserverAfterTheController)
{
    EarApp app;
    eRef<eCamera> bare(new eCamera(eString("bare")));
    const char* named[] = {"cut_to_camera",     "blend_to_camera_bidir_search", "cut_to_camera_fwd_search",
                           "blend_to_camera_bkw_search"};
    for (const char* n : named) {
        app.ear->heard.clear();
        app.ear->carried.clear();
        EXPECT_EQ(tell(bare, n), 7) << n;
        ASSERT_EQ(app.ear->heard.size(), 1u) << n;
        EXPECT_EQ(app.ear->heard[0], n);
        EXPECT_EQ(app.ear->carried[0], static_cast<eRefCounter*>(static_cast<eCamera*>(bare))) << n;
    }
    for (const char* n : {"cut_to_game_camera", "blend_to_game_camera", "look_at", "look_at_pim", "look_at_nothing"}) {
        app.ear->heard.clear();
        app.ear->carried.clear();
        EXPECT_EQ(tell(bare, n), 7) << n;
        ASSERT_EQ(app.ear->heard.size(), 1u) << n;
        EXPECT_EQ(app.ear->carried[0], nullptr) << n;
    }
    app.ear->heard.clear();
    EXPECT_EQ(tell(bare, "somethingElse"), -1);
    EXPECT_TRUE(app.ear->heard.empty());

    eRef<eCamera> held(new eCamera(eString("held")));
    auto* ctrl = new ClaimingCtrl;
    held->attachCtrl(ctrl);
    EXPECT_EQ(tell(held, "mine"), 1);
    EXPECT_EQ(tell(held, "cut_to_camera"), 1);
    EXPECT_TRUE(app.ear->heard.empty());
    EXPECT_EQ(tell(held, "blend_to_camera"), 7);
    EXPECT_EQ(ctrl->heard, (std::vector<std::string>{"mine", "cut_to_camera", "blend_to_camera"}));
    ASSERT_EQ(app.ear->heard.size(), 1u);
}
