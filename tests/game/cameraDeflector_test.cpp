// Camera deflectors: the ease-down of the extra height, the invisible faces
// taken out of camera collision and given back, the registration at begin;
// and the follow controller's deflector response: no reach, the rim, inner
// and sloping ceilings, the sideways nudge of at most a third of the camera
// radius, the 21-unit ease of an eye 60 above the ceiling, equal radii.
#include "cameraGadgetRig.h"
#include "core/cameraMath.h"
#include "game/camera/CameraDeflector.h"
#include "game/camera/FollowCameraCtrl.h"
#include "game/camera/cameraCDR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using camrig::expectNear;
using camrig::GadgetActor;

// The deflector stands at A, in a room that also holds its two invisible
// face nodes; the follow controller answers for the game camera.
class DeflectorTest : public ::testing::Test {
protected:
    camrig::CameraApp rig;
    const ePoint3 A{1000, -1000, 50};
    eRef<eGroup> room{new eGroup};
    eRef<eGroup> faces{new eGroup};
    eRef<eGroup> woodFaces{new eGroup};
    eRef<eFollowCameraCtrl> f{new eFollowCameraCtrl};

    void SetUp() override
    {
        faces->setName(eCameraDeflector::kFacesName);
        woodFaces->setName(eCameraDeflector::kWoodFacesName);
        for (eGroup* n : {faces.operator eGroup*(), woodFaces.operator eGroup*()}) {
            n->setNoCollisionFlags(0x0001);
            room->attachChild(n, -1);
        }
        rig.app.getScene()->attachChild(room, -1);
        f->_gameCamera = rig.camera;
    }
    // The answer for a pivot and wanted eye given relative to A.
    ePoint3 respond(const ePoint3& pivot, const ePoint3& wanted, float dt = 0.0f)
    {
        return f->responseDeflector(A + pivot, 0.0f, A + wanted, dt) - A;
    }
    unsigned short faceFlags(eGroup* n) const { return n->noCollisionFlags; }
};

constexpr float kR = 29.0f;

} // namespace

TEST(CameraDeflector, ExtraHeightEasesDownFromTheEntryHeight)
{
    const struct {
        float h;
        float easeTime;
    } rows[] = {{60, 21}, {200, 35}, {300, 45}, {900, 45}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.h);
        eRef<eCameraDeflector> d(new eCameraDeflector);
        EXPECT_FALSE(d->isInside());
        EXPECT_EQ(d->getExtraHeight(), 0.0f);
        d->targetIsInside(0.0f, row.h);
        EXPECT_EQ(d->_easeTime, row.easeTime);
        EXPECT_EQ(d->getExtraHeight(), row.h);
        // Later calls keep the entry height and only advance the clock.
        d->targetIsInside(row.easeTime / 2.0f, 5.0f);
        EXPECT_EQ(d->_extraHeight, row.h);
        EXPECT_FLOAT_EQ(d->getExtraHeight(), row.h * 0.5f);
        d->targetIsInside(row.easeTime / 2.0f - 0.25f, 5.0f);
        EXPECT_GT(d->getExtraHeight(), 0.0f);
        d->targetIsInside(0.25f, 5.0f);
        EXPECT_EQ(d->getExtraHeight(), 0.0f);
        d->targetIsOutside(false);
        EXPECT_FALSE(d->isInside());
    }
    // An eye below the ceiling on entry gives no extra height.
    eRef<eCameraDeflector> d(new eCameraDeflector);
    d->targetIsInside(1.0f, -400.0f);
    EXPECT_EQ(d->getExtraHeight(), 0.0f);

    float outside = eCameraDeflector::kOutside;
    unsigned bits;
    std::memcpy(&bits, &outside, 4);
    EXPECT_EQ(bits, 0xff7d87d7u);
}

TEST_F(DeflectorTest, BeginRegistersAndFindsTheFacesThatInsideFreesFromCameraCollision)
{
    GadgetActor a(&eCameraDeflector::_TypeInfo, A, room);
    auto* d = a.get<eCameraDeflector>();
    ASSERT_EQ(rig.camera->deflectors.count, 1);
    EXPECT_EQ(rig.camera->deflectors[0].get(), d);
    EXPECT_EQ(d->_faces.get(), faces.operator eGroup*());
    EXPECT_EQ(d->_woodFaces.get(), woodFaces.operator eGroup*());

    const struct {
        const char* what;
        int call; // 0 inside, 1 outside keeping, 2 outside restoring, 3 restart
        unsigned short flags;
    } steps[] = {
        {"inside", 0, 0x0009},       {"outside, faces kept free", 1, 0x0009}, {"inside again", 0, 0x0009},
        {"outside restoring", 2, 0x0001}, {"inside", 0, 0x0009},               {"restart", 3, 0x0001},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        switch (s.call) {
        case 0: d->targetIsInside(1.0f, 50.0f); break;
        case 1: d->targetIsOutside(false); break;
        case 2: d->targetIsOutside(true); break;
        default: d->restart(); break;
        }
        EXPECT_EQ(faceFlags(faces), s.flags);
        EXPECT_EQ(faceFlags(woodFaces), s.flags);
        EXPECT_EQ(d->isInside(), s.call == 0);
    }

    // Faces that go first are not touched again.
    room->detachChild(faces);
    faces = nullptr;
    EXPECT_EQ(d->_faces.get(), nullptr);
    d->targetIsInside(1.0f, 50.0f);
    d->restart();
    EXPECT_EQ(faceFlags(woodFaces), 0x0001);
}

TEST_F(DeflectorTest, EqualRadiiAreReportedAtBeginAndTheScriptSeesTheSettingsInOrder)
{
    EXPECT_EQ(herotest::enumOf(&eCameraDeflector::_TypeInfo),
              "prop r1 float 470; prop h1 float 180; prop h12 float -30; prop r2 float 750; prop h2 float 500");
    testing::internal::CaptureStdout();
    GadgetActor a(&eCameraDeflector::_TypeInfo, A, room, [](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "r1", 500.0f);
        h.setProp(i, "r2", 500.0f);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eCameraDeflector camgadget: r1 equals r2 (500)"), std::string::npos) << out;
    auto* d = a.get<eCameraDeflector>();
    ASSERT_EQ(d->r2, 500.0f);
    // The eye exactly at the common radius meets the rim ceiling, not NaN.
    d->targetIsInside(100.0f, 0.0f);
    const ePoint3 e = respond(ePoint3(0, 0, 0), ePoint3(0, 500, 400));
    EXPECT_EQ(e.z, 150.0f - kR);
}

TEST_F(DeflectorTest, WithoutDeflectorsOrGameCameraTheWantedEyeStands)
{
    const ePoint3 W(100, 200, 400);
    expectNear(respond(ePoint3(0, 0, 0), W), W, 0.0f);
    GadgetActor a(&eCameraDeflector::_TypeInfo, A, room);
    f->_gameCamera = nullptr;
    expectNear(respond(ePoint3(0, 0, 0), W), W, 0.0f);
}

TEST_F(DeflectorTest, ADeflectorThatGoesIsSkippedAndGivesItsFacesBack)
{
    auto a = std::make_unique<GadgetActor>(&eCameraDeflector::_TypeInfo, A, room);
    const ePoint3 P(100, 0, 0), W(100, 200, 400);
    EXPECT_EQ(respond(P, W).z, 400.0f) << "the entry height holds at first";
    EXPECT_EQ(faceFlags(faces), 0x0009);
    a->h.actor->detach();
    a.reset();
    EXPECT_EQ(rig.camera->deflectors[0].get(), nullptr);
    EXPECT_EQ(faceFlags(faces), 0x0001);
    expectNear(respond(P, W), W, 0.0f);
}

TEST_F(DeflectorTest, CeilingsByWhereThePivotAndTheEyeStand)
{
    GadgetActor a(&eCameraDeflector::_TypeInfo, A, room);
    auto* d = a.get<eCameraDeflector>();
    const float slope = 180.0f + (std::sqrt(100.0f * 100.0f + 600.0f * 600.0f) - 470.0f) / 280.0f * -30.0f;
    const struct {
        const char* what;
        ePoint3 pivot, wanted, expected;
        bool inside;
    } rows[] = {
        {"beyond r2 + 29", ePoint3(780, 0, 0), ePoint3(1000, 0, 500), ePoint3(1000, 0, 500), false},
        {"pivot inside r2, eye outside: the rim", ePoint3(700, 0, 0), ePoint3(700, 800, 400),
         ePoint3(700, 800, 150 - kR), true},
        {"pivot in reach, outside r2: no ceiling", ePoint3(760, 0, 0), ePoint3(760, 800, 400),
         ePoint3(760, 800, 400), false},
        {"eye inside r1", ePoint3(100, 0, 0), ePoint3(100, 200, 400), ePoint3(100, 200, 180 - kR), true},
        {"eye on the slope", ePoint3(100, 0, 0), ePoint3(100, 600, 400), ePoint3(100, 600, slope - kR), true},
        {"eye below the ceiling", ePoint3(100, 0, 0), ePoint3(100, 200, 100), ePoint3(100, 200, 100), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Inside with its ease run out, so only the ceiling acts.
        d->targetIsOutside(true);
        d->targetIsInside(100.0f, 0.0f);
        expectNear(respond(row.pivot, row.wanted), row.expected, 0.001f);
        EXPECT_EQ(d->isInside(), row.inside);
    }
}

TEST_F(DeflectorTest, AnEyeBehindThePivotIsNudgedAsideByAtMostAThirdOfTheRadius)
{
    GadgetActor a(&eCameraDeflector::_TypeInfo, A, room);
    const float third = ecameraCDR::getRadius() / 3.0f;
    const ePoint3 P(300, 0, 0);
    const struct {
        const char* what;
        ePoint3 wanted;
        float side; // sign of the move along y
        bool reachesSide;
    } rows[] = {
        {"straight behind: the left", ePoint3(600, 0, 100), 1.0f, false},
        {"behind, leaning left", ePoint3(600, 50, 100), 1.0f, false},
        {"behind, leaning right", ePoint3(600, -50, 100), -1.0f, false},
        {"close to the side point", ePoint3(305, 150, 100), 0.0f, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const ePoint3 e = respond(P, row.wanted);
        EXPECT_EQ(e.z, row.wanted.z);
        if (row.reachesSide) {
            // C = P + n L with L = max(length2D(v), 150), at the eye's height.
            const ePoint3 v = row.wanted - P;
            expectNear(e, ePoint3(P.x, P.y + std::max(length2D(v), 150.0f), row.wanted.z), 0.001f);
            EXPECT_LT((e - row.wanted).length(), third);
        } else {
            EXPECT_NEAR((e - row.wanted).length(), third, 0.001f);
            EXPECT_GT((e.y - row.wanted.y) * row.side, 0.0f);
        }
    }
    // An eye on the deflector's side of the pivot is not nudged.
    expectNear(respond(P, ePoint3(100, 50, 100)), ePoint3(100, 50, 100), 0.0f);
}

TEST_F(DeflectorTest, AnEyeSixtyAboveTheCeilingComesDownOverTwentyOneUnits)
{
    // The entry height counts from the rim ceiling (150 less the radius),
    // which is the ceiling of an eye outside r2.
    GadgetActor a(&eCameraDeflector::_TypeInfo, A, room);
    const ePoint3 P(700, 0, 0), W(700, 800, 181);
    EXPECT_EQ(respond(P, W, 0.0f).z, 181.0f) << "the entry height holds at first";
    float previous = 181.0f;
    for (int k = 1; k <= 21; k++) {
        SCOPED_TRACE(k);
        const float z = respond(P, W, 1.0f).z;
        EXPECT_NEAR(z, 121.0f + 60.0f * (1.0f - ease(k / 21.0f, 0.5f, 0.5f)), 0.001f);
        EXPECT_LT(z, previous);
        previous = z;
    }
    EXPECT_EQ(previous, 121.0f);
    EXPECT_EQ(respond(P, W, 1.0f).z, 121.0f);
}

TEST_F(DeflectorTest, LeavingTheReachGivesTheFacesBackOnlyFromBelowTheCeiling)
{
    GadgetActor a(&eCameraDeflector::_TypeInfo, A, room);
    respond(ePoint3(100, 0, 0), ePoint3(100, 200, 100));
    EXPECT_EQ(faceFlags(faces), 0x0009);
    // Pivot and eye above the lower ceiling (150) less the radius: kept free.
    respond(ePoint3(900, 0, 130), ePoint3(1000, 0, 300));
    EXPECT_EQ(faceFlags(faces), 0x0009);
    respond(ePoint3(900, 0, 0), ePoint3(1000, 0, 300));
    EXPECT_EQ(faceFlags(faces), 0x0001);
}
