// The motorboat ride's follow camera: trackers along the course paths steer
// the view yaw, the follow controller does the rest.
#include "game/camera/GCamera.h"

#include "core/cameraMath.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "render/Environment.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eMotorboatCameraCtrl, 0x123400cc, eFollowCameraCtrl, &eMotorboatCameraCtrl::handler)

static GadgetMembers motorboatCameraMembers(&eMotorboatCameraCtrl::_TypeInfo,
                                            {gadgetMember<&eMotorboatCameraCtrl::range>(eMotorboatCameraCtrl::RANGE)});

// One flag serves all motorboat controllers, so the message about missing trackers appears once
// per program run, however often update gets there.
bool eMotorboatCameraCtrl::_NoTrackersReported = false;

namespace {

using namespace motorboatcam;
constexpr float kTwoDegrees = 0.0349066f;
// The eye is searched on a path from at least this far behind the boat, so
// its point never falls level with or ahead of the boat's.
constexpr float kBehind = 150.0f;

} // namespace

// The same point goes in as local and as world position. The world SRP is read, changed and
// written back, so its other parts stay as they were.
void setObserverPosition(eObserver* obs, const ePoint3& p)
{
    obs->local.position = p;
    eSRP w = obs->getWorldSRP();
    w.position = p;
    obs->setWorld(w);
}

eBezierSplineNode* coursePathParam(Gadget* gadget, eMsg* msg)
{
    eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    if (!p || !p->instanceOf(&eBezierSplineNode::_TypeInfo))
        gadget->error("attachSpline: the parameter must be an eBezierSplineNode (%s).",
                      p ? p->getType()->getName() : "none");
    return static_cast<eBezierSplineNode*>(p);
}

void markCoursePath(eNode* node, unsigned colour)
{
    node->colour = colour;
    // The course is looked up far from where it is drawn: its bound must
    // never cull it.
    for (eNode* n = node; n; n = n->getParent()) {
        // The walk ends below the environment or scene, which keep their own bounds; the path node
        // and each group between get the huge one.
        if (n->instanceOf(&eEnvironment::_TypeInfo) || n->instanceOf(&eScene::_TypeInfo))
            break;
        n->setSphBoundStatic(true);
        n->setSphBound(eSphere{ePoint3(0.0f, 0.0f, 0.0f), 1000000.0f});
    }
}

// Finds where the boat and the eye lie along the path. Afterwards offset runs from the boat's path
// point to the eye's, and distance is how far the boat is from its path point. Each slot has its
// own pair of parameters: slot 0 for the steering before the follow update, slot 1 for the scoring
// after it. Without a path, boat or observer, offset and distance keep their old values.
void eMotorboatCameraCtrl::DoubleTracker::eval(eTransform* boat, eObserver* obs, float, int slot)
{
    eBezierSplineNode* node = path;
    if (!node || !node->getPath() || !boat || !obs)
        return;
    const ePoint3 boatPos = boat->getWorldSRP().position;
    cyclicSplinePlaneIntegrate(boatParam[slot], node, boatPos, kSearchTolerance);
    const ePoint3 A = node->getValue(boatParam[slot]);
    ePoint3 n = node->derivative(boatParam[slot]);
    n.lengthUnify();

    const ePoint3 E = obs->getWorldSRP().position;
    const float s = n * (E - A);
    // With n a unit vector, s is how far the eye lies ahead of A along the path. At s = -40 the
    // eye moves back by 150 - 40 = 110, which puts it exactly 150 behind.
    if (s > -kBehind)
        setObserverPosition(obs, E - n * (kBehind + s));
    cyclicSplinePlaneIntegrate(eyeParam[slot], node, obs->getWorldSRP().position, kSearchTolerance);
    const ePoint3 B = node->getValue(eyeParam[slot]);
    // The shifted position served the search alone, so the observer gets its eye back.
    setObserverPosition(obs, E);
    offset = B - A;
    distance = (A - boatPos).length();
}

// The yaw comes from x and y alone; a slope in the direction doesn't change the target angle.
void eMotorboatCameraCtrl::setDirection(const ePoint3& d)
{
    direction = d;
    _targetAngle = std::atan2(d.y, d.x);
}

void eMotorboatCameraCtrl::setDirection(eNode* n)
{
    eTransform* t = n ? n->getParentTransform() : nullptr;
    const eQuat q = t ? t->getWorldSRP().rotation : eQuat::identityQuat;
    setDirection(q * BACK_VEC);
}

// The current angle starts on the target, so the view doesn't swing round from the yaw of the
// previous run. The weights start on tracker 0 alone and hold until update first scores the
// trackers. Attached trackers stay.
void eMotorboatCameraCtrl::restart()
{
    eFollowCameraCtrl::restart();
    initialised = false;
    setDirection(owner ? owner->getWorldSRP().rotation * BACK_VEC : BACK_VEC);
    _currentAngle = _targetAngle;
    _weights[0] = 1.0f;
    _weights[1] = _weights[2] = 0.0f;
    frameCount = 0;
}

void eMotorboatCameraCtrl::attachSpline(eBezierSplineNode* node)
{
    if (trackerCount >= kMaxTrackers)
        error("Too many trackers.");
    // Colours follow the order of attachment: 0xFF for the first path, 0xFF00 for the second,
    // 0xFF0000 for the third.
    markCoursePath(node, 0xFFu << (8 * trackerCount));
    DoubleTracker& t = trackers[trackerCount++];
    t = DoubleTracker();
    t.path = node;
}

// Works in two passes around the follow update. The first turns the yaw with the weights of the
// previous update and writes it to the zone packet; the second scores the trackers for the next
// update. The first update after a restart skips the first pass.
void eMotorboatCameraCtrl::update(float dt)
{
    if (owner)
        owner->setWorld(owner->getLocalSRP());
    eApplication* app = eApplication::_Current;
    eObserver* obs = app ? app->getObserver() : nullptr;

    if (initialised) {
        if (trackerCount == 0) {
            if (!_NoTrackersReported) {
                _NoTrackersReported = true;
                info("no trackers.");
            }
        } else {
            if (obs)
                setObserverPosition(obs, _eye);
            // Offsets are made unit length before they are summed, so a tracker's pull depends on
            // its weight and not on how far apart its two path points are.
            ePoint3 sum(0.0f, 0.0f, 0.0f);
            for (int i = 0; i < trackerCount; ++i) {
                trackers[i].eval(owner, obs, dt, 0);
                ePoint3 u = trackers[i].offset;
                u.lengthUnify();
                sum = sum + u * _weights[i];
            }
            setDirection(sum);
            // The yaw turns by at most two degrees per unit of dt: with dt = 1 and a target 10
            // degrees away, this update covers 2 of them.
            const float limit = kTwoDegrees * dt;
            const float step = std::clamp(normalizeAngle(_targetAngle - _currentAngle), -limit, limit);
            _currentAngle = normalizeAngle(_currentAngle + step);
            if (_packet) {
                _packet->type = eCameraZonePacket::ZONE_DIRECTION;
                _packet->point = ePoint3(std::cos(_currentAngle), std::sin(_currentAngle), 0.0f);
            }
        }
    }

    eFollowCameraCtrl::update(dt);

    if (trackerCount > 0 && obs && owner) {
        const ePoint3 boatPos = owner->getWorldSRP().position;
        ePoint3 u = direction;
        u.lengthUnify();
        // The trackers are scored as if the eye already stood in the steered direction, at its
        // present distance from the boat.
        setObserverPosition(obs, boatPos + u * (_eye - boatPos).length());
        const float dirYaw = std::atan2(direction.y, direction.x);
        float sum = 0.0f;
        for (int i = 0; i < trackerCount; ++i) {
            DoubleTracker& t = trackers[i];
            t.eval(owner, obs, dt, 1);
            const float a = normalizeAngle(std::atan2(t.offset.y, t.offset.x) - dirYaw) * 57.29578f;
            // The added 10 keeps the score at 1 or more, so the division below is defined. A
            // tracker 0 degrees off at distance 0 scores 1; one 5 degrees off at distance 90
            // scores 50 + 10 = 60. Their shares become about 0.98 and 0.02.
            _scores[i] = 10.0f * std::fabs(a) + 0.1f * (10.0f + t.distance);
            _weights[i] = 1.0f / _scores[i];
            sum += _weights[i];
        }
        for (int i = 0; i < trackerCount; ++i)
            _weights[i] /= sum;
        setObserverPosition(obs, _eye);
    }
    showCurves();
    initialised = true;
}

void eMotorboatCameraCtrl::showCurves() const
{
    const struct {
        const char** name;
        float* data;
    } channels[] = {{&userYName, &userYData}, {&userRName, &userRData}, {&userGName, &userGData},
                    {&userBName, &userBData}, {&userPName, &userPData}};
    // The toggle count wraps at 13, and modes other than 5 and 7 leave the user channels alone.
    // Mode 7 fills three channels; the last two keep their contents.
    const int mode = egetKeyToggleCount(92) % 13;
    if (mode == 5) {
        const char* names[] = {"_targetAngle", "_currentAngle", "_weights[0]", "_weights[1]", "_weights[2]"};
        const float values[] = {_targetAngle * 57.29578f, _currentAngle * 57.29578f, _weights[0], _weights[1],
                                _weights[2]};
        for (int k = 0; k < 5; ++k) {
            *channels[k].name = names[k];
            *channels[k].data = values[k];
        }
    } else if (mode == 7) {
        const char* names[] = {"_scores[0]", "_scores[1]", "_scores[2]"};
        for (int k = 0; k < 3; ++k) {
            *channels[k].name = names[k];
            *channels[k].data = _scores[k];
        }
    }
}

void eMotorboatCameraCtrl::applyLimitToLOS(ePoint3& los)
{
    eFollowCameraCtrl::applyLimitToLOS(los);
    if (!initialised)
        return;
    // The first 99 calls after a restart pass without this limit.
    if (++frameCount < 100)
        return;
    const float a = _currentAngle > kPi ? _currentAngle - 2.0f * kPi : _currentAngle;
    const float y = std::atan2(los.y, los.x);
    // The difference is wrapped so that it is measured the short way round. With range 60, a at 0
    // and the line of sight at 80 degrees, d is -80 and the yaw is pulled back to 60; z and the
    // horizontal length stay.
    float d = a - y;
    if (d > kPi)
        d -= 2.0f * kPi;
    else if (d < -kPi)
        d += 2.0f * kPi;
    const float lim = range * kDeg;
    float yaw;
    if (d < -lim)
        yaw = a + lim;
    else if (d > lim)
        yaw = a - lim;
    else
        return;
    const float len = length2D(los);
    los.x = len * std::cos(yaw);
    los.y = len * std::sin(yaw);
}

int eMotorboatCameraCtrl::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<eMotorboatCameraCtrl*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("attachSpline", &eBezierSplineNode::_TypeInfo);
            e->enumAutoFProp3("range", RANGE, 60.0f);
        }
    } else if (ctrl && msg->name == "attachSpline") {
        ctrl->attachSpline(coursePathParam(ctrl, msg));
        return 1;
    }
    return eFollowCameraCtrl::handler(self, msg);
}
