/*
 * Moves an actor through a cycle of four flags: flying, descending, resting, taking off, then
 * flying again. begin sets the wave offset and first heading, enter draws sizes and times and
 * finds the map, and update passes the cycle from flag to flag and writes the actor's local
 * position and rotation. Phases are timed by the actor's clock against phaseStart. The written
 * position includes the bob, so update takes it off before it works on height.
 */
#include "ai/Butterfly.h"

#include "ai/enemyMap.h"
#include "ai/pathCtrl.h"
#include "core/Logf.h"
#include "core/Quat.h"
#include "core/random.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>

// No vocabulary: the root handler answers nothing.
E_REGISTER_CLASS(eButterfly, 0x3bf56ddf, Gadget, &eObject::handler)

namespace {

// Angle units to a radian, and the size of one unit.
constexpr float kUnitsPerRadian = 10430.378f;
constexpr float kRadiansPerUnit = 6.2831855f / 65536.0f;

// x to whole 16-bit angle steps (not wrapped), back in radians.
float quantised(float x)
{
    return float(int(kUnitsPerRadian * x)) * kRadiansPerUnit;
}

// v held to [lo, hi]; a value that is not a number takes lo.
float hold(float v, float lo, float hi)
{
    return !(v >= lo) ? lo : v > hi ? hi : v;
}

} // namespace

int eButterfly::handler(eObject* self, eMsg* msg)
{
    return eObject::handler(self, msg);
}

eButterfly::eButterfly() = default;
eButterfly::~eButterfly() = default;

void eButterfly::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eButterfly::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    bobOffset = 0.0f;
    phaseOffset = 1000.0f * eRnd::draw();
    const float r2 = eRnd::draw();
    const float r3 = eRnd::draw();
    heading = ePoint3(r3, r2, 0.0f).normalize();
    if (a)
        turnCollisionOff(a, false, false);
}

// Restarts the cycle at flying, whatever flag was set before. bobOffset is left alone, because the
// actor's position may still contain it.
void eButterfly::enter(State*)
{
    Actor* a = owner;
    if (!a)
        return;
    a->setRate(1.0f + 0.4f * eRnd::draw(), 0.0f);
    a->local.scale = 0.8f + 0.4f * eRnd::draw();
    a->dirtySphBound();
    phaseStart = a->clock;
    flightTime = 256.0f + 200.0f * eRnd::draw();
    restTime = 64.0f + 64.0f * eRnd::draw();
    landingHeightChosen = false;
    if (!map) {
        eNode* parent = a->getParent();
        if (!parent || !parent->instanceOf(&eNPCMap::_TypeInfo))
            errorf("no npc map uin butterfly !!! [%s]", *a->name);
        map = static_cast<eNPCMap*>(parent);
    }
    a->play(1, 3.0f, 0.0f);
    flying = true;
    descending = takingOff = resting = false;
    speedFactor = 1.0f;
    cruiseHeight = 64.0f + 600.0f * eRnd::draw();
}

void eButterfly::update(eAnimate* animation)
{
    Actor* a = owner;
    eNPCMap* m = map;
    eTransform* hero = ePathCtrl::heroNode();
    if (!a || !m || !hero)
        return;
    const float step = animation ? animation->lastStep : 0.0f;
    const float now = a->clock;
    ePoint3 p = a->getLocalSRP().position;
    const float dist = (hero->getWorldSRP().position - p).length();

    const ePoint3 field = m->getForceFieldVector(p, 2, false);
    const ePoint3 bound = m->getBoundForceVector(p);
    // The height tests below need the position without the bob. The return for a point off the map
    // keeps the sum right, since neither the stored position nor bobOffset has changed yet.
    p.z -= bobOffset;
    if (!m->isPointOnMap(p))
        return;
    int ix = 0, iy = 0;
    m->getMapPos(ix, iy, p);
    const float ground = m->getWorldPos(ix, iy).z;

    // A frame keeps 95 percent of the old heading and blends in 5 percent of the scaled forces, so
    // turns are gradual; z only decays.
    heading.x = 0.95f * heading.x + 0.05f * 512.0f * (field.x + bound.x);
    heading.y = 0.95f * heading.y + 0.05f * 512.0f * (field.y + bound.y);
    heading.z = 0.95f * heading.z;
    heading = heading.normalize();

    // The hero holds its attention: the flight and rest clocks stand still.
    if (dist < 256.0f) {
        phaseStart += step;
        // At distance 100 and step 1 the gain is 0.04. At distance 0 the division gives infinity,
        // held to 0.5, or with a zero step not a number, which becomes 0.01.
        speedFactor += hold(4.0f / dist * step, 0.01f, 0.5f);
    } else {
        speedFactor -= 0.01f * step;
    }
    speedFactor = hold(speedFactor, 1.0f, 2.0f);

    if (flying && now > phaseStart + flightTime) {
        flying = false;
        descending = true;
    }
    if (resting && (now > phaseStart + restTime || dist < 512.0f)) {
        resting = false;
        takingOff = true;
        a->play(1, 3.0f, 0.0f);
    }
    if (takingOff) {
        p.z += 10.0f * step;
        if (p.z > targetHeight) {
            p.z = targetHeight;
            takingOff = false;
            flying = true;
            phaseStart = now;
            flightTime = 256.0f + 256.0f * eRnd::draw();
            restTime = 128.0f + 128.0f * eRnd::draw();
            landingHeightChosen = false;
            cruiseHeight = 64.0f + 600.0f * eRnd::draw();
        } else {
            p.x += 3.5f * heading.x;
            p.y += 3.5f * heading.y;
        }
        bobOffset = 0.0f;
    }
    if (descending) {
        if (!landingHeightChosen) {
            targetHeight = ground + 16.0f;
            landingHeightChosen = true;
        }
        p.z -= 7.0f * step;
        if (p.z < targetHeight) {
            descending = false;
            resting = true;
            a->play(2, 3.0f, 0.0f);
            p.z = targetHeight;
            phaseStart = now;
            // From here targetHeight is the take-off height: with ground at 100, landing is at 116
            // and a draw of 0.5 makes it 196.
            targetHeight += 64.0f + 32.0f * eRnd::draw();
        }
        bobOffset = 0.0f;
    }
    if (flying) {
        const float t = phaseOffset + now;
        const float u = quantised(kPi * t / 20.0f);
        const float c = std::cos(2.0f * u);
        // The bob repeats every 40 ticks: at t = 5 the cosine is about 0 and so is the bob, at t =
        // 10 it peaks at 48.
        bobOffset = 48.0f * std::sin(u) * c * c;
        const float v = quantised(kPi * t / 240.0f);
        p.z += 0.75f * std::sin(v) * step;
        // The second test sees the raised height, so 3 below the target becomes 4 above and then 2
        // below, a net climb of 1.
        if (p.z < ground + cruiseHeight)
            p.z += 7.0f;
        if (p.z > ground + cruiseHeight)
            p.z -= 6.0f;
        // Forward by a set distance a frame, whatever the step.
        p.x += 5.5f * speedFactor * heading.x;
        p.y += 5.5f * speedFactor * heading.y;
        p.z += bobOffset;
        if (now > phaseStart + flightTime - 80.0f && cruiseHeight > 128.0f)
            cruiseHeight -= 5.0f;
    }
    a->local.position = p;
    a->dirtySphBound();

    // kPi lies just under pi, so the cast gives 0 to 65535, within one turn; a heading along +y
    // gives 32767.
    const int yaw = int(kUnitsPerRadian * (kPi + std::atan2(heading.x, heading.y)));
    a->local.rotation = eQuat(ePoint3(0.0f, 0.0f, 1.0f), yaw, true);
    a->dirtySphBound();
}
