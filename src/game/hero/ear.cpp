#include "game/hero/ear.h"

#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "collision/Plane.h"
#include "core/messages.h"
#include "game/camera/CameraTarget.h"
#include "game/hero/checkers.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "game/hero/sphereResponseIA.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eEarWalkPhysics, 0x2df06, ePhysics, &eEarWalkPhysics::handler)

static GadgetMembers earWalkMembers(&eEarWalkPhysics::_TypeInfo,
                                   {gadgetMember<&eEarWalkPhysics::hangHeight>(eEarWalkPhysics::HANG_HEIGHT)});

namespace {

constexpr int kEarwalk = 3;
constexpr int kKillWater = 0x30000009;

// The nearest ceiling above p (type, point, triangle, geometry, normal).
void traceUp(eHeroVerticalTrace& trace, const ePoint3& p, eALBox* box)
{
    trace.start = p;
    trace.end = p + ePoint3(0.0f, 0.0f, 400.0f);
    trace.ceilingThreshold = trace.groundThreshold = p.z;
    trace.setNoCollideMask(32);
    trace.skipWater = trace.skipHurting = true;
    if (box)
        trace.iterateColliders(box);
}

} // namespace

eEarWalkPhysics::eEarWalkPhysics() = default;
eEarWalkPhysics::~eEarWalkPhysics() = default;

void eEarWalkPhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    cameraTarget = static_cast<eCameraTarget*>(actor->findGadget(&eCameraTarget::_TypeInfo));
    ownState = state;
}

void eEarWalkPhysics::enter(State* state)
{
    ePhysics::enter(state);
    if (state != ownState)
        return;
    inside = true;
    // Until a ceiling is found the hero hangs where it is.
    lastCeilingPoint = owner->local.position + ePoint3(0.0f, 0.0f, hangHeight);
}

void eEarWalkPhysics::leave(State* state)
{
    if (state == ownState) {
        if (eCameraTarget* target = cameraTarget)
            target->disableFixedPivotPt();
        inside = false;
    }
    ePhysics::leave(state);
}

void eEarWalkPhysics::restart()
{
    inside = false;
}

void eEarWalkPhysics::update(eAnimate* animation)
{
    if (!inside)
        std::printf("update outside .enter/.leave pair.\n");
    ePhysics::update(animation);
}

ePoint3 eEarWalkPhysics::padResponse()
{
    return turningPadResponse(0.1f);
}

void eEarWalkPhysics::collisionResponse()
{
    eHistory& h = *history;
    const ePoint3 zero(0.0f, 0.0f, 0.0f);
    const ePoint3 hang(0.0f, 0.0f, hangHeight);
    const int n = subStepCount(displacement);
    const ePoint3 step = displacement / float(n);
    ePoint3 pos = startSRP.position;

    int ceilType, groundKind;
    ePoint3 ceilPoint, ceilNormal, groundPoint, groundNormal;
    h.checkVerticalBounding(ceilType, ceilPoint, ceilNormal, groundKind, groundPoint, groundNormal, pos, nullptr);
    if (ceilType == kKillWater)
        h.toggleEnvFlagOn(eHistory::ENV_UNDER_KILL_WATER);

    const ePoint3 wanted = displacement.normalize();
    for (int i = 0; i < n; ++i) {
        pos = pos + step;
        // The EARWALK ceiling gives a traced ceiling point but no walls.
        query.materials.setIfCheckMaterial(kEarwalk, false);
        query.materials.setIfTraceMaterial(kEarwalk, true);
        runQuery(pos);
        if (query.materials.ifAnyHurtObjectFound())
            h.toggleEnvFlagOn(eHistory::ENV_HURT_OBJECT);

        query.computeWallResponse(pos, zero);
        const ePoint3 wall = query.getResponse();
        pos = pos + wall;
        if (query.isLocked())
            h.setGroundType(0);

        query.computeCeilResponse(pos, 30.0f + hangHeight);
        const bool found = query.getCeilPoint(ceilingPoint);
        // A wall pushing back by more than 120 degrees ends the move where
        // the hero last hung.
        if (wall.normalize() * wanted < -0.5f) {
            pos = lastCeilingPoint - hang;
            break;
        }
        if (found && query.getCeilType() == kEarwalk) {
            pos = ceilingPoint - hang;
            lastCeilingPoint = ceilingPoint;
        } else if (getCeilSlidingPoint(pos, lastCeilingPoint - hang)) {
            lastCeilingPoint = pos + hang;
        }
    }
    targetSRP.position = pos;
    if (eCameraTarget* target = cameraTarget; target && inside)
        target->enableAndSetFixedPivotPt(pos - ePoint3(0.0f, 0.0f, target->_lookAtH));
}

bool eEarWalkPhysics::triangleCorners(const eGeoSet& set, int t, ePoint3 corners[3])
{
    if (t < 0 || set.currentBuffer < 0 || set.currentBuffer > 1)
        return false;
    const eTriSource src = triSourceOf(set);
    const unsigned first = unsigned(t) & ~kStripParity;
    if (!src.positions || first + 2u >= unsigned(src.cornerCount()))
        return false;
    int v[3];
    src.corners(unsigned(t), v);
    for (int k = 0; k < 3; ++k) {
        if (v[k] < 0 || v[k] >= src.positionCount)
            return false;
        corners[k] = src.positions[v[k]];
    }
    return true;
}

bool eEarWalkPhysics::getCeilSlidingPoint(ePoint3& out, ePoint3 p)
{
    eALBox* box = owner->getALBox();
    out = p;
    eHeroVerticalTrace above;
    traceUp(above, p, box);
    eGeometry* geometry = above.ceilingGeometry;
    if (above.ceilingType != kEarwalk || above.ceilingTriangle < 0 || !geometry ||
        !geometry->instanceOf(&eTriMesh::_TypeInfo))
        return false;
    const eGeoSet* set = static_cast<eTriMesh*>(geometry)->getGeoSet();
    ePoint3 local[3];
    if (!set || !triangleCorners(*set, above.ceilingTriangle, local))
        return false;
    const eTransform* t = geometry->getParentTransform();
    const eMatrix4 m = (t ? t->getWorldSRP() : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f)).toMatrix4();
    ePoint3 w[3];
    for (int k = 0; k < 3; ++k)
        m.xform43(w[k], local[k]);
    const ePoint3& normal = above.ceilingNormal;

    // Each edge with its side plane, through the corner it starts from.
    const ePoint3 edges[3] = {(w[0] - w[1]).normalize(), (w[2] - w[0]).normalize(), (w[1] - w[2]).normalize()};
    const ePoint3* through[3] = {&w[1], &w[0], &w[2]};
    const ePoint3 q = p + ePoint3(0.0f, 0.0f, hangHeight);
    int nearest = 0;
    float best = 0.0f;
    for (int k = 0; k < 3; ++k) {
        ePlane side;
        ePlane_create(side, normal ^ edges[k], *through[k]);
        const float distance = std::fabs(side.distance(q));
        if (k == 0 || distance < best) {
            best = distance;
            nearest = k;
        }
    }
    const ePoint3& e = edges[nearest];
    const ePoint3 slid = p + e * (e * displacement);

    eHeroVerticalTrace there;
    traceUp(there, slid, box);
    if (there.ceilingType != kEarwalk)
        return false;
    out = there.ceilingPoint - ePoint3(0.0f, 0.0f, hangHeight);
    return true;
}

int eEarWalkPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoFProp3("hangHeight", HANG_HEIGHT, 110.0f);
        }
    return eBasePhysics::handler(self, msg);
}
