/*
 * Fills an actor with copies of a prototype and steers them as a flock. begin reads the
 * properties, makes the copies once, then places every child actor and gives it a record in boids;
 * enter notes where the owner stands. update walks the records in order, calling getNearestMate
 * for each and turning the forces it sums into a heading, a speed factor, a position and a
 * rotation. Boids are moved in place, so later ones already see the new positions and headings of
 * earlier ones. The mates list is shared scratch space, overwritten for each boid.
 */
#include "ai/Boids.h"

#include "ai/pathCtrl.h"
#include "core/Cloner.h"
#include "core/Quat.h"
#include "core/Logf.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "core/random.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/actorScript.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

E_REGISTER_CLASS(eBoids, 0x3b061261, Gadget, &eBoids::handler)

static GadgetMembers boidsMembers(&eBoids::_TypeInfo,
                                  {
                                      gadgetMember<&eBoids::minX>(eBoids::MIN_X_KEY),
                                      gadgetMember<&eBoids::minY>(eBoids::MIN_Y_KEY),
                                      gadgetMember<&eBoids::minZ>(eBoids::MIN_Z_KEY),
                                      gadgetMember<&eBoids::maxX>(eBoids::MAX_X_KEY),
                                      gadgetMember<&eBoids::maxY>(eBoids::MAX_Y_KEY),
                                      gadgetMember<&eBoids::maxZ>(eBoids::MAX_Z_KEY),
                                      gadgetMember<&eBoids::numBoids>(eBoids::NUM_BOIDS_KEY),
                                      gadgetMember<&eBoids::boidName>(eBoids::BOID_NAME_KEY),
                                      gadgetMember<&eBoids::boidsScale>(eBoids::BOIDS_SCALE_KEY),
                                      gadgetMember<&eBoids::useXrefProxy>(eBoids::USE_XREF_PROXY_KEY),
                                  });

namespace {

// The plain properties, in the order of the "enum" answer, with their
// defaults and fields.
struct PlainProp {
    // One of field and whole is set and the other is null; begin tests field to choose. A whole
    // property is still read as a float and then truncated.
    const char* name;
    float def;
    float eBoids::* field;
    int eBoids::* whole;
};
// begin and the "enum" answer both read this table, so a default changed here changes in both.
const PlainProp kPlainProps[] = {
    {"neighbourhood", 512.0f, &eBoids::neighbourhood, nullptr},
    {"separation", 200.0f, &eBoids::separation, nullptr},
    {"coehesion", 0.9f, &eBoids::coehesion, nullptr},
    {"aligement", 0.39f, &eBoids::aligement, nullptr},
    {"dirInterpolation", 0.1f, &eBoids::dirInterpolation, nullptr},
    {"boundInfluence", 1024.0f, &eBoids::boundInfluence, nullptr},
    {"heroRadius", 256.0f, &eBoids::heroRadius, nullptr},
    {"heroInfluence", 512.0f, &eBoids::heroInfluence, nullptr},
    {"heroVelocityInfluence", 32.0f, &eBoids::heroVelocityInfluence, nullptr},
    {"hardTurnSpeedIncrease", 0.04f, &eBoids::hardTurnSpeedIncrease, nullptr},
    {"easyTurnSpeedDecrease", 0.3f, &eBoids::easyTurnSpeedDecrease, nullptr},
    {"maxVelocityFactor", 2.0f, &eBoids::maxVelocityFactor, nullptr},
    {"minVelocityFactor", 0.5f, &eBoids::minVelocityFactor, nullptr},
    {"velocity", 20.0f, &eBoids::velocity, nullptr},
    {"animRateFactor", 1.0f, &eBoids::animRateFactor, nullptr},
    {"zDirectionDumper", 0.9f, &eBoids::zDirectionDumper, nullptr},
    {"animUp", 0.0f, nullptr, &eBoids::animUp},
    {"animDown", 0.0f, nullptr, &eBoids::animDown},
    {"directionUpAlignFactor", 1.0f, &eBoids::directionUpAlignFactor, nullptr},
    {"directionDownAlignFactor", 1.0f, &eBoids::directionDownAlignFactor, nullptr},
    {"zDirectionSpeedChange", 0.0f, &eBoids::zDirectionSpeedChange, nullptr},
};

// A distance to a wall this small would make the bound force infinite.
constexpr float kEpsilon = 0.000001f;

// The pull of one wall: 1 / q, with a distance too small to divide by taken
// as 0.1 on the inward side.
float wallForce(float q, float inward)
{
    // The sign of q gives the direction: positive from the lower wall, negative from the upper
    // one. With walls at 0 and 100, a boid at 10 gets 1/10 - 1/90, about 0.089, away from the
    // nearer wall.
    if (std::fabs(q) < kEpsilon)
        q = 0.1f * inward;
    return 1.0f / q;
}

// Characters a file name in level data may hold: the name is spliced into
// the inline script text.
bool isFileName(const eString& name)
{
    // inlineBoidScript cuts three characters off the end, so a shorter name would give it a
    // negative length.
    if (name.length() < 3)
        return false;
    // Spaces and braces are refused, since they could end the property or the block in the script.
    // The unsigned char is needed because isalnum is undefined for negative values.
    for (const char* c = *name; *c; ++c) {
        const unsigned char u = (unsigned char)*c;
        if (!(std::isalnum(u) || std::strchr("_-./\\", u)))
            return false;
    }
    return !eFS::climbsOut(*name);
}

} // namespace

eBoids::eBoids() = default;

eBoids::~eBoids() = default;

void eBoids::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

// Can run more than once: properties are read again, the records are rebuilt and the boids
// scattered afresh, but the created flag keeps a second set of copies from being added.
void eBoids::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    // Releases every record's boid (empty() alone would keep them counted).
    boids.create(0, 0);
    for (const PlainProp& p : kPlainProps) {
        const eString key = getName() + "." + p.name;
        const float v = s ? s->getFloatProp(*key, p.def) : p.def;
        if (p.field)
            this->*p.field = v;
        else
            this->*p.whole = int(v);
    }
    if (!a)
        return;

    if (!created) {
        turnCollisionOff(a, false, false);
        eRef<eNode> prototype;
        if (boidName.length() == 0) {
            // Starts inverted, with min.x above max.x. If no mesh child extends it, the width
            // stays -1 and the thickness test below reports it.
            eBox3 volume(ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f));
            // The index advances only past children that stay. Detaching a mesh moves the next
            // child into its place, so stepping on would skip that one.
            for (int i = 0; i < a->getNumChildren();) {
                eNode* child = a->getIthChild(i);
                if (child->instanceOf(&Actor::_TypeInfo)) {
                    // The last actor child wins. It stays attached and becomes a boid as well, so
                    // numBoids 8 with one such child gives 9 records.
                    prototype = child;
                } else if (child->instanceOf(&eTriMesh::_TypeInfo)) {
                    auto* mesh = static_cast<eTriMesh*>(child);
                    // Mesh children serve only to mark out the volume; their bounds are taken
                    // before they are detached.
                    volume.extendBy(mesh->freshBoxBound());
                    child->detach();
                    continue;
                }
                ++i;
            }
            const ePoint3& at = a->getLocalSRP().position;
            box = eBox3(volume.min + at, volume.max + at);
            // Leaves created false, so a later begin can look again. Until then boids is empty and
            // update does nothing.
            if (!prototype)
                return;
        } else {
            if (!isFileName(boidName))
                error("boidName '%s' is not a file name", *boidName);
            const ePoint3& at = a->getWorldSRP().position;
            box = eBox3(ePoint3(minX, minY, minZ) + at, ePoint3(maxX, maxY, maxZ) + at);
            if (useXrefProxy) {
                eRef<eRefCounter> loaded = theFactory.clone(inlineBoidScript(boidName), &loadActor);
                if (!loaded || !loaded->instanceOf(&Actor::_TypeInfo))
                    error("boid '%s' makes no actor", *boidName);
                static_cast<Actor*>((eRefCounter*)loaded)->setNamespace(nullptr);
                prototype = static_cast<Actor*>((eRefCounter*)loaded);
            } else {
                eRef<eRefCounter> loaded = theFactory.clone(boidName, &loadObjectProxy);
                if (!loaded || !loaded->instanceOf(&eNode::_TypeInfo))
                    error("boid file '%s' holds no node", *boidName);
                prototype = static_cast<eNode*>((eRefCounter*)loaded);
            }
            // Done before the cloning, so the copies are made from a prototype that has already
            // been switched.
            if (prototype->instanceOf(&eGroup::_TypeInfo))
                turnCollisionOff(static_cast<eGroup*>((eNode*)prototype), false, false);
        }
        for (int i = 0; i < numBoids; ++i) {
            eCloner cloner(eCloner::CopyAll);
            auto* copy = static_cast<eNode*>(cloner.cloneObject(prototype));
            a->attachChild(copy, -1);
        }
        created = true;
    }

    // The box is thin enough to trap a boid against both walls at once.
    if (!(box.max.x - box.min.x >= 2.0f && box.max.y - box.min.y >= 2.0f && box.max.z - box.min.z >= 2.0f))
        warningf("eBoids '%s': the box is under 2 units thick; the boids stay still", *getName());

    const ePoint3 c((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                    (box.min.z + box.max.z) * 0.5f);
    const int n = a->getNumChildren();
    for (int i = 0; i < n; ++i) {
        eNode* child = a->getIthChild(i);
        if (!child->instanceOf(&Actor::_TypeInfo))
            continue;
        auto* boid = static_cast<Actor*>(child);
        // Four draws per boid in a fixed order, so the same random sequence gives the same
        // scatter.
        const float u1 = eRnd::draw();
        const float u2 = eRnd::draw();
        const float u3 = eRnd::draw();
        const float u4 = eRnd::draw();
        float x = c.x + 2.0f * separation * u3;
        float y = c.y + 2.0f * separation * u2;
        float z = c.z + separation * u1;
        // A boid within 32 units of a wall is put separation units inside it: in a box from 0 to
        // 1000 with separation 200, 20 becomes 200 and 980 becomes 800. In a box narrower than
        // separation this can land outside; the clamp in update then brings the boid back.
        if (x < box.min.x + 32.0f)
            x = box.min.x + separation;
        if (x > box.max.x - 32.0f)
            x = box.max.x - separation;
        if (y < box.min.y + 32.0f)
            y = box.min.y + separation;
        if (y > box.max.y - 32.0f)
            y = box.max.y - separation;
        // Height uses a margin of 16 and falls back to the middle of the box, not to an offset
        // from the wall.
        if (z < box.min.z + 16.0f)
            z = c.z;
        if (z > box.max.z - 16.0f)
            z = c.z;
        boid->ctrl = nullptr;
        boid->flags &= ~unsigned(PIVOT_SRP_INHERIT);
        boid->dirtySphBound();
        boid->local.position = ePoint3(x, y, z);
        // Varies the size per boid: with boidsScale 1, a draw of 0.5 gives 1.25.
        boid->local.scale = boidsScale + 0.5f * boidsScale * u4;
        boid->dirtySphBound();
        boid->setInitialSRP(boid->getLocalSRP());
        Boid record;
        record.actor = boid;
        boids.add(record);
    }
}

// The dot before a three-letter extension is kept: "bird.abc" becomes "bird." in the script. The
// name must have passed isFileName.
eString eBoids::inlineBoidScript(const eString& boidName)
{
    return "?actor rybeczka { prop misc.mesh = " + boidName.left(boidName.length() - 3) +
           " prop misc.xref = true }";
}

// Without this the first update would take the distance from an old position as the owner's
// motion.
void eBoids::enter(State*)
{
    if (owner)
        lastOwnerPos = owner->getWorldSRP().position;
}

// Takes mates in index order and stops when the list is full, so a closer boid with a higher index
// can be left out. The result holds until the next call.
void eBoids::getNearestMate(int index)
{
    mateCount = 0;
    const ePoint3& p = boids[index].actor->getLocalSRP().position;
    const float reach = neighbourhood;
    for (int j = 0; j < boids.length() && mateCount < kMaxMates; ++j) {
        if (j == index)
            continue;
        if ((boids[j].actor->getLocalSRP().position - p).length() < reach)
            mates[mateCount++] = j;
    }
}

void eBoids::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a)
        return;
    // Without an animation the step is 0; a long frame, say 30, is cut to 1.1 so that no boid
    // leaps.
    float dt = animation ? animation->lastStep : 0.0f;
    if (dt > kMaxStep)
        dt = kMaxStep;

    ePoint3 carried(0.0f, 0.0f, 0.0f);
    if (boidName.length() != 0) {
        const ePoint3& at = a->getWorldSRP().position;
        box = eBox3(ePoint3(minX, minY, minZ) + at, ePoint3(maxX, maxY, maxZ) + at);
        // The owner's motion joins the steering sum below, so it turns the boids and does not
        // shift them directly. It is noted before the hero test, so frames without a hero do not
        // pile up into one jump.
        carried = at - lastOwnerPos;
        lastOwnerPos = at;
    }
    eTransform* hero = ePathCtrl::heroNode();
    if (!hero || boids.length() < 2)
        return;
    // update needs room for a margin of 1 at each wall; in a box 1 unit thick the lower limit
    // would lie above the upper one. Tested every time because the box may have just been rebuilt.
    if (!(box.max.x - box.min.x >= 2.0f && box.max.y - box.min.y >= 2.0f && box.max.z - box.min.z >= 2.0f))
        return;
    const ePoint3 h0 = hero->getWorldSRP().position;

    for (int i = 0; i < boids.length(); ++i) {
        Boid& r = boids[i];
        Actor* boid = r.actor;
        ePoint3 p = boid->getLocalSRP().position;
        getNearestMate(i);

        ePoint3 sep(0.0f, 0.0f, 0.0f), coh(0.0f, 0.0f, 0.0f), ali(0.0f, 0.0f, 0.0f);
        if (mateCount > 0) {
            for (int m = 0; m < mateCount; ++m) {
                const Boid& mate = boids[mates[m]];
                const ePoint3& q = mate.actor->getLocalSRP().position;
                const ePoint3 d = p - q;
                const float dd = d * d;
                // Dividing by the squared distance makes the push fade as 1/distance: 0.1 at 10
                // units. Under 1 unit the plain difference is used, which also avoids dividing by
                // zero when two boids coincide.
                sep = sep + (dd < 1.0f ? d : d / dd);
                coh = coh + (q - p);
                ali = ali + mate.direction;
            }
            // Cohesion and alignment are reduced to directions, so their weights alone set their
            // strength, while separation keeps its summed size.
            coh = (coh / float(mateCount)).normalize();
            ali = (ali / float(mateCount)).normalize();
        }

        const ePoint3 bound(wallForce(p.x - box.min.x, 1.0f) + wallForce(p.x - box.max.x, -1.0f),
                            wallForce(p.y - box.min.y, 1.0f) + wallForce(p.y - box.max.y, -1.0f),
                            wallForce(p.z - box.min.z, 1.0f) + wallForce(p.z - box.max.z, -1.0f));
        // A force above 0.5 means roughly within 2 units of a wall. The 0.01 steps are per update,
        // not scaled by dt.
        if (bound.length() > 0.5f)
            r.speed -= 0.01f;
        else if (r.speed < 1.0f)
            r.speed += 0.01f;

        const ePoint3 toHero = h0 - p;
        ePoint3 scatter(0.0f, 0.0f, 0.0f);
        const float heroDistance = toHero.length();
        if (heroDistance < heroRadius) {
            // A hero right on the boid pushes as from 0.1 away.
            const float reach = heroDistance < kEpsilon ? 0.1f : heroDistance;
            // At 100 units the push is 0.01 before heroInfluence, and with heroVelocityInfluence
            // 32 the speed gain is 0.32. The gain is added on every update in range; the clamp
            // further down limits the total.
            scatter = (p - h0) / (heroDistance < kEpsilon ? 0.01f : toHero * toHero);
            float gain = heroVelocityInfluence / reach;
            gain = gain < 0.01f ? 0.01f : gain > 1.0f ? 1.0f : gain;
            r.speed += gain;
        } else if (r.speed > 1.0f) {
            r.speed -= 0.01f;
        }

        const ePoint3 desired = (bound * boundInfluence + sep * separation + coh * coehesion +
                                 ali * aligement + scatter * heroInfluence + carried) *
                                dt;

        const ePoint3 n = desired.normalize();
        // Negative when the wanted direction agrees with the heading, positive when it opposes it.
        // With dt 1 and the default factors, a full reversal adds 0.04 and flying straight on
        // takes away 0.3.
        float t = -dt * (n * r.direction);
        if (t > 0.0f)
            t *= hardTurnSpeedIncrease;
        if (t < 0.0f)
            t *= easyTurnSpeedDecrease;
        // With a positive factor, climbing slows the boid and diving speeds it up.
        t -= dt * zDirectionSpeedChange * r.direction.z;
        const float s = r.speed + t;
        r.speed = s < minVelocityFactor ? minVelocityFactor : s > maxVelocityFactor ? maxVelocityFactor : s;

        // The index adds a small offset, 0.05 for boid 5, so boids at equal speed do not animate
        // in step.
        boid->setRate(animRateFactor * r.speed + float(i) / 100.0f, 0.0f);

        // desired is not normalized here, so a stronger force turns the boid faster: at 0.1, a
        // force of length 9 weighs as much as the old heading. Damping z before normalizing
        // flattens the path.
        ePoint3 v = r.direction * (1.0f - dirInterpolation) + desired * dirInterpolation;
        v.z *= zDirectionDumper;
        v = v.normalize();

        p = p + v * velocity * r.speed * dt;
        auto hold = [](float x, float lo, float hi) { return x < lo ? lo : x > hi ? hi : x; };
        // Staying 1 unit inside the walls also keeps the next wall forces small while the box
        // stands still.
        p.x = hold(p.x, box.min.x + 1.0f, box.max.x - 1.0f);
        p.y = hold(p.y, box.min.y + 1.0f, box.max.y - 1.0f);
        p.z = hold(p.z, box.min.z + 1.0f, box.max.z - 1.0f);
        boid->local.position = p;
        boid->dirtySphBound();
        r.direction = v;

        // The factor converts radians to 65536 steps per turn. Heading (0, -1) gives about a full
        // turn, so the model's front is -y; (0, 1) gives half a turn.
        const int yaw = int(10430.378f * (3.14159f + std::atan2(v.x, v.y)));
        const eQuat q1(ePoint3(0.0f, 0.0f, 1.0f), yaw, false);
        // Scales the height for the pitch alone; the path has already been set from v.
        float zz = v.z;
        if (zz > 0.0f)
            zz *= directionUpAlignFactor;
        if (zz < 0.0f)
            zz *= directionDownAlignFactor;
        const float g = std::sqrt(v.x * v.x + v.y * v.y);
        eQuat q = q1;
        // Level flight gives a pitch of 0, and a climb with zz equal to g about 8192, an eighth of
        // a turn. When the heading is almost vertical only the yaw is applied.
        if (g > 0.0001f) {
            const ePoint3 side = q1 * ePoint3(1.0f, 0.0f, 0.0f);
            const int pitch = int(10430.378f * (1.5707951f + std::atan2(-g, zz)));
            q = q1 * eQuat(side, pitch, false);
        }
        boid->local.rotation = q;
        boid->dirtySphBound();
    }
}

int eBoids::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const PlainProp& p : kPlainProps)
                e->enumFProp2(p.name, p.def);
            // These defaults are written out by hand and have to agree with the field initialisers
            // in the class.
            e->enumAutoFProp3("minX", MIN_X_KEY, 0.0f);
            e->enumAutoFProp3("minY", MIN_Y_KEY, 0.0f);
            e->enumAutoFProp3("minZ", MIN_Z_KEY, 0.0f);
            e->enumAutoFProp3("maxX", MAX_X_KEY, 0.0f);
            e->enumAutoFProp3("maxY", MAX_Y_KEY, 0.0f);
            e->enumAutoFProp3("maxZ", MAX_Z_KEY, 0.0f);
            e->enumAutoIProp3("numBoids", NUM_BOIDS_KEY, 8);
            e->enumAutoSProp3("boidName", BOID_NAME_KEY, "");
            e->enumAutoFProp3("boidsScale", BOIDS_SCALE_KEY, 1.0f);
            e->enumAutoBProp3("useXrefProxy", USE_XREF_PROXY_KEY, true);
        }
    }
    return eObject::handler(self, msg);
}
