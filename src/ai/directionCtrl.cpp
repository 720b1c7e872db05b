/*
 * Answers a script's questions about where the hero or the camera lies, driven by two tables of
 * status names. getStatus finds the name, reads the distance if one is needed, and for a side
 * status lets checkSide turn the target's offset into flags, which it then tests. The handler
 * announces names from the same tables, so a new row in the side table is both offered to scripts
 * and answered.
 */
#include "ai/directionCtrl.h"

#include "ai/pathCtrl.h"
#include "core/Application.h"
#include "core/messages.h"
#include "render/Observer.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eDirectionCtrl, 0xfebe, Gadget, &eDirectionCtrl::handler)

static GadgetMembers directionCtrlMembers(&eDirectionCtrl::_TypeInfo,
                                          {gadgetMember<&eDirectionCtrl::useLocalSRP>(
                                              eDirectionCtrl::USE_LOCAL_SRP_KEY)});

namespace {

// The side statuses: the flag each asks for, whether it takes a distance,
// and how the distance compares.
enum class Compare { NONE, LATERAL_BEYOND, FRONT_WITHIN, HEIGHT_WITHIN };

struct SideStatus {
    const char* name;
    unsigned side;
    Compare compare;
    bool camera;
};

const SideStatus kSideStatuses[] = {
    {"isLeft", eDirectionCtrl::LEFT, Compare::NONE, false},
    {"isRight", eDirectionCtrl::RIGHT, Compare::NONE, false},
    {"isFront", eDirectionCtrl::FRONT, Compare::NONE, false},
    {"isBack", eDirectionCtrl::BACK, Compare::NONE, false},
    {"isTop", eDirectionCtrl::TOP, Compare::NONE, false},
    {"isBottom", eDirectionCtrl::BOTTOM, Compare::NONE, false},
    {"isLeftOverDistant", eDirectionCtrl::LEFT, Compare::LATERAL_BEYOND, false},
    {"isRightOverDistant", eDirectionCtrl::RIGHT, Compare::LATERAL_BEYOND, false},
    {"isFrontOverDistant", eDirectionCtrl::FRONT, Compare::FRONT_WITHIN, false},
    {"isBackOverDistant", eDirectionCtrl::BACK, Compare::FRONT_WITHIN, false},
    {"isTopOverDistant", eDirectionCtrl::TOP, Compare::HEIGHT_WITHIN, false},
    {"isCameraOnLeft", eDirectionCtrl::LEFT, Compare::NONE, true},
    {"isCameraOnRight", eDirectionCtrl::RIGHT, Compare::NONE, true},
    {"isCameraOnFront", eDirectionCtrl::FRONT, Compare::NONE, true},
    {"isCameraOnBack", eDirectionCtrl::BACK, Compare::NONE, true},
    {"isCameraOnTop", eDirectionCtrl::TOP, Compare::NONE, true},
    {"isCameraOnBottom", eDirectionCtrl::BOTTOM, Compare::NONE, true},
    {"isCameraOnLeftOverDistant", eDirectionCtrl::LEFT, Compare::LATERAL_BEYOND, true},
    {"isCameraOnRightOverDistant", eDirectionCtrl::RIGHT, Compare::LATERAL_BEYOND, true},
};

// The statuses that take no side: each takes a distance.
const char* const kHeroStatuses[] = {"isInDistant", "heroUnder", "heroInsight"};

// The camera, or the hero when the application has no camera.
eTransform* cameraOrHero()
{
    eObserver* camera = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    return camera ? static_cast<eTransform*>(camera) : ePathCtrl::heroNode();
}

} // namespace

eDirectionCtrl::eDirectionCtrl() = default;
eDirectionCtrl::~eDirectionCtrl() = default;

// Projects the offset to the target onto the actor's rotated X, Y and Z axes; the signs pick one
// flag of each pair. For an unrotated actor at the origin and a target at (3, -5, 2), both
// measured locally, the result is LEFT | FRONT | TOP = 21 with lateral 3. An offset of exactly
// zero counts as LEFT, BACK and BOTTOM.
unsigned eDirectionCtrl::checkSide(eTransform* target, float& lateral)
{
    Actor* a = owner;
    lateral = 0.0f;
    // The two distance members keep their values from an earlier target here, so a caller must
    // look at the flags before it uses them.
    if (!a || !target)
        return 0;
    const eSRP& me = useLocalSRP ? a->getLocalSRP() : a->getWorldSRP();
    const ePoint3 t = useLocalSRP ? target->getLocalSRP().position : target->getWorldSRP().position;

    // Left and right always from where the target stands in its parent.
    const float s1 = (me.rotation * ePoint3(1.0f, 0.0f, 0.0f)) * (target->getLocalSRP().position - me.position);
    const float s2 = (me.rotation * ePoint3(0.0f, 1.0f, 0.0f)) * (t - me.position);
    const float s3 = (me.rotation * ePoint3(0.0f, 0.0f, 1.0f)) * (t - me.position);
    lateral = std::fabs(s1);
    frontDistance = s2;
    heightDistance = s3;
    return (s1 >= 0.0f ? LEFT : RIGHT) | (s2 < 0.0f ? FRONT : BACK) | (s3 > 0.0f ? TOP : BOTTOM);
}

int eDirectionCtrl::getStatus(const eString& name, eObject* argument)
{
    const SideStatus* side = nullptr;
    for (const SideStatus& s : kSideStatuses)
        if (name == s.name)
            side = &s;
    bool other = false;
    for (const char* n : kHeroStatuses)
        other = other || name == n;
    // Names in neither table belong to the base class.
    if (!side && !other)
        return Gadget::getStatus(name, argument);

    float d = 0.0f;
    // Only statuses that compare need an argument; its type is checked before the cast below. The
    // others ignore whatever is passed.
    if (other || (side && side->compare != Compare::NONE)) {
        if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
            error("dirCtrl: status \"%s\" is asked without a number.", *name);
        d = static_cast<eFloat*>(argument)->value;
    }

    Actor* a = owner;
    if (side) {
        float lateral = 0.0f;
        const unsigned flags = checkSide(side->camera ? cameraOrHero() : ePathCtrl::heroNode(), lateral);
        // Without an actor or target the flags are 0, so this also keeps the comparisons below
        // from using old distances.
        if (!(flags & side->side))
            return false;
        // With a target 5 in front, isFrontOverDistant is true for 6 and false for 5; with one 3
        // to the left, isLeftOverDistant is true for 2 and false for 3.
        switch (side->compare) {
        case Compare::NONE:
            return true;
        case Compare::LATERAL_BEYOND:
            return lateral > d;
        case Compare::FRONT_WITHIN:
            return std::fabs(frontDistance) < d;
        case Compare::HEIGHT_WITHIN:
            return std::fabs(heightDistance) < d;
        }
        return false;
    }

    eTransform* hero = ePathCtrl::heroNode();
    // checkSide makes this test itself; the three statuses below use both objects directly.
    if (!a || !hero)
        return false;
    // The full distance in space, in world placements whatever useLocalSRP says.
    if (name == "isInDistant")
        return (a->getWorldSRP().position - hero->getWorldSRP().position).length() < d;
    // The difference is signed: a hero 40 below the actor passes for a distance of 0, one 30 above
    // fails for 20.
    if (name == "heroUnder")
        return hero->getWorldSRP().position.z - a->getWorldSRP().position.z < d;
    // Only heroInsight is left here. It uses local placements whatever useLocalSRP says, and d
    // goes on to inSight.
    return ePathCtrl::inSight(a->getLocalSRP(), hero->getLocalSRP().position, d);
}

int eDirectionCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            const eTypeInfo* number = &eFloat::_TypeInfo;
            e->enumName("dirCtrl");
            e->enumAutoBProp3("useLocalSRP", USE_LOCAL_SRP_KEY, true);
            // The hero's side statuses, the three others, the camera's.
            for (const SideStatus& s : kSideStatuses)
                if (!s.camera)
                    e->enumStatus(s.name, s.compare == Compare::NONE ? nullptr : number);
            for (const char* n : kHeroStatuses)
                e->enumStatus(n, number);
            for (const SideStatus& s : kSideStatuses)
                if (s.camera)
                    e->enumStatus(s.name, s.compare == Compare::NONE ? nullptr : number);
        }
    }
    // The message goes on to the base handler even after the names were added.
    return eObject::handler(self, msg);
}
