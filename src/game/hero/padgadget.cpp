/*
 * Turns the controller's buttons and sticks into a button mask, press and release messages for the
 * owning actor, and a wanted rotation relative to the camera. At begin the script's states are
 * searched for the buttons their handlers name, and that mask later limits the messages sent. Each
 * update reads the input, blanks it while suppressed, commits the mask, computes the rotation and
 * then sends the edges; status queries answer from the same fields. The scripted pad replaces the
 * reading with timed symbols or a stick ramp but shares the mask and edge steps.
 */
#include "game/hero/padgadget.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "platform/pad_gcn.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/State.h"
#include "script/When.h"

#include <cmath>
#include <cstring>

E_REGISTER_CLASS(ePadGadget, 0x2fbad, Gadget, &ePadGadget::handler)

bool ePadGadget::_firstCrossRelesae = false;
// The latches are static, so all pads share them: a release seen by one pad opens the button for
// the others too.
bool ePadGadget::_firstCircleRelesae = false;
bool ePadGadget::_firstQuadRelesae = false;
bool ePadGadget::_firstTriRelesae = false;

namespace {

// Keys of the members that properties write.
enum PadMember {
    // A key must be the same in the handler's enumAuto calls and in the GadgetMembers table, or a
    // property would write the wrong member. The scripted pad's keys continue the numbering
    // because it also lists the base pad's properties.
    PER_FRAME_ANGLE_INCREASE = 1,
    PER_FRAME_MAXIMUM_ANGLE,
    STATIC_ANGLE_TIME,
    WAIT_FOR_DIRECTION,
    STATIC_DELTA_ANGLE,
    FIRST_RANGE_ZONE,
    DEAD_ZONE,
    ALLOW_ROTATION_FROM_RIGHT_STICK,
    ALLOW_INVERT_DIRECTION_TRACKING,
    INVERT_ROTATION,
    TO_DEMAND_VELOCITY,
    TO_DEMAND_VELOCITY_INCREASE,
    REMAP_ACTION_KEYS_TO_ARROWS,
    STICK_UP_IS_CROSS,
    AUTO_EYE_DIRECTION_ENABLED,
    // ePadGadgetSim's
    SEQUENCE,
    MAX_TIME,
    STICK_ONLY,
};

constexpr float kUnitsPerDegree = 182.04444885253906f; // 65,536 / 360
constexpr float kRadiansPerUnit = 9.58738019107841e-05f; // 2π / 65,536
constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kUnitsPerRadian = 10430.3779296875f; // 32,768 / π
constexpr float kDegreesPerUnit = 0.0054931640625f;  // 360 / 65,536
// The direction an actor with no rotation faces, so yaw 0 means looking along negative y.
const ePoint3 kForward(0.0f, -1.0f, 0.0f);

// Logical buttons of the input service.
enum { BUTTON_A = 0, BUTTON_X = 1, BUTTON_B = 2, BUTTON_Y = 3, BUTTON_R = 4, BUTTON_L = 5, BUTTON_START = 9 };

// The press and release messages, in the order a frame sends them.
const struct {
    uint32_t bit;
    const char* press;
    const char* release;
} kEdges[] = {
    {ePadGadget::CROSS, "cross", "crossUp"}, {ePadGadget::CIRCLE, "circle", "circleUp"},
    {ePadGadget::TRI, "tri", "triUp"},       {ePadGadget::QUAD, "quad", "quadUp"},
    {ePadGadget::L2, "L2", "L2Up"},          {ePadGadget::R1, "R1", "R1Up"},
    {ePadGadget::R2, "R2", "R2Up"},          {ePadGadget::L1, "L1", "L1Up"},
    {ePadGadget::SB1, "sb1", "sb1Up"},       {ePadGadget::SB2, "sb2", "sb2Up"},
};

// The script's names of pad buttons, in the order the button finder tries
// them as substrings of a handler's message name.
const struct {
    const char* name;
    uint32_t bit;
} kFinderNames[] = {
    {"cross", ePadGadget::CROSS},        {"circle", ePadGadget::CIRCLE},   {"tri", ePadGadget::TRI},
    {"quad", ePadGadget::QUAD},          {"L2", ePadGadget::L2},           {"R1", ePadGadget::R1},
    {"R2", ePadGadget::R2},              {"L1", ePadGadget::L1},           {"sb1", ePadGadget::SB1},
    {"sb2", ePadGadget::SB2},            {"stickLeft", ePadGadget::STICK_LEFT},
    {"stickRight", ePadGadget::STICK_RIGHT}, {"stickUp", ePadGadget::STICK_UP},
    {"stickDown", ePadGadget::STICK_DOWN},
};

// Statuses answered from a bit of the current mask.
const struct {
    const char* name;
    uint32_t bit;
} kMaskStatuses[] = {
    {"stickRight", ePadGadget::STICK_RIGHT}, {"stickLeft", ePadGadget::STICK_LEFT}, {"stickUp", ePadGadget::STICK_UP},
    {"stickDown", ePadGadget::STICK_DOWN},   {"stick", ePadGadget::STICK},          {"cross", ePadGadget::CROSS},
    {"circle", ePadGadget::CIRCLE},          {"tri", ePadGadget::TRI},              {"quad", ePadGadget::QUAD},
    {"L1", ePadGadget::L1},                  {"L2", ePadGadget::L2},                {"R1", ePadGadget::R1},
    {"R2", ePadGadget::R2},                  {"sb1", ePadGadget::SB1},              {"sb2", ePadGadget::SB2},
    {"start", ePadGadget::START},
};

// The current scene's step of this update, in scene time units.
float sceneStep()
{
    eScene* scene = eScene::current();
    // Without a scene no time passes, and timers and turns stand still.
    return scene ? scene->getAnimate()->lastStep : 0.0f;
}

// A float to an int, truncated towards zero; what does not fit (a NaN
// included) becomes 0 rather than an undefined conversion.
int truncated(float v)
{
    return v > -2147483648.0f && v < 2147483648.0f ? int(v) : 0;
}

// The unit direction of a raw stick (x, y), and its dead-zoned length held
// to 0 … 1.
ePoint3 stickDirection(float x, float y, float deadZone, float& length)
{
    ePoint3 v(x, y, 0.0f);
    // The dead zone works on the length alone, so the direction is not bent towards an axis.
    const float l = applyDeadZone(v.lengthUnify(), deadZone);
    length = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
    return v;
}

// A face button through its first-release latch: down only once the latch
// has seen it up.
bool latched(int button, bool& latch)
{
    // With the latch still false, a held button reads as up until it is let go once; after that
    // its state passes straight through.
    if (!eInputManager::isDown(button)) {
        latch = true;
        return false;
    }
    return latch;
}

// Runs once from begin over the script's states: which buttons the pad's
// handlers name, and which states hold the cross handlers.
class ePadButtonFinder : public StateAction {
public:
    State* state = nullptr;
    ePadGadget* pad = nullptr;
    uint32_t mask = 0;
    // Counts cross handlers, not states: "cross" and "crossUp" in one state make two, and add that
    // state twice. It runs on past three although no more states are recorded, which lets begin
    // tell that the list is incomplete.
    int crossCount = 0;
    eArray<eRef<State>>* crossStates = nullptr;

    void action(State* s) override
    {
        // Kept for processName, which sees only a message name and must know the state it belongs
        // to.
        state = s;
        for (const eRef<When>& when : s->getWhens())
            processWhen(when);
    }

private:
    // Only handlers of exactly the pad class count, not of its subclasses.
    void processWhen(When* when)
    {
        auto* byClass = dynamic_cast<GadgetClassWhen*>(when);
        if (byClass && byClass->getGadgetClass() == &ePadGadget::_TypeInfo)
            processName(when->getMsgName());
    }
    void processName(const eString& name)
    {
        bool known = false;
        // The first name contained in the message wins, so "crossUp" marks CROSS just as "cross"
        // does, and a script that handles only the release still gets the button into its mask.
        for (const auto& n : kFinderNames)
            if (std::strstr(*name, n.name)) {
                mask |= n.bit;
                known = true;
                break;
            }
        if (!known)
            logStream() << "unknown key\n";
        if (std::strstr(*name, "cross") && ++crossCount <= 3)
            crossStates->add(eRef<State>(state));
    }
};

float statusParameter(ePadGadget* pad, const eString& status, eObject* argument)
{
    auto* f = dynamic_cast<eFloat*>(argument);
    if (!f)
        pad->error("status %s needs a number", *status);
    return f->value;
}

} // namespace

// ---- the camera-relative rotation

eQuat padYawRotation(float degrees)
{
    // Angles go through whole units of 65,536 to a turn, and the mask brings negative ones into
    // range: -90 degrees is -16,384, which becomes 49,152, the same as 270 degrees. The half is
    // taken because a quaternion holds half the angle; 90 degrees ends as z and w of about 0.707.
    const int a = truncated(degrees * kUnitsPerDegree);
    const int h = int(unsigned(a) & 0xFFFFu) / 2;
    const float half = float(h) * kRadiansPerUnit;
    return eQuat(0.0f, 0.0f, std::sin(half), std::cos(half));
}

// The inverse of padYawRotation for a turn about z: twice the arc cosine of w, signed by z. The
// result is not reduced to half a turn; a quaternion made from 270 degrees gives about 270 again,
// not -90, so a caller must wrap any difference it takes.
float padYawOf(const eQuat& q)
{
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // With almost no vector part there is no axis to read a sign from, and the division by s below
    // would be by nearly zero.
    if (!(s > 1e-6f))
        return 0.0f;
    // A rounding step past 1 still means no turn.
    const float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
    int a = 2 * truncated(std::acos(w) * kUnitsPerRadian);
    if (q.z / s < 0.0f)
        a = -a;
    return float(a) * kDegreesPerUnit;
}

eQuat getCameraUnRotation(ePoint3, eQuat)
{
    eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    ePoint3 d(0.0f, 0.0f, 0.0f), u(0.0f, 0.0f, 0.0f);
    if (observer) {
        // Both vectors are flattened to the ground plane, since only the heading matters here.
        d = ePoint3(observer->direction.x, observer->direction.y, 0.0f);
        u = ePoint3(observer->up.x, observer->up.y, 0.0f);
    }
    const float dLength = d.lengthUnify();
    // The flat lengths must be taken before the choice below. A camera pitched 60 degrees down has
    // a flat direction of 0.5 and a flat up vector of about 0.87, so the up vector is used; the
    // change comes at 45 degrees.
    const float uLength = u.lengthUnify();
    // A camera looking steeply down: its up vector shows the heading better.
    if (dLength < uLength)
        d = u;
    return padYawRotation(std::atan2(d.y, d.x) * kDegreesPerRadian);
}

eQuat ePadGadget::getOrientation(ePoint3 stick) const
{
    // The stick's y is negative when pushed up, as stickBits reads it; from here on up is
    // positive.
    stick.y = -stick.y;
    const eQuat c = getCameraUnRotation(stick, owner ? owner->local.rotation : eQuat(0, 0, 0, 1));
    ePoint3 b = c * ePoint3(0.0f, 1.0f, 0.0f);
    b.z = 0.0f;
    b.unify();
    ePoint3 a(stick.x, stick.y, 0.0f);
    a.unify();
    // The arc cosine only gives 0 to 180 degrees. Undoing the camera's turn and looking at the
    // sign of x tells the side, which extends the angle to a full circle. With the camera looking
    // along positive x there is no turn to undo: a stick pushed right gives 90 and returns yaw 0,
    // facing negative y; one pushed left gives 270 and returns 180.
    float angle = std::acos(a * b) * kDegreesPerRadian;
    const eQuat cInverse(-c.x, -c.y, -c.z, c.w);
    if ((cInverse * a).x < 0.0f)
        angle = 360.0f - angle;
    return padYawRotation(angle - 90.0f);
}

// Smooths the stick, turns it into a wanted yaw and moves _interpolatedRotation towards that yaw
// by at most one frame's step. The ordinary step starts from the actor's own local yaw each time,
// so the turn advances only as far as the actor takes the result over.
void ePadGadget::computeRotFromStick(float length, ePoint3 stick)
{
    const float dt = sceneStep();
    if (invertRotation)
        stick = ePoint3(-stick.x, -stick.y, -stick.z);
    // Newest first: the present stick, then history entries 1 to 5. The weights add up to 1, so a
    // steady stick passes unchanged.
    float weights[6] = {0.3f, 0.2f, 0.15f, 0.15f, 0.1f, 0.1f};
    // A reversed stick is taken as it is, not smoothed with the old ones.
    if (stick * _stickHistory[1] < 0.0f) {
        weights[0] = 1.0f;
        for (int i = 1; i < 6; i++)
            weights[i] = 0.0f;
    }
    // A centred stick forgets its past, so that old directions do not pull on the next push.
    if (length <= deadZone)
        for (ePoint3& h : _stickHistory)
            h = ePoint3(0.0f, 0.0f, 0.0f);
    // Only the direction of the sum matters, because getOrientation normalises it: the first push
    // from the centre is just 0.3 of the stick here, yet gives its full direction.
    ePoint3 sum = stick * weights[0];
    for (int i = 1; i < 6; i++)
        sum = sum + _stickHistory[i] * weights[i];

    const eQuat own = owner ? owner->local.rotation : eQuat(0, 0, 0, 1);
    // The two modes excluded here go on turning with the stick at rest: waitForDirection steers by
    // the stored _inversionStick, and the eye mode by the line from the camera to the actor.
    if (length < deadZone && !waitForDirection && !autoEyeDirectionEnabled) {
        // No input: the actor keeps its rotation; _angleChange keeps the
        // last computed value.
        _interpolatedRotation = own;
        _turnSpeed = 0.0f;
        _invertDirection = false;
    } else {
        // Shifted from the oldest end, so that no entry is overwritten before it has been copied.
        // The raw stick goes in, not the smoothed sum, and the reversal test of the next frame
        // compares raw with raw.
        for (int i = 5; i > 1; i--)
            _stickHistory[i] = _stickHistory[i - 1];
        _stickHistory[1] = stick;

        float wanted;
        if (waitForDirection) {
            eQuat q = getOrientation(_inversionStick);
            q.unify();
            const ePoint3 v = q * kForward;
            // Both parts are negated so that kForward, (0, -1, 0), comes out as yaw 0.
            wanted = std::atan2(-v.x, -v.y) * kDegreesPerRadian;
        } else {
            ePoint3 v(0.0f, 0.0f, 0.0f);
            if (length >= deadZone) {
                eQuat q = getOrientation(sum);
                q.unify();
                v = q * kForward;
            }
            if (autoEyeDirectionEnabled && owner) {
                eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
                const ePoint3 eye = observer ? observer->local.position : ePoint3(0.0f, 0.0f, 0.0f);
                ePoint3 d(owner->world.position.x - eye.x, owner->world.position.y - eye.y, 0.0f);
                d.unify();
                const ePoint3 f = owner->world.rotation * kForward;
                const ePoint3 view = observer ? observer->direction : ePoint3(0.0f, 1.0f, 0.0f);
                // d points from the camera to the actor. An actor facing with the view is turned
                // away from the camera, and one facing against it towards the camera; a pushed
                // stick is blended in with equal weight.
                v = view * f < 0.0f ? v - d : v + d;
                const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // A stick directly opposed to the view can cancel it to nothing, which must not be
                // divided.
                if (l != 0.0f) {
                    v.x /= l;
                    v.y /= l;
                }
            }
            wanted = std::atan2(-v.x, -v.y) * kDegreesPerRadian;
            const float r = (90.0f - wanted) / kDegreesPerRadian;
            rwPadLeftStick = ePoint2(1.2f * std::cos(r), 1.2f * std::sin(r));
        }

        const float current = padYawOf(own);
        // fmod keeps the sign and stays within a turn, so one correction either way is enough to
        // get the shorter way round. A wanted -170 and a current 170 differ by -340, which becomes
        // 20.
        float diff = std::fmod(wanted - current, 360.0f);
        if (diff < -180.0f)
            diff += 360.0f;
        if (diff > 180.0f)
            diff -= 360.0f;
        _angleChange = int16_t(truncated(diff * kUnitsPerDegree));
        // Squaring makes small pushes gentle: half a stick gives 0.25. The gain acts twice, on the
        // growth of the turn speed and again on the step taken from it.
        const float gain = autoEyeDirectionEnabled ? 1.0f : length * length;

        bool turnAround = false;
        // A change of at least staticDeltaAngle starts a timed sweep. Its start yaw, angle and
        // stick are recorded once, and _invertDirection keeps later frames from recording them
        // anew. turnAround holds for this frame only; waitForDirection carries the sweep on.
        if (std::fabs(diff) >= staticDeltaAngle && !waitForDirection && !_invertDirection) {
            _invertDirection = true;
            turnAround = true;
            _inversionStick = stick;
            _inversionTime = 0.0f;
            _inversionSpeed = 0.0f;
            _inversionDelta = diff;
            _inversionStartYaw = current;
            // Without tracking the flag is raised and dropped within this block, so the turn is an
            // ordinary one and the invertDirection status does not show it.
            if (!allowInvertDirectionTracking) {
                _invertDirection = false;
                turnAround = false;
            }
        }
        // The speed builds up while there is an angle left and drops to nothing on arrival, so
        // each new turn starts slowly. With the default 0.1 and 10, a full stick reaches the cap
        // after 100 units of scene time.
        if (std::fabs(diff) > 1e-10f) {
            _turnSpeed += gain * perFrameAngleIncrease * dt;
            if (_turnSpeed > perFrameMaximumAngle)
                _turnSpeed = perFrameMaximumAngle;
        } else {
            _turnSpeed = 0.0f;
        }

        float yaw;
        if (turnAround || waitForDirection) {
            // The sweep is measured from its start, not added up frame by frame: distance is
            // present speed times total time. With the default increase of 0.1, after 10 units the
            // speed is 1 and 10 degrees are done; after 20 units it is 2 and 40 degrees are done.
            _inversionTime += dt;
            _inversionSpeed += toDemandVelocityIncrease * dt;
            if (_inversionSpeed > toDemandVelocity)
                _inversionSpeed = toDemandVelocity;
            float travelled = _inversionSpeed * _inversionTime;
            if (_inversionDelta < 0.0f)
                travelled = -travelled;
            // Passing the recorded angle ends the turn, and directionOK becomes true for a script
            // that waits in waitForDirection.
            if (std::fabs(travelled) > std::fabs(_inversionDelta))
                _invertDirection = false;
            yaw = _inversionStartYaw + travelled;
        } else {
            // Never more than one step, and exactly onto the wanted yaw once it is nearer than
            // that, so the actor does not swing past it. With 30 degrees left and a step of 10,
            // the yaw moves by 10.
            const float step = _turnSpeed * gain * dt;
            yaw = current + (diff < -step ? -step : (diff > step ? step : diff));
        }
        _interpolatedRotation = padYawRotation(yaw);
    }
    const ePoint3 v = _interpolatedRotation * kForward;
    gwPadLeftStick = ePoint2(-1.3f * v.x, -1.3f * v.y);
}

// ---- the gadget

ePadGadget::ePadGadget() = default;
ePadGadget::~ePadGadget() = default;

eQuat ePadGadget::actorWorldRotation() const
{
    return owner ? owner->world.rotation : eQuat(0, 0, 0, 1);
}

// Clears the steering state and learns from the script which messages are worth sending. The
// traversal has to finish before _usedMask and _crossOnly are taken from the finder.
void ePadGadget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    _crossOnly = false;
    _interpolatedRotation = actorWorldRotation();
    _invertDirection = false;
    for (ePoint3& h : _stickHistory)
        h = ePoint3(0.0f, 0.0f, 0.0f);
    _deadZoneTime = 0.0f;
    _inversionSpeed = 0.0f;
    ePadButtonFinder finder;
    finder.pad = this;
    // A second begin finds the same states again.
    _crossStates.create(0, 0);
    finder.crossStates = &_crossStates;
    if (state)
        state->traverse(finder);
    _usedMask = finder.mask;
    eScene* scene = eScene::current();
    // Looked up once by name; it may be null, and the steering messages then leave the interface
    // out.
    _uiNode = scene ? findNode(scene, eString("UserInterfaceGadget")) : nullptr;
    // A pad whose script names only cross sends messages just while one of the recorded states is
    // entered. With more than three handlers some states would be missing from the list, so the
    // restriction is not used then.
    _crossOnly = finder.crossCount <= 3 && _usedMask == CROSS;
    // A state entered before this point would lose its mark, so begin has to come before enter.
    _inCrossState = false;
}

void ePadGadget::enter(State* state)
{
    if (_crossStates.find(eRef<State>(state)) >= 0)
        _inCrossState = true;
}

// When one cross state follows another, the old one has to be left before the new one is entered;
// the other way round the flag would end up false.
void ePadGadget::leave(State* state)
{
    if (_crossStates.find(eRef<State>(state)) >= 0)
        _inCrossState = false;
}

// Shared by both pads' restart. The masks are emptied without sending releases, and of the latches
// only the one for cross is closed: a jump button held through the restart does not count until it
// is let go.
void ePadGadget::resetForRestart()
{
    _inversionDelta = _inversionStartYaw = _inversionTime = 0.0f;
    _previousMask = _currentMask = _continuousMask = 0;
    _subjectiveView = _steeringDisabled = false;
    _firstCrossRelesae = false;
    _invertDirection = false;
    _deadZoneTime = 0.0f;
    for (ePoint3& h : _stickHistory)
        h = ePoint3(0.0f, 0.0f, 0.0f);
    _inversionSpeed = 0.0f;
    _interpolatedRotation = actorWorldRotation();
}

void ePadGadget::restart()
{
    resetForRestart();
}

// The order matters: input first, then suppression, the stick's bits, the commit, the rotation,
// and the messages last, so that a handler they wake sees this frame's mask, stick and rotation.
void ePadGadget::update(eAnimate*)
{
    const bool suppressed = _subjectiveView || _steeringDisabled;
    uint32_t mask = 0;
    if (eInputManager::isDown(16))
        mask |= SB1;
    if (eInputManager::isDown(17))
        mask |= SB2;
    if (eInputManager::isDown(BUTTON_START))
        mask |= START;
    if (latched(BUTTON_Y, _firstTriRelesae))
        mask |= TRI;
    if (latched(BUTTON_X, _firstCircleRelesae))
        mask |= CIRCLE;
    if (latched(BUTTON_B, _firstQuadRelesae))
        mask |= QUAD;
    // The shoulder buttons map crosswise, BUTTON_R to L2 and BUTTON_L to R2, and have no release
    // latch.
    if (eInputManager::isDown(BUTTON_R))
        mask |= L2;
    if (eInputManager::isDown(BUTTON_L))
        mask |= R2;
    if (latched(BUTTON_A, _firstCrossRelesae))
        mask |= CROSS;

    float length;
    // Negating y makes up negative, as stickBits and getOrientation expect.
    const ePoint3 left = stickDirection(eInputManager::getLX(), -eInputManager::getLY(), deadZone, length);
    // Full deflection comes a little before the stick's rim.
    _leftLength = length > 0.85f ? 1.0f : length / 0.85f;
    // A length of 0.425 becomes 0.5 here, and 0.9 becomes 1.
    _leftStick = left * _leftLength;
    const ePoint3 right = stickDirection(eInputManager::getRX(), -eInputManager::getRY(), deadZone, length);
    _rightStick = right * length;
    // The rescaled length passes the dead zone a second time.
    if (_leftLength >= deadZone) {
        _deadZoneTime = 0.0f;
    } else {
        _leftStick = ePoint3(0.0f, 0.0f, 0.0f);
        _leftLength = 0.0f;
        _deadZoneTime += sceneStep();
    }
    // Suppression empties the mask but the messages are skipped too, so a button held when it
    // begins sends no release. If it is still held when suppression ends, it counts as a new
    // press. _deadZoneTime was settled above and keeps following the real stick.
    if (suppressed) {
        mask = 0;
        _leftStick = _rightStick = ePoint3(0.0f, 0.0f, 0.0f);
        _leftLength = 0.0f;
    }
    ywPadLeftStick = ePoint2(_leftStick.x, -_leftStick.y);
    if (_leftLength <= deadZone) {
        _stickZone = 0;
    } else if (!suppressed) {
        mask |= stickBits();
    }
    commitMask(mask);
    // The wanted rotation follows the stick even while suppressed.
    if (allowRotationFromRightStick)
        computeRotFromStick(std::fabs(_rightStick.x), ePoint3(_rightStick.x, 0.0f, 0.0f));
    else
        computeRotFromStick(_leftLength, _leftStick);
    if (!suppressed && (!_crossOnly || _inCrossState))
        sendEdges(_usedMask, true);
}

// Each axis is tested by itself, so a diagonal sets two direction bits, and a faint one may set
// none: with a dead zone of 0.1, a stick at (0.09, 0.09) is about 0.13 long and gives STICK alone.
// Also sets _stickZone, so call it only for a stick outside the dead zone.
uint32_t ePadGadget::stickBits()
{
    uint32_t mask = STICK;
    if (_leftStick.y > deadZone)
        mask |= STICK_DOWN;
    if (_leftStick.y < -deadZone)
        mask |= STICK_UP;
    if (_leftStick.x < -deadZone)
        mask |= STICK_LEFT;
    if (_leftStick.x > deadZone)
        mask |= STICK_RIGHT;
    // With the default limit of 0.6, a length of 0.5 is zone 1 and 0.6 itself is already zone 2.
    _stickZone = _leftLength < firstRangeZone ? 1 : 2;
    return mask;
}

// Makes the old mask the previous one, which is what sendEdges compares. It must run once per
// update: a second call with the same mask would make both equal and lose the presses and
// releases.
void ePadGadget::commitMask(uint32_t mask)
{
    if (!(mask & CROSS))
        _continuousMask &= ~uint32_t(CROSS);
    if (!(mask & CIRCLE))
        _continuousMask &= ~uint32_t(CIRCLE);
    _previousMask = _currentMask;
    _currentMask = mask;
}

// Sends a message for each button whose bit differs between the last two committed masks. The mask
// in only counts when filtered is true; otherwise it is ignored.
void ePadGadget::sendEdges(uint32_t only, bool filtered)
{
    if (!owner)
        return;
    for (const auto& e : kEdges) {
        if (filtered && !(only & e.bit))
            continue;
        const bool was = _previousMask & e.bit, is = _currentMask & e.bit;
        if (was == is)
            continue;
        eMsg msg(is ? e.press : e.release);
        send(owner, &msg);
    }
}

void ePadGadget::propertyChanged(const eString& name, const Property* property)
{
    // Only a boolean set to true acts. For any other property name bit stays 0, and the two mask
    // changes below do nothing.
    if (!property || property->getPropType() != PROP_BOOL || !property->getBool())
        return;
    uint32_t bit = 0;
    if (name == "resetJump")
        bit = CROSS;
    else if (name == "resetPunch")
        bit = CIRCLE;
    // The next update sees a fresh press of the held button.
    _currentMask &= ~bit;
    // Remembers that the coming press is a held button counted again, until commitMask sees it
    // released. If cross is held and resetJump is set, the next update sends "cross" once more
    // while jumpContinous answers true.
    _continuousMask |= bit;
}

int ePadGadget::getStatus(const eString& name, eObject* argument)
{
    for (const auto& s : kMaskStatuses)
        if (name == s.name)
            return (_currentMask & s.bit) != 0;
    if (name == "jumpContinous")
        return (_continuousMask & CROSS) != 0;
    if (name == "punchContinous")
        return (_continuousMask & CIRCLE) != 0;
    if (name == "invertDirection")
        return _invertDirection;
    // Answers false only in waitForDirection while a turn is still under way.
    if (name == "directionOK")
        return !waitForDirection || !_invertDirection;
    // With the defaults, a length above 0.1 and up to 0.6 is stickLength0, and from there to 1 is
    // stickLength1. The small allowance keeps a rounding step past the limit in the lower range,
    // and the two never hold together.
    const bool length0 = deadZone < _leftLength && _leftLength <= firstRangeZone + 0.00001f;
    if (name == "stickLength0")
        return length0;
    if (name == "stickLength1")
        return !length0 && firstRangeZone < _leftLength && _leftLength <= 1.00001f;
    if (name == "noStick")
        return _leftLength <= deadZone;
    // Built anew on each call, because it holds the present stick values.
    const struct {
        const char* name;
        float value;
        int compare; // -1 less than, 1 greater than
    } compared[] = {
        {"absleftXLt", std::fabs(_leftStick.x), -1},   {"absleftYLt", std::fabs(_leftStick.y), -1},
        {"absrightXLt", std::fabs(_rightStick.x), -1}, {"absrightYLt", std::fabs(_rightStick.y), -1},
        {"rightXGt", _rightStick.x, 1},                {"rightXLt", _rightStick.x, -1},
        {"leftXGt", _leftStick.x, 1},                  {"leftXLt", _leftStick.x, -1},
        {"leftLengthGT", _leftLength, 1},
    };
    for (const auto& c : compared)
        if (name == c.name) {
            // The argument is read only after the name has matched, so other statuses may come
            // without a number.
            const float p = statusParameter(this, name, argument);
            return c.compare < 0 ? c.value < p : c.value > p;
        }
    // With steering disabled the answer is true at once, and the argument is not looked at.
    if (name == "inDeadZoneTimeGT")
        return _steeringDisabled || _deadZoneTime > statusParameter(this, name, argument);
    return Gadget::getStatus(name, argument);
}

int ePadGadget::handler(eObject* self, eMsg* msg)
{
    // Listing the class's properties needs no instance, so this comes before self is used; the
    // base handler then adds its own entries.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            // These two have no member key: setting them is an action, which arrives as
            // propChanged and is carried out by propertyChanged.
            e->enumBProp2("resetJump", false);
            e->enumBProp2("resetPunch", false);
            e->enumAutoFProp3("perFrameAngleIncrease", PER_FRAME_ANGLE_INCREASE, 0.1f);
            e->enumAutoFProp3("perFrameMaximumAngle", PER_FRAME_MAXIMUM_ANGLE, 10.0f);
            e->enumAutoFProp3("staticAngleTime", STATIC_ANGLE_TIME, 3.0f);
            e->enumAutoBProp3("waitForDirection", WAIT_FOR_DIRECTION, false);
            e->enumAutoFProp3("staticDeltaAngle", STATIC_DELTA_ANGLE, 90.0f);
            e->enumAutoFProp3("firstRangeZone", FIRST_RANGE_ZONE, 0.6f);
            e->enumAutoFProp3("deadZone", DEAD_ZONE, 0.1f);
            e->enumAutoBProp3("allowRotationFromRightStick", ALLOW_ROTATION_FROM_RIGHT_STICK, false);
            e->enumAutoBProp3("allowInvertDirectionTracking", ALLOW_INVERT_DIRECTION_TRACKING, false);
            e->enumAutoBProp3("invertRotation", INVERT_ROTATION, false);
            e->enumAutoFProp3("toDemandVelocity", TO_DEMAND_VELOCITY, 25.0f);
            e->enumAutoFProp3("toDemandVelocityIncrease", TO_DEMAND_VELOCITY_INCREASE, 0.1f);
            e->enumAutoBProp3("remapActionKeysToArrows", REMAP_ACTION_KEYS_TO_ARROWS, false);
            e->enumAutoBProp3("stickUpIsCross", STICK_UP_IS_CROSS, false);
            e->enumAutoBProp3("autoEyeDirectionEnabled", AUTO_EYE_DIRECTION_ENABLED, false);
            e->enumName("pad");
            for (const char* s :
                 {"jumpContinous", "punchContinous", "invertDirection", "directionOK", "stickLength0", "stickLength1",
                  "stickRight", "stickLeft", "stickUp", "stickDown", "stick", "noStick", "cross", "circle", "tri",
                  "quad", "L1", "L2", "R1", "R2"})
                e->enumStatus(s, nullptr);
            for (const char* s : {"absleftXLt", "absleftYLt", "absrightXLt", "absrightYLt", "rightXGt", "rightXLt",
                                  "leftXGt", "leftXLt", "leftLengthGT"})
                e->enumStatus(s, &eFloat::_TypeInfo);
            for (const char* s : {"stickRight", "stickLeft", "stickUp", "stickDown", "cross", "circle", "circleUp",
                                  "crossUp", "tri", "triUp", "quad", "quadUp", "L1", "L1Up", "L2", "L2Up", "R1",
                                  "R1Up", "R2", "R2Up", "sb1", "sb2", "sb1Up", "sb2Up"})
                e->enumEvent(s, nullptr);
            for (const char* s : {"sb1", "sb2", "start"})
                e->enumStatus(s, nullptr);
            e->enumMsg("enableSteering", nullptr);
            e->enumMsg("disableSteering", nullptr);
            e->enumStatus("inDeadZoneTimeGT", &eFloat::_TypeInfo);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* pad = static_cast<ePadGadget*>(self);
    if (!pad)
        return Gadget::_TypeInfo.handler(self, msg);
    // The subjective view and disabled steering have separate flags, so ending one does not lift
    // the other.
    if (msg->name == "beginSubjectiveView") {
        pad->_subjectiveView = true;
        return -1;
    }
    if (msg->name == "endSubjectiveView") {
        pad->_subjectiveView = false;
        return -1;
    }
    if (msg->name == "enableSteering") {
        // Unlike disabling, enabling is passed on to the application and the interface by any pad,
        // not just the hero's.
        if (eApplication::_Current)
            pad->send(eApplication::_Current, msg);
        pad->_steeringDisabled = false;
        if (pad->_uiNode) {
            eMsg ui("enableUI");
            pad->send(pad->_uiNode, &ui);
        }
        return -1;
    }
    if (msg->name == "disableSteering") {
        // Only the hero's pad speaks for the game; any pad stops steering.
        eApplication* app = eApplication::_Current;
        if (app && pad->owner && app->getHero() == pad->owner) {
            pad->send(app, msg);
            if (pad->_uiNode) {
                eMsg ui("disableUI");
                pad->send(pad->_uiNode, &ui);
            }
        }
        pad->_steeringDisabled = true;
        return -1;
    }
    if (msg->name == "propChanged") {
        // The type is checked before the cast; a message that carries no property is ignored, but
        // still answered here and not handed to Gadget.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        auto* property = dynamic_cast<Property*>(p);
        if (property)
            pad->propertyChanged(property->getKey(), property);
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// Connects each key that the handler lists with the member its property writes, so a new property
// needs an entry in both places.
static GadgetMembers padMembers(
    &ePadGadget::_TypeInfo,
    {gadgetMember<&ePadGadget::perFrameAngleIncrease>(PER_FRAME_ANGLE_INCREASE),
     gadgetMember<&ePadGadget::perFrameMaximumAngle>(PER_FRAME_MAXIMUM_ANGLE),
     gadgetMember<&ePadGadget::staticAngleTime>(STATIC_ANGLE_TIME),
     gadgetMember<&ePadGadget::waitForDirection>(WAIT_FOR_DIRECTION),
     gadgetMember<&ePadGadget::staticDeltaAngle>(STATIC_DELTA_ANGLE),
     gadgetMember<&ePadGadget::firstRangeZone>(FIRST_RANGE_ZONE), gadgetMember<&ePadGadget::deadZone>(DEAD_ZONE),
     gadgetMember<&ePadGadget::allowRotationFromRightStick>(ALLOW_ROTATION_FROM_RIGHT_STICK),
     gadgetMember<&ePadGadget::allowInvertDirectionTracking>(ALLOW_INVERT_DIRECTION_TRACKING),
     gadgetMember<&ePadGadget::invertRotation>(INVERT_ROTATION),
     gadgetMember<&ePadGadget::toDemandVelocity>(TO_DEMAND_VELOCITY),
     gadgetMember<&ePadGadget::toDemandVelocityIncrease>(TO_DEMAND_VELOCITY_INCREASE),
     gadgetMember<&ePadGadget::remapActionKeysToArrows>(REMAP_ACTION_KEYS_TO_ARROWS),
     gadgetMember<&ePadGadget::stickUpIsCross>(STICK_UP_IS_CROSS),
     gadgetMember<&ePadGadget::autoEyeDirectionEnabled>(AUTO_EYE_DIRECTION_ENABLED)});

// ---- the scripted pad

E_REGISTER_CLASS(ePadGadgetSim, 0x2ebad, ePadGadget, &ePadGadgetSim::handler)

ePadGadgetSim::ePadGadgetSim() = default;
ePadGadgetSim::~ePadGadgetSim() = default;

// Position -1 makes the next step start at the first character, and a timer of 0 makes the next
// update read it at once.
void ePadGadgetSim::restart()
{
    resetForRestart();
    _sequencePos = -1;
    _timer = 0.0f;
    _simButtons = 0;
    _rampDown = false;
}

// Reads one step: a decimal duration, then one symbol for the button held during it. The default
// "60 1x60 1x60 1o" gives 60 units of nothing, 1 of cross, 60 of nothing, 1 of cross, 60 of
// nothing and 1 of circle.
void ePadGadgetSim::readStep()
{
    const int length = sequence.length();
    // _sequencePos stands on the last symbol read, so reaching the final character starts the
    // sequence over. As an unsigned number the starting -1 is huge and also lands here, which
    // leaves it at -1.
    if (unsigned(_sequencePos) >= unsigned(length - 1))
        _sequencePos = -1;
    // The digits may be none (a step of 0); the step ends on its symbol.
    float units = 0.0f;
    int at = _sequencePos + 1;
    while (at < length && (*sequence)[at] >= '0' && (*sequence)[at] <= '9')
        units = units * 10.0f + float((*sequence)[at++] - '0');
    _sequencePos = at;
    _timer = units;
    // Digits that run to the end without a symbol yield a zero character and are reported as
    // unknown.
    switch (at < length ? (*sequence)[at] : '\0') {
    case 'x':
        _simButtons = CROSS;
        break;
    case 'o':
        _simButtons = CIRCLE;
        break;
    case 't':
        _simButtons = TRI;
        break;
    case 'q':
        _simButtons = QUAD;
        break;
    case ' ':
        _simButtons = 0;
        break;
    default:
        error("unknown symbol in sequence '%s'.", *sequence);
    }
}

// Fills the same fields as the real pad's update without reading the controller, so statuses and
// messages work as usual.
void ePadGadgetSim::update(eAnimate* animate)
{
    // _timer has two uses: here it counts down the present step, while with stickOnly it is the
    // position on the ramp below.
    if (!stickOnly) {
        if (_timer <= 0.0f)
            readStep();
        else
            _timer -= animate ? animate->lastStep : 0.0f;
    }
    uint32_t mask = _simButtons;
    _leftStick = _rightStick = ePoint3(0.0f, 0.0f, 0.0f);
    _leftLength = 0.0f;
    _stickZone = 0;
    const float step = sceneStep();
    _deadZoneTime += step;
    if (stickOnly) {
        // The stick swings to and fro: the timer climbs to maxTime, turns, falls to 0 and turns
        // again. With the default 180, a timer of 90 is half a push in either direction.
        if (_timer >= maxTime && !_rampDown)
            _rampDown = true;
        if (_timer <= 0.0f && _rampDown)
            _rampDown = false;
        // A maxTime of 0 means a full push instead of a division by zero. The clamp is needed
        // because the timer can pass either end by up to a frame's step before it turns.
        float t = maxTime != 0.0f ? _timer / maxTime : 1.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        // Pushed away from the player.
        _leftStick = ePoint3(0.0f, -t, 0.0f);
        _leftLength = t;
        _timer += _rampDown ? -step : step;
        if (_leftLength > deadZone) {
            _deadZoneTime = 0.0f;
            mask |= stickBits();
        }
    }
    commitMask(mask);
    // No rotation is computed from the stick: the wanted one is simply the way the actor already
    // faces, so this pad does not turn it.
    _invertDirection = false;
    _interpolatedRotation = actorWorldRotation();
    // Every edge, whatever the script handles or the suppression.
    sendEdges(0, false);
}

int ePadGadgetSim::handler(eObject* self, eMsg* msg)
{
    // Adds its own three properties, then lets the base pad list the rest and handle each other
    // message.
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("sequence", SEQUENCE, "60 1x60 1x60 1o");
            e->enumAutoFProp3("maxTime", MAX_TIME, 180.0f);
            e->enumAutoBProp3("stickOnly", STICK_ONLY, false);
        }
    return ePadGadget::handler(self, msg);
}

static GadgetMembers padSimMembers(&ePadGadgetSim::_TypeInfo,
                                   {gadgetMember<&ePadGadgetSim::sequence>(SEQUENCE),
                                    gadgetMember<&ePadGadgetSim::maxTime>(MAX_TIME),
                                    gadgetMember<&ePadGadgetSim::stickOnly>(STICK_ONLY)});
