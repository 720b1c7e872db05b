#include "scene/Zone.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/Matrix.h"
#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eALZoneSensor, 0xfe10, eALBox, &eObject::handler)
E_REGISTER_ABSTRACT(eZone, 0xfe01, eNode, &eZone::handler)
E_REGISTER_CLASS(eBoxZone, 0xfe02, eZone, &eZone::handler)
E_REGISTER_CLASS(eSphereZone, 0xfe03, eZone, &eZone::handler)
E_REGISTER_CLASS(eCylinderZone, 0xfe04, eZone, &eZone::handler)

int eZone::_InstanceCount = 0;
eZone* eZone::_FirstLive = nullptr;

namespace {

// The box from a to b on each axis, whichever is larger: a negative scale
// must not hand the broad phase a reversed interval.
void setOrdered(eALBox* box, const ePoint3& a, const ePoint3& b)
{
    box->set(ePoint3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
             ePoint3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
}

// The box around the placement's position reaching scale × across on x and
// y and scale × up on z; the rotation plays no part.
void fitUpright(eALBox* box, const eSRP& placement, float across, float up)
{
    if (!box)
        return;
    const ePoint3 half(placement.scale * across, placement.scale * across, placement.scale * up);
    setOrdered(box, placement.position - half, placement.position + half);
}

// A node held for the length of a send that may release it; an object that
// nothing counts is not taken (the hold's release would destroy it).
eRef<eNode> holdDuringSend(eNode* node)
{
    return eRef<eNode>(node && node->getRefCount() > 0 ? node : nullptr);
}

} // namespace

// ---------------------------------------------------------------- sensor

eALZoneSensor::eALZoneSensor(eALZoneSensor& source, eCloner& cloner) : eALBox(source, cloner), kindName(source.kindName) {}

eALZoneSensor::~eALZoneSensor() = default;

eObject* eALZoneSensor::clone(eCloner& cloner)
{
    return new eALZoneSensor(*this, cloner);
}

const eTypeInfo* eALZoneSensor::getFilterClass()
{
    return &Actor::_TypeInfo;
}

bool eALZoneSensor::accepts(const eNode* n) const
{
    return n && n->instanceOf(&Actor::_TypeInfo) && static_cast<const Actor*>(n)->isKindOf(*kindName);
}

void eALZoneSensor::beginOverlap(eALBox* other)
{
    if (accepts(other->node))
        colliders.add(other->node);
}

void eALZoneSensor::endOverlap(eALBox* other)
{
    eNode* n = other->node;
    if (!n)
        return;
    // A listed node leaves whatever it is now: a dying actor is no longer an
    // Actor when its box leaves the lists, and a script may change its kind.
    const int i = colliders.find(n);
    if (i >= 0) {
        colliders[i] = colliders[colliders.count - 1];
        colliders.pop();
    } else if (accepts(n)) {
        dprintf("collider not found: %s in %s \n", *n->name, node ? *node->name : "");
    }
}

void eALZoneSensor::serialize(eArchive& ar)
{
    eALBox::serialize(ar);
    const eTypeInfo* filter = getFilterClass();
    ar << filter;
    int count = 0;
    ar.swap4(&count);
    if (ar.isLoading() && count > 0)
        errorf("eALZoneSensor: nonzero number of colliders in stream.");
    if (ar.version() >= 117)
        ar << kindName;
    else if (ar.isLoading())
        kindName = "Hero";
}

// ---------------------------------------------------------------- zone

eZone::eZone()
{
    flags |= NODE_PASS3;
    ++_InstanceCount;
    link();
    name = "Zone";
    eALZoneSensor* sensor = new eALZoneSensor;
    sensor->init(this, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
}

eZone::eZone(eZone& source, eCloner& cloner)
    : eNode(source, cloner), enterActions(source.enterActions, cloner), leaveActions(source.leaveActions, cloner)
{
    ++_InstanceCount;
    link();
}

eZone::~eZone()
{
    unlink();
    inside.create(0, 0);
    --_InstanceCount;
}

void eZone::link()
{
    nextLive = _FirstLive;
    if (_FirstLive)
        _FirstLive->prevLive = this;
    _FirstLive = this;
}

void eZone::unlink()
{
    if (prevLive)
        prevLive->nextLive = nextLive;
    else
        _FirstLive = nextLive;
    if (nextLive)
        nextLive->prevLive = prevLive;
    prevLive = nextLive = nullptr;
}

void eZone::forgetActor(const eNode* actor)
{
    for (eZone* z = _FirstLive; z; z = z->nextLive)
        for (InsideInfo& e : z->inside)
            if (e.collider == actor)
                e.collider = nullptr;
}

eALZoneSensor* eZone::getSensor() const
{
    eALBox* box = alBox;
    return box && box->instanceOf(&eALZoneSensor::_TypeInfo) ? static_cast<eALZoneSensor*>(box) : nullptr;
}

void eZone::emptyInsideInfo()
{
    inside.create(0, 0);
}

int eZone::handler(eObject* self, eMsg* msg)
{
    eZone* zone = static_cast<eZone*>(self);
    const eString& n = msg->name;
    if (zone) {
        if (n == "execEnterActions") {
            zone->enterActions.exec(zone, nullptr);
            return 1;
        }
        if (n == "execLeaveActions") {
            zone->leaveActions.exec(zone, nullptr);
            return 1;
        }
        if (n == "emptyInsideInfo") {
            zone->emptyInsideInfo();
            return 1;
        }
    }
    if (n == "enum" && msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        eEnumMsg* e = static_cast<eEnumMsg*>(msg);
        e->enumMsg("execEnterActions", nullptr);
        e->enumMsg("execLeaveActions", nullptr);
        e->enumMsg("emptyInsideInfo", nullptr);
    }
    return eNode::handler(self, msg);
}

void eZone::update(eAnimate*, float, float, const eSRP* parentWorld, bool parentMoved)
{
    // A zone is not a transform: its frame is its parent's world placement.
    const eSRP placement = parentWorld ? *parentWorld : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    if (parentMoved || (flags & NODE_WORLD_CHANGED)) {
        updateALBox(placement);
        flags &= ~NODE_WORLD_CHANGED;
    }
    // Held: a send may give the zone another box.
    eRef<eALBox> sensorHold(getSensor());
    eALZoneSensor* sensor = static_cast<eALZoneSensor*>(static_cast<eALBox*>(sensorHold));
    if ((!sensor || sensor->colliders.count == 0) && inside.count == 0)
        return;

    for (InsideInfo& e : inside)
        e.stillInside = 0;

    // Sends may change both lists: each index is checked against the count
    // as it is then.
    if (sensor && sensor->colliders.count) {
        eMatrix4 toZone;
        placement.toInverseMatrix4(toZone);
        for (int i = 0; i < sensor->colliders.count; ++i) {
            // Only actors enter the list (beginOverlap), and a dying one
            // leaves it before it is gone.
            eNode* actor = static_cast<eNode*>(sensor->colliders[i]);
            ePoint3 raised = static_cast<eTransform*>(actor)->world.position;
            raised.z += 50.0f;
            ePoint3 p;
            toZone.xform43(p, raised);
            if (!pointInside(p))
                continue;
            bool known = false;
            for (InsideInfo& e : inside)
                if (e.collider == actor) {
                    e.stillInside = 1;
                    known = true;
                    break;
                }
            if (known)
                continue;
            // An actor that dies during the send is forgotten as it dies,
            // which is after it is listed here.
            eRef<eNode> hold = holdDuringSend(actor);
            enterActions.exec(this, actor);
            InsideInfo entry;
            entry.collider = actor;
            entry.stillInside = 1;
            inside.add(entry);
        }
    }

    // The entry goes before its sends run, so a send that changes the list
    // (restart, "emptyInsideInfo") cannot leave it behind or fire it twice.
    for (int i = 0; i < inside.count;) {
        if (inside[i].stillInside) {
            ++i;
            continue;
        }
        eNode* gone = inside[i].collider;
        inside[i] = inside[inside.count - 1];
        inside.pop();
        leaveActions.exec(this, gone);
    }
}

void eZone::restart(eAnimate* anim)
{
    emptyInsideInfo();
    eNode::restart(anim);
    leaveActions.restart();
    enterActions.restart();
}

void eZone::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    unsigned char marker = 1;
    ar.swap1(&marker);
    int count = inside.count;
    ar.swap4(&count);
    if (ar.isLoading()) {
        // An entry takes at least a reference tag and its mark.
        const unsigned n = ar.checkCount(unsigned(count), 5);
        inside.create(0, int(n));
        for (unsigned i = 0; i < n; ++i) {
            Actor* actor = nullptr;
            ar.serializeObject(actor);
            InsideInfo entry;
            entry.collider = actor;
            ar.swap1(&entry.stillInside);
            inside.add(entry);
        }
    } else {
        for (InsideInfo& e : inside) {
            eSerializable* s = e.collider;
            ar.serializeObject(s);
            ar.swap1(&e.stillInside);
        }
    }
    enterActions.serialize(ar);
    leaveActions.serialize(ar);
    if (ar.isLoading())
        flags |= NODE_WORLD_CHANGED;
}

// ---------------------------------------------------------------- shapes

eBoxZone::eBoxZone(const eBox3& b) : box(b) {}

eBoxZone::eBoxZone(eBoxZone& source, eCloner& cloner) : eZone(source, cloner), box(source.box) {}

eObject* eBoxZone::clone(eCloner& cloner)
{
    return new eBoxZone(*this, cloner);
}

void eBoxZone::serialize(eArchive& ar)
{
    eZone::serialize(ar);
    ar << box.min << box.max;
}

void eBoxZone::updateALBox(const eSRP& placement)
{
    eALBox* sensor = alBox;
    if (!sensor)
        return;
    eMatrix4 m;
    placement.toMatrix4(m);
    eBox3 placed;
    m.xform43(placed, box);
    sensor->set(placed);
}

bool eBoxZone::pointInside(ePoint3& p)
{
    return box.min.x <= p.x && box.min.y <= p.y && box.min.z <= p.z && p.x <= box.max.x && p.y <= box.max.y &&
           p.z <= box.max.z;
}

eSphereZone::eSphereZone(eSphereZone& source, eCloner& cloner)
    : eZone(source, cloner), centre(source.centre), radius(source.radius)
{
}

eObject* eSphereZone::clone(eCloner& cloner)
{
    return new eSphereZone(*this, cloner);
}

void eSphereZone::serialize(eArchive& ar)
{
    eZone::serialize(ar);
    ar << centre;
    ar.swap4(&radius);
}

void eSphereZone::updateALBox(const eSRP& placement)
{
    fitUpright(alBox, placement, radius, radius);
}

bool eSphereZone::pointInside(ePoint3& p)
{
    const ePoint3 d = p - centre;
    return d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius;
}

eCylinderZone::eCylinderZone(eCylinderZone& source, eCloner& cloner)
    : eZone(source, cloner), centre(source.centre), height(source.height), radius(source.radius)
{
}

eObject* eCylinderZone::clone(eCloner& cloner)
{
    return new eCylinderZone(*this, cloner);
}

void eCylinderZone::serialize(eArchive& ar)
{
    eZone::serialize(ar);
    ar << centre;
    ar.swap4(&height);
    ar.swap4(&radius);
}

void eCylinderZone::updateALBox(const eSRP& placement)
{
    fitUpright(alBox, placement, radius, height);
}

bool eCylinderZone::pointInside(ePoint3& p)
{
    return std::fabs(p.z) <= 0.5f * height && p.x * p.x + p.y * p.y <= radius * radius;
}
