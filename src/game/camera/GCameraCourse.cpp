// The motorboat course camera: the course is cut with planes across it
// round the boat; the view yaw keeps between the direction paths and clear
// of the nearest border or obstacle on each side.
#include "game/camera/GCamera.h"

#include "core/cameraMath.h"
#include "core/messages.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eMotorboatCameraCtrl4, 0x123400cf, eFollowCameraCtrl, &eMotorboatCameraCtrl4::handler)

static GadgetMembers motorboatCourseMembers(
    &eMotorboatCameraCtrl4::_TypeInfo,
    {gadgetMember<&eMotorboatCameraCtrl4::tolerance>(eMotorboatCameraCtrl4::TOLERANCE)});

// The controller's update sets _Normal and _Pos before anything is cut, and crossSections sets
// _Dist for each plane. activeDistance reads _Pos as well, so it too depends on this frame's
// update.
ePoint3 eMotorboatCameraCtrl4::Base::_Normal(0.0f, 0.0f, 0.0f);
ePoint3 eMotorboatCameraCtrl4::Base::_Pos(0.0f, 0.0f, 0.0f);
float eMotorboatCameraCtrl4::Base::_Dist = 0.0f;
bool eMotorboatCameraCtrl4::_AttachWarned = false;

namespace {

using namespace motorboatcam;
// Without a zone packet: the eye's distance behind and height above.
constexpr float kDefaultR = 600.0f;
constexpr float kDefaultH = 400.0f;
// How far the target's heading takes the look-at point.
constexpr float kLookAhead = 300.0f;
// The rays that continue an obstacle past its ends: length per unit of
// parameter beyond the end.
constexpr float kRayLength = 20000.0f;

// Heading in the ground plane, in radians from -pi to pi; height plays no part.
float yawOf(const ePoint3& v)
{
    return std::atan2(v.y, v.x);
}

} // namespace

// ---- the curves

ePoint3 eMotorboatCameraCtrl4::Base::getValue(float t)
{
    eBezierSplineNode* n = node;
    return n ? n->getValue(t) : ePoint3(0.0f, 0.0f, 0.0f);
}

// Zero where the curve lies _Dist along the course from the boat. With _Dist 600 and a curve point
// 500 ahead the result is 100: positive, so the search goes on forward.
float eMotorboatCameraCtrl4::Base::distFunc(float t)
{
    return _Dist + _Normal * (_Pos - getValue(t));
}

float eMotorboatCameraCtrl4::Base::staticDistFunc(float t, const void* base, eSpline3D*)
{
    // The cast matches the Base pointer crossSections passes, and the virtual call lets an
    // obstacle bring in its own sign and rays.
    return const_cast<Base*>(static_cast<const Base*>(base))->distFunc(t);
}

float eMotorboatCameraCtrl4::Base::cyclicSphere2DIntegrateDF(float t, const void* ctx, eSpline3D*)
{
    const auto* c = static_cast<const SphereContext*>(ctx);
    // Negative inside the sphere, which sends the search backwards along a curve that runs with
    // the course, to the crossing behind the boat. The sign function turns this round for a left
    // obstacle.
    return ((c->c - c->b->getValue(t)).length() - c->r) * c->b->cyclicSphere2DIntegrateDFSignFunc();
}

// With R 600 the planes lie at -600, 0 and 600. Each parameter is the warm start for its own plane
// in the next frame; if a search fails, the old parameter stays and its point is still read
// afresh.
void eMotorboatCameraCtrl4::Base::crossSections(float R)
{
    for (int k = 0; k < 3; ++k) {
        _Dist = float(k - 1) * R;
        cyclicSplinePlaneIntegrateGeneric(params[k], node, this, staticDistFunc, kSearchTolerance);
        points[k] = getValue(params[k]);
    }
}

float eMotorboatCameraCtrl4::Obstacle::distFunc(float t)
{
    const float d = Base::distFunc(t);
    // A left obstacle uses the part of its outline from t1 round to t0, where a rising t runs
    // against the course. The flipped sign keeps positive meaning forward for the search.
    return side == LEFT ? -d : d;
}

ePoint3 eMotorboatCameraCtrl4::Obstacle::getValue(float t, const ePoint3& n)
{
    // Both are measured forward from t0, so the seam does not matter: t0 0.9 and t1 0.3 give a
    // span of 0.4, and t 0.1 gives u 0.2. That is on the outline for RIGHT, and on a ray for LEFT.
    const float span = cyclicWrap(t1 - t0);
    const float u = cyclicWrap(t - t0);
    if (side == RIGHT ? u <= span : u >= span)
        return Base::getValue(cyclicWrap(t0 + u));
    ePoint3 h;
    rotateZ(h, n, kPi / 2.0f);
    h = h * 0.5f;
    // How far the parameter has run past B and past A; the nearer end supplies the ray. 0.05
    // beyond B lands 1000 units along the course from it.
    const float d1 = side == RIGHT ? u - span : span - u;
    const float d0 = side == RIGHT ? 1.0f - u : u;
    if (d1 < d0)
        return B + (n - (side == LEFT ? h : -h)) * (kRayLength * d1);
    // Both rays of one side lean the same way across the course, by half their length along it:
    // towards h for RIGHT, away from it for LEFT.
    return A - (n - (side == LEFT ? -h : h)) * (kRayLength * d0);
}

// Projects samples of the outline onto the course and keeps the two extremes: tMin with t0 and A,
// tMax with t1 and B. Without a course the searches change nothing and the range shrinks to s0.
void eMotorboatCameraCtrl4::Obstacle::compile(eBezierSplineNode* dir, float& s0)
{
    eBezierSplineNode* outline = node;
    eSpline3D* s = outline ? outline->getPath() : nullptr;
    const int knots = s ? s->knots.count : 0;
    centroid = ePoint3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < knots; ++i)
        centroid = centroid + s->knots[i].position;
    if (knots > 0)
        centroid = centroid / float(knots);

    // Starting from the previous obstacle's centroid, the search finds a nearby zero, so the order
    // of attachment matters.
    cyclicSplinePlaneIntegrate(s0, dir, centroid, kSearchTolerance);
    centroidParam = tMin = tMax = s0;
    t0 = t1 = 0.0f;
    A = B = centroid;
    float at = s0;
    // Four knots give 180 steps; the added five keep N above zero for an empty outline.
    const int N = (knots + 5) * 20;
    for (int i = 0; i <= N; ++i) {
        const float u = float(i) / float(N);
        // The base version on purpose: the override would add rays that depend on the t0, t1 and
        // side being worked out here.
        const ePoint3 Q = Base::getValue(u);
        cyclicSplinePlaneIntegrate(at, dir, Q, kSearchTolerance);
        if (at < tMin) {
            tMin = at;
            t0 = u;
            A = Q;
        }
        if (at > tMax) {
            tMax = at;
            t1 = u;
            B = Q;
        }
    }
    side = INACTIVE;
}

// ---- the controller

void eMotorboatCameraCtrl4::restart()
{
    eFollowCameraCtrl::restart();
    // The attach count goes back to zero, so the course must be attached again from the first
    // border; until then update runs the plain follow camera.
    obstacleCount = 0;
    attachCount = 0;
    for (int i = 0; i < kMaxObstacles; ++i)
        obstacles[i] = Obstacle();
    active[0] = active[1] = ActiveList();
    dir = nullptr;
    for (int s = 0; s < 2; ++s) {
        path[s] = Path();
        dirSplines[s] = Path();
        boundary[s] = Boundary();
    }
    courseParam = 0.0f;
    viewYaw = 0.0f;
    if (owner) {
        owner->setWorld(owner->getLocalSRP());
        // The local -y axis is forward, so the view starts along the owner's heading.
        viewYaw = yawOf(owner->getWorldSRP().rotation * ePoint3(0.0f, -1.0f, 0.0f));
    }
}

ePoint3 eMotorboatCameraCtrl4::getLookAtPt()
{
    return eCameraTarget::getLookAtPt() + getTargetRot() * ePoint3(0.0f, -kLookAhead, 0.0f);
}

void eMotorboatCameraCtrl4::attachSpline(eBezierSplineNode* node)
{
    switch (attachCount) {
    case 0:
    case 1:
        // Each border fills its own colour byte: 0xFF00 for the first, 0xFF0000 for the second.
        markCoursePath(node, 0xFFu << (8 * (attachCount + 1)));
        path[attachCount] = Path();
        path[attachCount].node = node;
        break;
    case 2:
        markCoursePath(node, 0xFFFFu);
        dir = node;
        break;
    case 3:
    case 4:
        markCoursePath(node, 0xFFFFu);
        dirSplines[attachCount - 3] = Path();
        dirSplines[attachCount - 3].node = node;
        break;
    default:
        if (obstacleCount >= kMaxObstacles)
            error("Too many obstacles (max %i).", kMaxObstacles);
        markCoursePath(node, 0xFFu);
        obstacles[obstacleCount] = Obstacle();
        obstacles[obstacleCount++].node = node;
        break;
    }
    ++attachCount;
}

// To be called once the course line and the obstacles are attached, since an obstacle has no
// course range before this. Calling it again drops the active ones until the boat next crosses an
// end of their range.
void eMotorboatCameraCtrl4::compile()
{
    float s0 = 0.0f;
    for (int i = 0; i < obstacleCount; ++i)
        obstacles[i].compile(dir, s0);
    // Every obstacle is inactive again: no list may keep one.
    active[0] = active[1] = ActiveList();
}

// Valid only while the side is LEFT or RIGHT, as the side indexes the points; INACTIVE would read
// outside them. The obstacle must also have been cut already.
float eMotorboatCameraCtrl4::activeDistance(int index) const
{
    const Obstacle& o = obstacles[index];
    return (o.points[1 - o.side] - Base::_Pos).length();
}

// Keeps the farthest first and the nearest last: 600 put into 900, 400 gives 900, 600, 400. The
// array cannot overflow as long as an obstacle is listed only once.
void eMotorboatCameraCtrl4::insertActive(int side, int index)
{
    ActiveList& list = active[side];
    const float d = activeDistance(index);
    int j = list.count;
    while (j > 0 && activeDistance(list.index[j - 1]) <= d) {
        list.index[j] = list.index[j - 1];
        --j;
    }
    list.index[j] = index;
    ++list.count;
}

// Closes the gap without changing the order; an index that is not listed leaves the list as it
// was.
void eMotorboatCameraCtrl4::removeActive(int side, int index)
{
    ActiveList& list = active[side];
    int j = 0;
    for (int i = 0; i < list.count; ++i)
        if (list.index[i] != index)
            list.index[j++] = list.index[i];
    list.count = j;
}

void eMotorboatCameraCtrl4::updateObstacles(float prev, float now, float R)
{
    const ePoint3& boat = Base::_Pos;
    for (int i = 0; i < obstacleCount; ++i) {
        Obstacle& o = obstacles[i];
        const bool active = o.side == LEFT || o.side == RIGHT;
        // The range includes tMin and excludes tMax. For 0.30 to 0.40, moving from 0.29 to 0.31
        // enters at the near end, and from 0.41 to 0.39 at the far one.
        if ((prev < o.tMin && o.tMin <= now) || (now < o.tMax && o.tMax <= prev)) {
            // Entered again without having left (a seam jump skipped the
            // leaving): it is listed once only.
            if (active)
                removeActive(o.side, i);
            const ePoint3 ba = boat - o.A;
            const ePoint3 ab = o.A - o.B;
            // The cross product tells on which side of the line A to B the boat is. With A at the
            // origin, B at (100, 0) and the boat at (0, 50) it is 5000, so the obstacle bounds the
            // right.
            o.side = ba.x * ab.y - ba.y * ab.x > 0.0f ? RIGHT : LEFT;
            const float t = prev < o.tMin ? o.t0 : o.t1;
            // The searches start from the end just crossed, not from parameters left by an earlier
            // pass.
            o.params[0] = o.params[1] = o.params[2] = t;
            // The side must be set before the cut, which depends on it, and the cut made before
            // the insertion, which compares the points.
            o.crossSections(R);
            insertActive(o.side, i);
        } else if ((now < o.tMin && o.tMin <= prev) || (prev < o.tMax && o.tMax <= now)) {
            if (active)
                removeActive(o.side, i);
            o.side = INACTIVE;
        } else if (active) {
            o.crossSections(R);
        }
    }
}

void eMotorboatCameraCtrl4::takeBoundary(int side)
{
    const ActiveList& list = active[side];
    // The last entry is the one insertion ranked nearest; with none active the border itself
    // serves.
    Base* src = list.count > 0 ? static_cast<Base*>(&obstacles[list.index[list.count - 1]]) : &path[side];
    Boundary& b = boundary[side];
    for (int k = 0; k < 3; ++k) {
        b.params[k] = src->params[k];
        b.points[k] = src->points[k];
    }
    // Compared before the node is overwritten: the same curve keeps its warm start for the sphere
    // search, a new one starts from its cut behind the boat.
    if (b.node.get() != src->node.get())
        b.sphereParam = src->params[0];
    b.node = src->node;
    b.source = src;
}

void eMotorboatCameraCtrl4::update(float dt)
{
    // 1.
    if (owner)
        owner->setWorld(owner->getLocalSRP());
    const ePoint3 T = getTargetPos();
    // 2.
    if (attachCount < 5) {
        if (!_AttachWarned) {
            _AttachWarned = true;
            warn("use attachSpline to attach something: 0 - path[L], 1 - path[R], 2 - dir, 3 - dirSplines[L], 4 - "
                 "dirSplines[R], 5... - obstacles.");
        }
        // Runs only here; with the course complete, the eye is placed below without the base's
        // update.
        eFollowCameraCtrl::update(dt);
        return;
    }
    const ePoint3 boat = owner ? owner->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
    // 3.
    const float prev = courseParam;
    cyclicSplinePlaneIntegrate(courseParam, dir, boat, kSearchTolerance);
    const float now = courseParam;
    const float delta = now - prev;
    // A step such as 0.98 to 0.02 is a seam jump, not a move backwards. On a forward move the yaw
    // is taken again from where the eye really stands, so the turn starts from the actual line of
    // sight.
    if (std::fabs(delta) < 0.5f && now > prev)
        viewYaw = yawOf(T - _eye);
    // 4.
    eBezierSplineNode* course = dir;
    ePoint3 n = course ? course->derivative(now) : ePoint3(0.0f, 0.0f, 0.0f);
    n.lengthUnify();
    courseNormal = n;
    Base::_Normal = n;
    Base::_Pos = boat;
    const float R = _packet ? _packet->R : kDefaultR;
    const float H = _packet ? _packet->H : kDefaultH;
    // 5. A jump across the seam leaves every activation as it is.
    if (std::fabs(delta) < 0.5f)
        updateObstacles(prev, now, R);
    // 6.
    for (int s = 0; s < 2; ++s) {
        path[s].crossSections(R);
        dirSplines[s].crossSections(R);
    }
    // 7.
    takeBoundary(LEFT);
    takeBoundary(RIGHT);
    // 8. Heading against the course, the course's direction is the reference.
    const ePoint3 v = owner ? owner->getWorldSRP().rotation * ePoint3(0.0f, -1.0f, 0.0f) : ePoint3(0.0f, -1.0f, 0.0f);
    // The dot product is negative when the boat points against the course.
    float a = v * n < 0.0f ? yawOf(n) : yawOf(v);
    // 9.
    float lo = yawOf(dirSplines[LEFT].points[1] - dirSplines[LEFT].points[0]) - tolerance * kDeg;
    // Each direction runs from the cut behind the boat to the one level with it, widened outwards
    // by the tolerance.
    float hi = yawOf(dirSplines[RIGHT].points[1] - dirSplines[RIGHT].points[0]) + tolerance * kDeg;
    if (lo < -kPi)
        lo += 2.0f * kPi;
    // Keeps lo below hi, as std::clamp requires: 170 and -170 degrees become 170 and 190.
    if (hi < lo)
        hi += 2.0f * kPi;
    const float mid = (lo + hi) / 2.0f;
    // Brings the heading onto the same turn as the limits: with a middle of 180 degrees, -175
    // becomes 185 and lies between 170 and 190.
    if (a < mid - kPi)
        a += 2.0f * kPi;
    else if (a > mid + kPi)
        a -= 2.0f * kPi;
    a = std::clamp(a, lo, hi);
    // 10.
    float d = a - viewYaw;
    // Takes the shorter way round: from -175 to 185 degrees is no turn at all.
    if (std::fabs(d) > kPi)
        d += d > 0.0f ? -2.0f * kPi : 2.0f * kPi;
    // Limits this turn only; the boundary corrections below may set the yaw outright.
    const float limit = kDeg * dt;
    float y = viewYaw + std::clamp(d, -limit, limit);
    // 11.
    for (int s = 0; s < 2; ++s) {
        Boundary& b = boundary[s];
        eBezierSplineNode* node = b.node;
        // With R 600 the curve must come within 570, so its level point is well inside the sphere
        // and the curve has to cross the surface on its way out.
        b.flagged = node && b.source && (boat - b.points[1]).length() < 0.95f * R;
        if (b.flagged) {
            const SphereContext ctx{b.source, boat, R};
            cyclicSplinePlaneIntegrateGeneric(b.sphereParam, node, &ctx, Base::cyclicSphere2DIntegrateDF,
                                              kSearchTolerance);
        } else {
            // Out of reach, the cut behind the boat is kept ready as the next start.
            b.sphereParam = b.params[0];
        }
    }
    if (boundary[LEFT].flagged) {
        // The yaw at which the eye would stand in line with the boundary point. With that point
        // 592 behind and 100 to the left it is about -9.6 degrees; a smaller yaw would carry the
        // eye past it, so -15 is raised to that.
        const float q = yawOf(boat - boundary[LEFT].node->getValue(boundary[LEFT].sphereParam));
        if (normalizeAngle(y - q) < 0.0f)
            y = q;
    }
    if (boundary[RIGHT].flagged) {
        const float q = yawOf(boat - boundary[RIGHT].node->getValue(boundary[RIGHT].sphereParam));
        // Mirrors the left test. Coming last, it wins where the two sides leave no room between
        // them.
        if (normalizeAngle(y - q) > 0.0f)
            y = q;
    }
    // 12.
    setEye(ePoint3(T.x - R * std::cos(y), T.y - R * std::sin(y), T.z + H));
    // The next frame turns on from this yaw unless the boat has moved forward along the course.
    viewYaw = y;
}

int eMotorboatCameraCtrl4::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<eMotorboatCameraCtrl4*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("attachSpline", &eBezierSplineNode::_TypeInfo);
            e->enumMsg("compile", nullptr);
            e->enumAutoFProp3("tolerance", TOLERANCE, 30.0f);
        }
    } else if (ctrl && msg->name == "attachSpline") {
        ctrl->attachSpline(coursePathParam(ctrl, msg));
        return 1;
    } else if (ctrl && msg->name == "compile") {
        ctrl->compile();
        return 1;
    }
    // An "enum" message comes through here as well, so the base can add its own entries.
    return eFollowCameraCtrl::handler(self, msg);
}
