/*
 * Keeps the state of a circular camera zone: whether the target is inside, for how long, and how
 * much extra height is left above the ceiling. begin hands the gadget to the game camera and finds
 * two face nodes beside the actor. The clock moves through targetIsInside alone, since update does
 * nothing. Entry sets the faces' no-collision bit; leaving clears it on request, while restart and
 * destruction clear it regardless.
 */
#include "game/camera/CameraDeflector.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "game/camera/GameCamera.h"
#include "scene/Group.h"
#include "script/Actor.h"

#include <algorithm>

E_REGISTER_CLASS(eCameraDeflector, 0xc3a0002, Gadget, &eCameraDeflector::handler)

static GadgetMembers deflectorMembers(&eCameraDeflector::_TypeInfo,
                                      {gadgetMember<&eCameraDeflector::r1>(eCameraDeflector::R1),
                                       gadgetMember<&eCameraDeflector::h1>(eCameraDeflector::H1),
                                       gadgetMember<&eCameraDeflector::h12>(eCameraDeflector::H12),
                                       gadgetMember<&eCameraDeflector::r2>(eCameraDeflector::R2),
                                       gadgetMember<&eCameraDeflector::h2>(eCameraDeflector::H2)});

// A deflector that goes while the target is inside gives its faces back:
// nothing else would.
eCameraDeflector::~eCameraDeflector()
{
    setFacesCollision(true);
}

ePoint3 eCameraDeflector::ownerPosition() const
{
    return owner ? owner->world.position : ePoint3(0.0f, 0.0f, 0.0f);
}

void eCameraDeflector::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    // With another kind of observer nothing is registered, but the faces are still looked up.
    if (observer && observer->instanceOf(&eGameCamera::_TypeInfo))
        static_cast<eGameCamera*>(observer)->registerDeflector(this);
    eGroup* group = actor ? actor->getParent() : nullptr;
    _woodFaces = group ? group->findNode(eString(kWoodFacesName)) : nullptr;
    _faces = group ? group->findNode(eString(kFacesName)) : nullptr;
    if (r1 == r2)
        warningf("eCameraDeflector %s: r1 equals r2 (%g); the ceiling steps to h1 + h12 at r1.", *getName(), r1);
}

void eCameraDeflector::update(eAnimate*) {}

void eCameraDeflector::restart()
{
    _extraHeight = 0.0f;
    _insideTime = kOutside;
    setFacesCollision(true);
}

void eCameraDeflector::debugDraw() {}

void eCameraDeflector::setFacesCollision(bool collide)
{
    for (eNode* node : {_woodFaces.get(), _faces.get()})
        if (node) {
            // Only the camera bit changes: a mask of 0x0A becomes 0x02 when the faces block again,
            // so the other bits keep their meaning for other queries.
            const unsigned mask = node->noCollisionFlags;
            node->setNoCollisionFlags(collide ? mask & ~kCameraNoCollide : mask | kCameraNoCollide);
        }
}

void eCameraDeflector::targetIsInside(float dt, float h)
{
    // h counts only on the call that enters. A height of 100 eases over 15 + 10 = 25 time units,
    // and from 300 upwards the time stays at 45. The clock has to be set to 0 here, because adding
    // dt to kOutside would be lost in rounding.
    if (!isInside()) {
        _extraHeight = h;
        _easeTime = 15.0f + std::min(h / 10.0f, 30.0f);
        _insideTime = 0.0f;
        setFacesCollision(false);
    }
    _insideTime += dt;
}

void eCameraDeflector::targetIsOutside(bool restoreCollision)
{
    _insideTime = kOutside;
    // Without the request the faces stay open to the camera until a later call with it, a restart
    // or the destructor.
    if (restoreCollision)
        setFacesCollision(true);
}

float eCameraDeflector::getExtraHeight() const
{
    // A positive height always has an ease time of at least 15.
    if (!isInside() || !(_extraHeight > 0.0f))
        return 0.0f;
    const float u = _insideTime / _easeTime;
    if (u >= 1.0f)
        return 0.0f;
    return _extraHeight * (1.0f - ease(u, 0.5f, 0.5f));
}

int eCameraDeflector::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("r1", R1, 470.0f);
            e->enumAutoFProp3("h1", H1, 180.0f);
            e->enumAutoFProp3("h12", H12, -30.0f);
            e->enumAutoFProp3("r2", R2, 750.0f);
            e->enumAutoFProp3("h2", H2, 500.0f);
        }
    return eObject::handler(self, msg);
}
