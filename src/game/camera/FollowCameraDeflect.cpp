// The follow controller's deflector response: below each deflector's ceiling
// the wanted eye is held down (with the deflector's easing extra height), and
// an eye on the far side of the pivot from a deflector is nudged sideways so
// that the deflector does not fill the view.
#include "game/camera/FollowCameraCtrl.h"

#include "core/cameraMath.h"
#include "game/camera/CameraDeflector.h"
#include "game/camera/cameraCDR.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMinNudgeLength = 150.0f;

float horizontalDot(const ePoint3& a, const ePoint3& b)
{
    return a.x * b.x + a.y * b.y;
}

// The horizontal perpendicular of dp on v's side (ties take the left turn),
// of unit length.
ePoint3 sideOf(const ePoint3& dp, const ePoint3& v)
{
    ePoint3 right, left;
    rotateZ(right, dp, static_cast<float>(-M_PI / 2.0));
    rotateZ(left, dp, static_cast<float>(M_PI / 2.0));
    ePoint3 n = right * v > left * v ? right : left;
    n.z = 0.0f;
    const float len = length2D(n);
    return len > 0.0f ? n * (1.0f / len) : n;
}

// The ceiling above the deflector's position at the eye's horizontal distance
// squared e, with the pivot's q; false where none holds.
bool ceilingAt(const eCameraDeflector& d, float e, float q, float& c)
{
    const float rim = d.r2 * d.r2;
    if (e <= rim) {
        const float ed = std::sqrt(e);
        const float span = d.r2 - d.r1;
        if (ed < d.r1)
            c = d.h1;
        else
            c = span > 0.0f ? d.h1 + (ed - d.r1) / span * d.h12 : d.h1 + d.h12;
        return true;
    }
    if (q <= rim) {
        c = d.h1 + d.h12;
        return true;
    }
    return false;
}

} // namespace

ePoint3 eFollowCameraCtrl::responseDeflector(ePoint3 targetPt, float cdrOffset, const ePoint3& wantedEye, float dt)
{
    ePoint3 E = wantedEye;
    eGameCamera* camera = getGameCamera();
    if (!camera)
        return E;
    const ePoint3 P = targetPt + ePoint3(0.0f, 0.0f, cdrOffset);
    const ePoint3& W = wantedEye;
    const ePoint3 v = W - P;
    const float r = ecameraCDR::getRadius();
    for (int i = 0; i < camera->deflectors.count; i++) {
        Gadget* g = camera->deflectors[i];
        if (!g || !g->instanceOf(&eCameraDeflector::_TypeInfo))
            continue;
        auto* d = static_cast<eCameraDeflector*>(g);
        const ePoint3 A = d->ownerPosition();
        const ePoint3 dp = A - P;
        const float q = dp.x * dp.x + dp.y * dp.y;
        const bool below = std::min(P.z, W.z) + r < A.z + std::min(d->h1, d->h1 + d->h12);
        const float reach = r + d->r2;
        if (q > reach * reach) {
            d->targetIsOutside(below);
            continue;
        }
        if (horizontalDot(dp, v) < 0.0f) {
            const ePoint3 n = sideOf(dp, v);
            const float L = std::max(length2D(v), kMinNudgeLength);
            const ePoint3 C(P.x + n.x * L, P.y + n.y * L, P.z + v.z);
            const ePoint3 u = C - W;
            const float len = u.length();
            E = len > r / 3.0f ? W + u * ((r / 3.0f) / len) : C;
        }
        const float ex = E.x - A.x, ey = E.y - A.y;
        const float e = ex * ex + ey * ey;
        if (q <= d->r2 * d->r2)
            d->targetIsInside(dt, E.z - (d->h1 + d->h12 + A.z - r));
        else
            d->targetIsOutside(below);
        float c;
        if (ceilingAt(*d, e, q, c))
            E.z = std::min(E.z, A.z - r + c + d->getExtraHeight());
    }
    return E;
}
