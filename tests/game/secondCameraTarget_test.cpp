// Second camera targets: the point each class answers, the activate and
// passivate answers, their script interface, and their listing with the game
// camera at every restart without a dead entry once the actor has gone.
#include "cameraGadgetRig.h"
#include "game/camera/SecondCameraTarget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using camrig::expectNear;
using camrig::GadgetActor;

class SecondTargetTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no listing carries over from one test to
    // the next. The rig stands before the test body makes its actors and outlives those held in
    // the body's locals.
    camrig::CameraApp rig;
};

} // namespace

TEST_F(SecondTargetTest, EachClassAnswersItsPoint)
{
    const ePoint3 owner(100, 200, 0);
    // Worked for the 30 degree row: the owner is 200 from the viewer at (100, 0), and radius 100
    // gives asin(100 / 200) = 30 degrees. Turning the line of sight by that much towards +x gives
    // x = 100 + 200 * sin 30 = 200 and y = 200 * cos 30, about 173.2.
    const float tangentY = 200.0f * std::cos(float(M_PI) / 6.0f);
    const struct {
        const char* what;
        const eTypeInfo* type;
        // Reaches the target only in the eOctopussy2ndTarget rows; the 0 in the others is a
        // filler.
        float radius;
        ePoint3 from;
        ePoint3 expected;
        // Whether getPos must print "INFO: fail"; the last row, 0.5 from the owner, expects that
        // line and the owner's own position.
        bool fails;
    } rows[] = {
        {"plain: the owner", &eSecondCameraTarget::_TypeInfo, 0, ePoint3(0, 0, 0), owner, false},
        {"turned a quarter", &eGT2ndTarget::_TypeInfo, 0, ePoint3(100, 0, 0), ePoint3(300, 0, 0), false},
        {"tangent at 30 degrees", &eOctopussy2ndTarget::_TypeInfo, 100, ePoint3(100, 0, 0),
         ePoint3(200, tangentY, 0), false},
        {"radius equal to the distance", &eOctopussy2ndTarget::_TypeInfo, 200, ePoint3(100, 0, 0),
         ePoint3(300, 0, 0), false},
        // Beyond asin's domain: held at a right angle, never NaN.
        {"radius beyond the distance", &eOctopussy2ndTarget::_TypeInfo, 500, ePoint3(100, 0, 0),
         ePoint3(300, 0, 0), false},
        {"from within a unit", &eOctopussy2ndTarget::_TypeInfo, 100, ePoint3(100.5f, 200, 0), owner, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        GadgetActor a(row.type, owner);
        auto* target = a.get<eSecondCameraTarget>();
        ASSERT_NE(target, nullptr);
        if (auto* octopus = dynamic_cast<eOctopussy2ndTarget*>(target))
            octopus->radius = row.radius;
        // The capture starts after the actor is made, so that only what getPos prints decides the
        // check.
        testing::internal::CaptureStdout();
        const ePoint3 p = target->getPos(row.from);
        const std::string out = testing::internal::GetCapturedStdout();
        expectNear(p, row.expected, 0.01f);
        EXPECT_EQ(out.find("INFO: fail") != std::string::npos, row.fails) << out;
        // The tangent point lies as far from the viewer as the owner.
        if (row.type == &eOctopussy2ndTarget::_TypeInfo && !row.fails) {
            // The answer is the owner's point turned about the viewer, which keeps the distance:
            // offset (100, 173.2) has length 200, as has (0, 200).
            EXPECT_NEAR((p - row.from).length(), (owner - row.from).length(), 0.01f);
        }
    }
}

TEST_F(SecondTargetTest, ActivateAndPassivateAnswerOnlyWhenTheyChangeTheState)
{
    GadgetActor a(&eSecondCameraTarget::_TypeInfo, ePoint3(0, 0, 0));
    auto* target = a.get<eSecondCameraTarget>();
    EXPECT_FALSE(target->active);
    const struct {
        const char* msg;
        int answer;
        bool active;
    } steps[] = {{"passivate", -1, false}, {"activate", 1, true},    {"activate", -1, true},
                 {"passivate", 1, false},  {"passivate", -1, false}, {"activate", 1, true}};
    // One target goes through all the steps, so each row starts from the state the row before
    // left. The last row leaves it active, which gives the restart below something to clear.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.msg);
        EXPECT_EQ(a.tell(s.msg), s.answer);
        EXPECT_EQ(target->active, s.active);
    }
    // A restart passivates.
    target->restart();
    EXPECT_FALSE(target->active);
}

TEST_F(SecondTargetTest, ScriptInterfacePublishesTheSettingsInOrder)
{
    const std::string common = "msg activate; msg passivate; prop deadZone float 256; prop maxRange float 1024; "
                               "prop lowerHeight float -128; prop upperHeight float 128; prop useCollision bool 1";
    // rfind with position 0 can match only at the start, so this is a prefix test: the settings
    // must come first and in this order, while more may follow.
    EXPECT_EQ(herotest::enumOf(&eSecondCameraTarget::_TypeInfo).rfind(common, 0), 0u);
    EXPECT_EQ(herotest::enumOf(&eGT2ndTarget::_TypeInfo).rfind(common, 0), 0u);
    EXPECT_EQ(herotest::enumOf(&eOctopussy2ndTarget::_TypeInfo).rfind("prop radius float 1024; " + common, 0), 0u);
    EXPECT_NE(herotest::enumOf(&eSecondCameraTarget::_TypeInfo).find("yawStep.blend"), std::string::npos);

    GadgetActor a(&eSecondCameraTarget::_TypeInfo, ePoint3(0, 0, 0));
    // No property was set on this actor, so this is the step's default value.
    EXPECT_FLOAT_EQ(a.get<eSecondCameraTarget>()->yawStep.computeValue(), 0.01f);
}

TEST_F(SecondTargetTest, EveryRestartListsTheTargetWithTheGameCameraAndItsDeathClearsTheEntry)
{
    eGameCamera* camera = rig.camera;
    auto a = std::make_unique<GadgetActor>(&eOctopussy2ndTarget::_TypeInfo, ePoint3(0, 0, 0));
    Gadget* target = a->get<Gadget>();
    // Making the actor has already listed it once, before the test calls restart itself. The
    // assert stops the test here, since the next line indexes the list.
    ASSERT_EQ(camera->secondTargets.count, 1);
    EXPECT_EQ(camera->secondTargets[0].get(), target);
    // Without the game camera's preRestart in between it is listed twice.
    target->restart();
    ASSERT_EQ(camera->secondTargets.count, 2);
    EXPECT_EQ(camera->secondTargets[1].get(), target);
    camera->preRestart();
    EXPECT_EQ(camera->secondTargets.count, 0);
    target->restart();
    ASSERT_EQ(camera->secondTargets.count, 1);

    // Held by pointer so that the actor can go while the camera and its list live on. The entry's
    // slot is then still read, and must give null.
    a.reset();
    EXPECT_EQ(camera->secondTargets[0].get(), nullptr);
}
