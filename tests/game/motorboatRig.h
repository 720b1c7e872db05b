// The motorboat cameras on a boat actor of their own under a game camera,
// and closed paths with straight sides to steer them by: on a straight side
// every plane across it is met at a known point, so offsets, distances and
// course ranges are exact.
#pragma once

#include "followRig.h"
#include "game/camera/GCamera.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace boatrig {

using namespace followrig;

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

// A closed polygon through the corners (the first again at the end), each
// side a straight Bezier segment; its stored length is the perimeter.
inline eRef<eBezierSplineNode> loop(std::initializer_list<ePoint3> corners, const char* name = "loop")
{
    std::vector<ePoint3> p(corners);
    p.push_back(p.front());
    eRef<eSpline3D> s(new eSpline3D);
    const int n = int(p.size());
    float length = 0.0f;
    for (int i = 0; i < n; ++i) {
        const ePoint3 next = p[i + 1 < n ? i + 1 : 1] - p[i];
        const ePoint3 before = p[i] - p[i > 0 ? i - 1 : n - 2];
        s->addKnot(p[i], p[i] - before / 3.0f, p[i] + next / 3.0f);
        if (i + 1 < n)
            length += (p[i + 1] - p[i]).length();
    }
    s->length = length;
    eRef<eBezierSplineNode> node(new eBezierSplineNode);
    node->setName(name);
    node->addSpline(s);
    return node;
}

// A long loop whose side x = x0 runs north (+y) from y = -5000 to 5000,
// returning on x = x0 + back. Its seam sits at (x0, -5000).
inline eRef<eBezierSplineNode> northLoop(float x0, float back = -2000.0f, const char* name = "north")
{
    return loop({{x0, -5000, 0}, {x0, 5000, 0}, {x0 + back, 5000, 0}, {x0 + back, -5000, 0}}, name);
}

// The yaw quaternion (16-bit angle) whose back axis (0, 1, 0) points along
// the yaw given in degrees, atan2(y, x).
inline int backYawUnits(float degrees)
{
    for (int u = 0; u < 65536; u += 4) {
        const ePoint3 b = eQuat(ePoint3(0, 0, 1), u, true) * ePoint3(0, 1, 0);
        float d = std::atan2(b.y, b.x) / kDeg - degrees;
        d -= 360.0f * std::round(d / 360.0f);
        if (std::fabs(d) < 0.01f)
            return u;
    }
    return 0;
}

// A boat actor carrying camera gadget G, made current under the game camera.
template <class G>
class BoatTest : public FollowCameraTest {
protected:
    std::unique_ptr<CameraActor> boat;
    G* ctrl = nullptr;

    void SetUp() override
    {
        FollowCameraTest::SetUp();
        boat = std::make_unique<CameraActor>("boat", &G::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
        ctrl = boat->get<G>();
        boat->h.send("makeCurrent");
        frame();
    }
    void TearDown() override
    {
        camera->setALBox(nullptr);
        boat.reset();
        FollowCameraTest::TearDown();
    }
    int attach(eRefCounter* node) { return boat->h.send("attachSpline", node); }
};

} // namespace boatrig
