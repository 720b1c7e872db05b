/*
 * Answers a script's request for a target with a point on a walk map and an event. The handler
 * keeps the map it is given, generateTarget writes the point into target, and "setPosFromTarget"
 * later copies that point into the owner's local position, so a request has to succeed first. When
 * neither candidate cell is passable, the former target stays.
 */
#include "ai/eTargetGenerator.h"

#include "ai/enemyMap.h"
#include "ai/pathCtrl.h"
#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eTargetGenerator, 0x3be0acf2, Gadget, &eTargetGenerator::handler)

eTargetGenerator::eTargetGenerator() = default;
eTargetGenerator::~eTargetGenerator() = default;

void eTargetGenerator::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    // Only the map is dropped, here and at restart; target keeps its last value.
    map = nullptr;
}

void eTargetGenerator::enter(State*) {}

void eTargetGenerator::update(eAnimate*) {}

void eTargetGenerator::restart()
{
    map = nullptr;
}

bool eTargetGenerator::generateTarget()
{
    eTransform* hero = ePathCtrl::heroNode();
    if (!hero) {
        // No motion can be measured without a hero.
        target = ePoint3(0.0f, 0.0f, 0.0f);
        return false;
    }
    eNPCMap* m = map;
    if (!m)
        return false;

    // The hero's motion over its last scene tick, as a direction.
    const ePoint3& at = hero->getWorldSRP().position;
    // The length of v is the distance covered in the tick. A hero at rest leaves v zero, so both
    // candidates below are the same point.
    ePoint3 v = at - hero->previousWorld.position;
    const float s = v.length();
    if (s != 0.0f)
        v = v / s;
    // A hero that moved 3 units gets a lead of 32; one that moved 8 gets 300.
    const float lead = s < kRunSpeed ? kShortLead : kLongLead;

    // Where the hero is about to be, else where it stands.
    for (const ePoint3& p : {at + v * lead, at}) {
        int ix = 0, iy = 0;
        if (m->getMapPos(ix, iy, p) && m->getCell(ix, iy).passable()) {
            // The height is the cell's floor, not the hero's, so a target found during a jump
            // still lies on the ground.
            target = ePoint3(p.x, p.y, m->getWorldPos(ix, iy).z);
            return true;
        }
    }
    return false;
}

int eTargetGenerator::handler(eObject* self, eMsg* msg)
{
    auto* generator = dynamic_cast<eTargetGenerator*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("generateTarget", &eNPCMap::_TypeInfo);
            e->enumMsg("setPosFromTarget", nullptr);
            e->enumEvent("cantGenerate", nullptr);
            e->enumEvent("generated", nullptr);
        }
    } else if (generator && msg->name == "generateTarget") {
        // A parameter that is not a walk map finds nothing.
        eNPCMap* given = refParam<eNPCMap>(msg);
        bool found = false;
        if (given) {
            generator->map = given;
            found = generator->generateTarget();
        }
        if (Actor* a = generator->getOwner()) {
            eMsg answer(found ? "generated" : "cantGenerate");
            generator->send(a, &answer);
        }
        return 1;
    } else if (generator && msg->name == "setPosFromTarget") {
        if (Actor* a = generator->getOwner()) {
            a->local.position = generator->target;
            a->dirtySphBound();
        }
        return 1;
    }
    return eObject::handler(self, msg);
}
