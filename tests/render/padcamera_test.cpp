// The free-fly pad camera: the stick dead zone, motion along the observer's
// own vectors, the speed buttons and the turn, over scripted frames; and
// the same frame read from the active pad.
#include "render/XXXPadCamera.h"

#include "platform/pad_gcn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Pad = eXXXPadCamera::PadState;

TEST(PadCamera, DeadZone)
{
    struct Case {
        float in, out;
    } cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {-0.2f, 0.0f}, {0.21f, 0.21f - 0.2f},
                 {-0.5f, -0.5f + 0.2f}, {1.0f, 1.0f - 0.2f}, {-1.0f, -1.0f + 0.2f}};
    for (const Case& c : cases)
        EXPECT_EQ(eXXXPadCamera::deadZone(c.in), c.out) << c.in;
}

// Scripted frames from the observer at the origin facing +y (right +x, up
// +z), the speed starting at 5.
TEST(PadCamera, MotionOverFrames)
{
    struct Case {
        const char* what;
        std::vector<Pad> frames;
        ePoint3 position;
        float speed, pitch, yaw;
    } cases[] = {
        {"stick at the dead zone's edge", {{0.2f, -0.2f, 0.2f, 0.2f}}, {0, 0, 0}, 5.0f, 0, 0},
        {"full right", {{1.0f, 0, 0, 0}}, {4.0f, 0, 0}, 5.0f, 0, 0},
        {"full forward, three frames", {{0, 1.0f, 0, 0}, {0, 1.0f, 0, 0}, {0, 1.0f, 0, 0}}, {0, 12.0f, 0}, 5.0f, 0, 0},
        {"half back and left", {{-0.6f, -0.6f, 0, 0}}, {-2.0f, -2.0f, 0}, 5.0f, 0, 0},
        {"Z: up, then 10 % faster", {{0, 0, 0, 0, false, false, true, true}, {0, 0, 0, 0, false, false, true, true}},
         {0, 0, 10.5f}, 6.05f, 0, 0},
        {"L: down", {{0, 0, 0, 0, false, true, false, false}}, {0, 0, -5.0f}, 5.0f, 0, 0},
        {"C-stick right turns the yaw", {{0, 0, 1.0f, 0}, {0, 0, 1.0f, 0}}, {0, 0, 0}, 5.0f, 0, 7.2f},
        // The input manager has already inverted the C-stick's y.
        {"C-stick y up pitches down", {{0, 0, 0, 1.0f}}, {0, 0, 0}, 5.0f, -3.6f, 0},
    };
    for (const Case& c : cases) {
        eRef<eObserver> o(new eObserver("o", ePoint3(0, 0, 0), 0, 0));
        eRef<eXXXPadCamera> cam(new eXXXPadCamera);
        for (const Pad& p : c.frames)
            cam->step(o, p);
        EXPECT_NEAR(o->local.position.x, c.position.x, 1e-5f) << c.what;
        EXPECT_NEAR(o->local.position.y, c.position.y, 1e-5f) << c.what;
        EXPECT_NEAR(o->local.position.z, c.position.z, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(cam->speed, c.speed) << c.what;
        EXPECT_FLOAT_EQ(o->pitch, c.pitch) << c.what;
        EXPECT_FLOAT_EQ(o->yaw, c.yaw) << c.what;
    }
}

TEST(PadCamera, HoldingRTenFramesSlowsTo0_9PowerTen)
{
    eRef<eObserver> o(new eObserver("o", ePoint3(0, 0, 0), 0, 0));
    eRef<eXXXPadCamera> cam(new eXXXPadCamera);
    Pad r;
    r.button4 = true;
    float want = 5.0f;
    for (int i = 0; i < 10; ++i) {
        cam->step(o, r);
        want = want - 0.1f * want;
    }
    EXPECT_EQ(cam->speed, want);
    EXPECT_NEAR(cam->speed, 1.7434f, 1e-4f);
}

// Motion follows the observer's turned vectors: after a yaw of 90 degrees
// "right" is -y.
TEST(PadCamera, MovesAlongTheObserversOwnVectors)
{
    eRef<eObserver> o(new eObserver("o", ePoint3(0, 0, 0), 0, 90));
    eRef<eXXXPadCamera> cam(new eXXXPadCamera);
    cam->step(o, {1.0f, 0, 0, 0});
    EXPECT_NEAR(o->local.position.x, 4.0f * o->right.x, 1e-5f);
    EXPECT_NEAR(o->local.position.y, 4.0f * o->right.y, 1e-5f);
    EXPECT_NEAR(std::fabs(o->right.y), 1.0f, 1e-4f);
}

// eval reads the active pad: raw main stick 56 is full deflection, the
// C-stick's y comes inverted, Z is buttons 6 and 7 at once.
TEST(PadCamera, EvalReadsTheActivePad)
{
    eInputManager::create();
    eInputManager::_activePad = 0;
    eInputManager::Pad[0] = PADStatus{};
    eInputManager::Pad[0].stickX = 56;
    eInputManager::Pad[0].substickY = -44;
    eInputManager::Pad[0].button = 0x0010; // Z
    eRef<eObserver> o(new eObserver("o", ePoint3(0, 0, 0), 0, 0));
    eRef<eXXXPadCamera> cam(new eXXXPadCamera);
    o->attachCtrl(cam);
    o->evalFrame(1.0f, 0.0f);
    eInputManager::_activePad = -1;
    eInputManager::Pad[0] = PADStatus{};
    EXPECT_NEAR(o->local.position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(o->local.position.z, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(cam->speed, 5.5f);
    EXPECT_FLOAT_EQ(o->pitch, -3.6f);
}
