#include "game/hero/edge.h"

#include "collision/ALBox.h"
#include "core/messages.h"
#include "game/camera/CameraTarget.h"
#include "game/hero/checkers.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "render/GeoEdge.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>

namespace {

constexpr uint32_t kClimb = 2;

// The world matrix of a node's parent transform (identity outside any).
eMatrix4 parentMatrixOf(eNode* node)
{
    const eTransform* t = node->getParentTransform();
    return (t ? t->getWorldSRP() : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f)).toMatrix4();
}

ePoint3 xyz(const ePoint4& p)
{
    return ePoint3(p.x, p.y, p.z);
}

ePoint3 apply(const eMatrix4& m, const ePoint3& p)
{
    ePoint3 r;
    m.xform43(r, p);
    return r;
}

} // namespace

// ---- eEdgeIsectAction

eBox3 eEdgeIsectAction::getBox()
{
    return eBox3(ePoint3(-20000, -20000, -20000), ePoint3(20000, 20000, 20000));
}

int eEdgeIsectAction::isectGeoEdges(eGeoEdge* node)
{
    const int count = node->edges ? node->edges->count : 0;
    // An odd last point has no partner and is no edge.
    for (int i = 0; i + 1 < count; i += 2)
        if (processEdge(node, i))
            return 2;
    return 0;
}

bool eEdgeIsectAction::processEdge(eGeoEdge* node, int i)
{
    if (!node->edges || i < 0 || i + 1 >= node->edges->count)
        return false;
    const eMatrix4 m = parentMatrixOf(node);
    ePoint3 e0 = xyz(node->edges->data[i]), e1 = xyz(node->edges->data[i + 1]);
    const ePoint3 w0 = apply(m, e0), w1 = apply(m, e1);

    // Into the detector's frame.
    const eQuat toHero(-heroRotation.x, -heroRotation.y, -heroRotation.z, heroRotation.w);
    const ePoint3 a = toHero * (w0 - heroPosition) - detectorOffset;
    const ePoint3 b = toHero * (w1 - heroPosition) - detectorOffset;

    // At least 10 to each side of the detector.
    if (!((a.x <= -10.0f || b.x <= -10.0f) && (a.x >= 10.0f || b.x >= 10.0f)))
        return false;
    const ePoint3 u = (b - a).normalize();
    if (std::fabs(u.x) < 0.000001f)
        return false;
    // Where the edge's line meets the plane x = 0.
    const ePoint3 x = a - u * (a.x / u.x);
    if ((x - a).length() > (b - a).length())
        return false;
    if (x.length() > detectorRadius)
        return false;

    // The grab point could not be carried back under a flattened parent.
    if (!(std::fabs(m.det()) >= 0.000001f))
        return false;
    const ePoint3 grab = heroPosition + heroRotation * (x + detectorOffset);
    ePoint3 v = ePoint3(w0.y - w1.y, w1.x - w0.x, 0.0f).normalize();
    if (v.x * (heroPosition.x - grab.x) + v.y * (heroPosition.y - grab.y) < 0.0f) {
        v = -v;
        std::swap(e0, e1);
    }
    edgeStart = e0;
    edgeEnd = e1;
    outwardNormal = v;
    edgeNode = node;
    found = true;
    grabPoint = apply(m.getInverse(), grab);
    return true;
}

// ---- eClimbWallChecker

int eClimbWallChecker::hit(const ePoint3& p, eGeometry* geometry, int, ePlane& plane)
{
    const ePhysicProp* prop = physicPropOf(geometry);
    if (!prop || (climbableOnly && prop->surfaceType != kClimb))
        return 0;
    const ePoint3 w = worldPointOf(objectTransform, p);
    // The nearest to the start; the first of equals stays.
    if (found && (point - start).length() <= (w - start).length())
        return 0;
    point = w;
    found = true;

    // The wall's horizontal normal, turned back towards the start; a
    // horizontal surface gives no facing.
    faceRotation(objectTransform.rotation * plane.n, (w - start).normalize(), 0.001f, rotation);
    return 0;
}

// ---- eEdgePhysics

E_REGISTER_CLASS(eEdgePhysics, 0x2df10, ePhysics, &eEdgePhysics::handler)

static GadgetMembers edgeMembers(&eEdgePhysics::_TypeInfo,
                                 {gadgetMember<&eEdgePhysics::hanging>(eEdgePhysics::HANGING),
                                  gadgetMember<&eEdgePhysics::d>(eEdgePhysics::DISTANCE),
                                  gadgetMember<&eEdgePhysics::H>(eEdgePhysics::HEIGHT)});

eEdgePhysics::eEdgePhysics() = default;
eEdgePhysics::~eEdgePhysics() = default;

void eEdgePhysics::begin(Actor* actor, State* state)
{
    eJumpPhysics::begin(actor, state);
    ownState = state;
    cameraTarget = static_cast<eCameraTarget*>(actor->findGadget(&eCameraTarget::_TypeInfo));
}

void eEdgePhysics::enter(State* state)
{
    eJumpPhysics::enter(state);
    ePoint3 pos;
    eQuat rot;
    computeWorldEdgeNavy(pos, rot, PIVOT_ONLY);
}

void eEdgePhysics::leave(State* state)
{
    eJumpPhysics::leave(state);
    if (state == ownState)
        if (eCameraTarget* target = cameraTarget)
            target->disableFixedPivotPt();
}

void eEdgePhysics::update(eAnimate* animation)
{
    eJumpPhysics::update(animation);
}

bool eEdgePhysics::computeWorldEdgeNavy(ePoint3& pos, eQuat& rot, int mode)
{
    const eHistory::EdgeRecord& edge = history->edge;
    // No ledge recorded, or it has died: the hero and the pivot stay as they
    // are.
    eGeoEdge* node = edge.node;
    if (!node)
        return false;
    const ePoint3 g = apply(parentMatrixOf(node), edge.grab);
    if (mode == PIVOT_ONLY || mode == PIVOT_AND_FRAME)
        if (eCameraTarget* target = cameraTarget)
            target->enableAndSetFixedPivotPt(g);
    if (mode == PIVOT_ONLY)
        return true;
    ePoint3 v(edge.normal.x, edge.normal.y, 0.0f);
    v.unify();
    rot = yawRotation(std::atan2(v.x, v.y));
    pos = g - rot * ePoint3(0.0f, -d, H);
    return true;
}

bool eEdgePhysics::checkCutCollision(const ePoint3& from, const ePoint3& to)
{
    const ePoint3 way = to - from;
    const int n = wayStepCount(way);
    const ePoint3 step = way / float(n);
    ePoint3 pos = from;
    for (int i = 0; i < n; ++i) {
        pos = pos + step;
        runQuery(pos);
        query.computeWallResponse(pos, ePoint3(0.0f, 0.0f, 0.0f));
        if (query.getResponse().length() > 0.005f || query.isAcuteEdgesSet() || query.isLocked())
            return true;
    }
    return false;
}

void eEdgePhysics::collisionResponse()
{
    eHistory& hist = *history;
    if (!hanging) {
        eJumpPhysics::collisionResponse();
        hist.setParent(nullptr);
        hist.edge.node = nullptr;
        return;
    }
    ePoint3 pos = startSRP.position;
    eQuat rot = startSRP.rotation;
    // Without a ledge the hero stays where the update began.
    computeWorldEdgeNavy(pos, rot, PIVOT_AND_FRAME);
    targetSRP.position = pos;
    targetSRP.rotation = rot;
    displacement = ePoint3(0.0f, 0.0f, 0.0f);
    // Contacts, ground, ceiling, flags and the camera pivot are refreshed
    // while the hanging frame wins.
    ePhysics::collisionResponse();
    targetSRP.position = pos;
    hist.setParent(hist.edge.node);
    hist.acuteEdge = false;
}

ePoint3 eEdgePhysics::padResponse()
{
    targetSRP = ctrlDelta + targetSRP;
    if (hanging)
        return targetSRP.position - startSRP.position;
    eQuat r;
    if (allowRotation && turnTowardsStick(r, rotInertia))
        targetSRP.rotation = r;
    if (!history->getGeoParent())
        targetSRP.position = targetSRP.position + history->platformVelocity * frameStep;
    return targetSRP.position - startSRP.position;
}

int eEdgePhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoBProp3("hanging", HANGING, false);
            e->enumAutoFProp3("d", DISTANCE, 0.0f);
            e->enumAutoFProp3("H", HEIGHT, 0.0f);
            e->enumEvent("breakEdge", nullptr);
        }
    return eJumpPhysics::handler(self, msg);
}
