// The game camera's pad steering and its steering-impossible icon: the
// dead zone and the four-sample filter in the normal and the subjective
// view, who may light the icon, its fade (full at 15, held to 30, dark 30
// after the last demand), and the icon node it hangs in the overlay.
#include "cameraRig.h"
#include "core/discFolder.h"
#include "platform/pad_gcn.h"
#include "render/Bitmap.h"
#include "render/Environment.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "ui/UI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A follow controller whose answers to the steering questions are set.
class SteerFollow : public camrig::StubFollow {
public:
    bool steerX = true, steerY = true, icon = true, subjective = false;
    bool canSteerX() override { return steerX; }
    bool canSteerY() override { return steerY; }
    bool canShowIcon() override { return icon; }
    bool isInSubjectiveView() override { return subjective; }
};

// Raw pad values: the main stick counts 56 to full deflection, the C-stick
// 44 (its y is read inverted).
struct Sticks {
    signed char lx = 0, ly = 0, cx = 0, cy = 0;
};

// A game camera on a disc of the test's own, in a scene with the overlay,
// its icon built; the pad is port 0.
class SteeringTest : public ::testing::Test {
protected:
    DiscFolder disc{"steering"};
    eRef<eScene> scene{new eScene};
    eRef<eOrtho2D> overlay{new eOrtho2D};
    eRef<eGameCamera> camera;
    eRef<SteerFollow> follow{new SteerFollow};

    void SetUp() override
    {
        ensureEngine();
        theFactory.purge();
        std::filesystem::create_directories(disc.root / "output" / *eFS::getBuildPath() / "tex/misc");
        camrig::writeShakeArchive();
        eRef<eBitmap> picture(new eBitmap(32, 32, eBitmap::RGBA8));
        ASSERT_TRUE(eArchive::save(*compiledTextureName("misc/camera.tga"), picture, eArchive::kCurrentVersion,
                                   false));
        scene->setAsCurrent();
        overlay->setName("OrthoNode");
        scene->attachChild(overlay, -1);
        camera = new eGameCamera(eString("camera"));
        camera->begin();
        eInputManager::_activePad = 0;
        eInputManager::Pad[0] = PADStatus{};
    }
    void TearDown() override
    {
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::_activePad = -1;
        camera->end();
        theFactory.purge();
    }

    // The newest view: the follow controller, or a level camera.
    void followView()
    {
        camera->setFollowCtrl(follow, true);
        camera->checkFollowCtrlChange();
    }
    void levelView() { camera->cutTo(camrig::levelCamera("level", ePoint3(0, 0, 0)), PATH_SEARCH_NONE); }

    void pad(const Sticks& s)
    {
        PADStatus& p = eInputManager::Pad[0];
        p.stickX = s.lx;
        p.stickY = s.ly;
        p.substickX = s.cx;
        p.substickY = s.cy;
    }
    // One frame of dt with the sticks held; the icon's alpha after it.
    float frame(const Sticks& s, float dt = 1.0f)
    {
        pad(s);
        camera->updateSteering(dt);
        return camera->steeringImpossibleIcon->alpha;
    }
};

const Sticks kRelease{};
const Sticks kCRight{0, 0, 44, 0};
const Sticks kCUp{0, 0, 0, -44};

} // namespace

TEST_F(SteeringTest, TheFilterWeighsTheLastFourSamplesAfterTheDeadZone)
{
    const struct {
        const char* what;
        bool subjective;
        Sticks sticks;
        float sample[3]; // X, Y, third
    } rows[] = {
        {"C-stick right", false, {0, 0, 44, 0}, {-1.0f, 0.0f, 0.0f}},
        {"C-stick half way along y", false, {0, 0, 0, -22}, {0.0f, -0.16666667f, 0.0f}},
        {"C-stick inside the dead zone", false, {0, 0, 17, -17}, {0.0f, 0.0f, 0.0f}},
        {"main stick in the normal view", false, {56, 56, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {"subjective: main stick yaws and pitches, the C-stick zooms", true, {56, 28, 44, -44},
         {1.0f, 0.5f, -1.0f}},
    };
    // Held four frames, then let go: the filter's share of the sample.
    const float held[] = {0.4f, 0.7f, 0.9f, 1.0f};
    const float released[] = {0.6f, 0.3f, 0.1f, 0.0f};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        camera->restart(nullptr);
        follow->subjective = row.subjective;
        followView();
        for (float share : held) {
            frame(row.sticks);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(camera->steering[k], share * row.sample[k], 1e-6f) << "value " << k << " share " << share;
        }
        for (float share : released) {
            frame(kRelease);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(camera->steering[k], share * row.sample[k], 1e-6f) << "value " << k << " share " << share;
        }
    }
}

TEST_F(SteeringTest, OnlyARequestTheCameraCannotFollowLightsTheIcon)
{
    const struct {
        const char* what;
        bool level; // a level camera is the newest view
        bool steerX, steerY, icon;
        Sticks sticks;
        bool lit;
    } rows[] = {
        {"any steering of a level camera", true, true, true, true, kCUp, true},
        {"a level camera, the stick in the dead zone", true, true, true, true, {0, 0, 17, 0}, false},
        {"a level camera, the main stick", true, true, true, true, {56, 56, 0, 0}, false},
        {"yaw on a controller that cannot yaw", false, false, true, true, kCRight, true},
        {"pitch on a controller that can pitch", false, false, true, true, kCUp, false},
        {"pitch on a controller that cannot pitch", false, true, false, true, kCUp, true},
        {"a controller that steers both ways", false, true, true, true, {0, 0, 44, 44}, false},
        {"a controller that may show no icon", false, false, false, false, {0, 0, 44, 44}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        camera->preRestart();
        camera->restart(nullptr);
        follow->steerX = row.steerX;
        follow->steerY = row.steerY;
        follow->icon = row.icon;
        if (row.level)
            levelView();
        else
            followView();
        float alpha = 0.0f;
        for (int i = 0; i < 20; ++i)
            alpha = frame(row.sticks);
        EXPECT_EQ(alpha, row.lit ? 1.0f : 0.0f);
        EXPECT_EQ(camera->iconTarget != 0.0f, row.lit);
    }
}

TEST_F(SteeringTest, TheIconIsFullAtFifteenHeldToThirtyAndDarkThirtyAfterTheLastDemand)
{
    levelView();
    // One flick of the C-stick: the filter demands for four frames; the
    // fade clock climbs to 30, then runs back to 0.
    std::vector<float> alpha;
    alpha.push_back(frame(kCRight));
    for (int f = 2; f <= 62; ++f)
        alpha.push_back(frame(kRelease));
    const auto at = [&alpha](int f) { return alpha[size_t(f - 1)]; };
    EXPECT_NEAR(at(1), 0.104528464f, 1e-6f);
    EXPECT_LT(at(14), 1.0f);
    EXPECT_EQ(at(15), 1.0f);
    EXPECT_EQ(at(30), 1.0f) << "the clock reaches the goal";
    EXPECT_EQ(at(45), 1.0f) << "15 left on the way back";
    EXPECT_NEAR(at(46), 0.9945219f, 1e-6f);
    EXPECT_NEAR(at(59), 0.104528464f, 1e-6f);
    EXPECT_EQ(at(60), 0.0f);
    EXPECT_EQ(at(62), 0.0f);
    EXPECT_EQ(camera->iconTime, 0.0f);

    // Held: every demand sets the goal back to 30, so the icon stays lit
    // and goes dark 30 units after the last filtered demand.
    camera->preRestart();
    camera->restart(nullptr);
    levelView();
    for (int f = 1; f <= 80; ++f)
        frame(kCRight, 0.5f);
    // Let go at 40 units: the filter still demands for three more frames.
    const float lastDemand[] = {1.0f, 1.0f, 1.0f};
    for (float expected : lastDemand)
        EXPECT_EQ(frame(kRelease, 0.5f), expected);
    for (int f = 1; f < 60; ++f)
        EXPECT_GT(frame(kRelease, 0.5f), 0.0f) << "half-frame " << f << " after the last demand";
    EXPECT_EQ(frame(kRelease, 0.5f), 0.0f) << "30 units after the last demand";
}

TEST_F(SteeringTest, TheIconHangsInTheOverlayInvisibleWhiteBlendedAndMoved)
{
    eNode* icon = camera->steeringImpossibleIcon;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(overlay->getChild(eString("$CameraSteeringImpossibleIcon")), icon);
    ASSERT_TRUE(icon->instanceOf(&eEnvironment::_TypeInfo));
    EXPECT_EQ(icon->alpha, 0.0f);
    EXPECT_EQ(icon->flags & NODE_UPDATABLE, 0u);
    auto* env = static_cast<eEnvironment*>(icon);
    ASSERT_EQ(env->getNumChildren(), 1);
    auto* plane = dynamic_cast<eTriMesh*>(static_cast<eNode*>(env->getIthChild(0)));
    ASSERT_NE(plane, nullptr);
    EXPECT_STREQ(*plane->getName(), "Plane");
    EXPECT_EQ(plane->getALBox(), nullptr);
    ASSERT_NE(plane->material, nullptr);
    EXPECT_EQ(plane->material->flags & 7u, unsigned(eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1)));
    eGeoSet* set = plane->getGeoSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->colors, nullptr);
    ePoint3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (int v = 0; v < set->positions[0]->count; ++v) {
        const ePoint3& p = set->positions[0]->data[v];
        lo = ePoint3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = ePoint3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        const eRGBAColor& c = set->colors->data[v];
        EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) << "vertex " << v;
    }
    EXPECT_EQ((lo.x + hi.x) * 0.5f, 304.0f);
    EXPECT_EQ((lo.y + hi.y) * 0.5f, 50.0f);
    EXPECT_EQ(hi.x - lo.x, hi.y - lo.y) << "square";

    // Built once; the end takes it out.
    camera->createSteeringImpossibleIcon();
    EXPECT_EQ(camera->steeringImpossibleIcon.operator eNode*(), icon);
    EXPECT_EQ(overlay->getNumChildren(), 1);
    camera->end();
    EXPECT_EQ(overlay->getNumChildren(), 0);
    camera->begin();
}

TEST(SteeringIconDeath, ASceneWithoutTheOverlayIsFatal)
{
    EXPECT_EXIT(
        {
            ensureEngine();
            DiscFolder disc("steeringdeath");
            std::filesystem::create_directories(disc.root / "output" / *eFS::getBuildPath());
            camrig::writeShakeArchive();
            eRef<eScene> scene(new eScene);
            scene->setAsCurrent();
            scene->attachChild(new eGroup, -1);
            eRef<eGameCamera> camera(new eGameCamera(eString("camera")));
            camera->begin();
        },
        testing::ExitedWithCode(1), "no ortho 2D");
}
