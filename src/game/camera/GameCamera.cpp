/*
 * Produces the master view by blending a queue of views, each run by a slave camera's controller
 * or by the follow controller. A cut replaces the whole queue, a blend appends to it, and
 * evalFrame advances it in one to three sub-steps that mix the entries' eyes and look-at points
 * into the observer's position and direction. The queue is a ring read from oldest to newest, and
 * it must hold an entry by the time evalFrame evaluates it. A new follow controller is first only
 * scheduled; checkFollowCtrlChange makes it current, along with its camera target and the top
 * camera zone. After preRestart has emptied this state, a controller must be set again before
 * restart can place the view.
 */
#include "game/camera/GameCamera.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/fileio.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "scene/Ctrl.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/sceneActions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eGameCamera, 0xca4e7a2, eCamera, &eGameCamera::handler)

namespace {

// What getCtrl answers: an object, so that a caller that does call through
// it calls nothing.
class eInertCameraCtrl : public eCameraCtrl {
public:
    void eval(eObserver*, float, float) override {}
    void setTarget(ePivot*) override {}
    void reset(eObserver*) override {}
};

eCameraCtrl* inertCameraCtrl()
{
    // Counted once and never released: nobody's release can free it.
    static eInertCameraCtrl* marker = [] {
        auto* c = new eInertCameraCtrl;
        c->mkRef();
        return c;
    }();
    return marker;
}

// The class a parameter must have, looked up by name for classes that are
// not built into every program. Until such a class is registered any object
// passes.
bool isOfClassNamed(eRefCounter* object, const char* className)
{
    const eTypeInfo* type = eTypeInfo::getTypeInfoByName(className);
    return !type || object->instanceOf(type);
}

// The object an eRefMsg carries when it is of the class; null otherwise.
eRefCounter* refParam(eMsg* msg)
{
    return msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
}

// A missing or wrong parameter gives a warning and null, which the callers take as a request to
// drop.
eCamera* cameraParam(eMsg* msg)
{
    eRefCounter* p = refParam(msg);
    if (p && p->instanceOf(&eCamera::_TypeInfo))
        return static_cast<eCamera*>(p);
    warningf("%s: the parameter must be an eCamera; ignored.", *msg->name);
    return nullptr;
}

// Ties a message name to what it asks for. The handler scans the table, so a new row is enough to
// add another cut or blend message.
struct CameraRequest {
    const char* name;
    bool blend;
    ePathSearchType type;
};

constexpr CameraRequest kCameraRequests[] = {
    {"blend_to_camera", true, PATH_SEARCH_NONE},
    {"blend_to_camera_bidir_search", true, PATH_SEARCH_BIDIR},
    {"blend_to_camera_fwd_search", true, PATH_SEARCH_FWD},
    {"blend_to_camera_bkw_search", true, PATH_SEARCH_BKW},
    {"cut_to_camera", false, PATH_SEARCH_NONE},
    {"cut_to_camera_bidir_search", false, PATH_SEARCH_BIDIR},
    {"cut_to_camera_fwd_search", false, PATH_SEARCH_FWD},
    {"cut_to_camera_bkw_search", false, PATH_SEARCH_BKW},
};

void printNear(float value)
{
    std::printf("me->depthNear = %f\n", value);
}

} // namespace

const char* const STEERING_IMPOSSIBLE_ICON_NAME = "$CameraSteeringImpossibleIcon";

// ---- the follow controller handle

eCameraCtrl2Ref& eCameraCtrl2Ref::operator=(eCameraCtrl2* c)
{
    // The controller and its eRefCounter side are set together. A controller that has no such side
    // leaves the handle null rather than half filled.
    eObject* side = c ? c->queryInterface(&eRefCounter::_TypeInfo) : nullptr;
    ctrl = side ? c : nullptr;
    object = side ? static_cast<eRefCounter*>(side) : nullptr;
    return *this;
}

// ---- blend entries

const void* eGameCamera::BlendQueueEntry::ctrl() const
{
    // Serves as the entry's identity: updateBlendQueue compares these addresses to find entries
    // run by the same controller.
    if (slaveCamera)
        return static_cast<eCameraCtrl*>(cameraCtrl);
    return followCtrl.get();
}

// Runs the entry's controller and stores the resulting eye. An entry without a target also gets
// its look-at point here; one with a target has it placed by updateBlendQueue. The result is true
// when a path camera is ready to give the view back.
bool eGameCamera::BlendQueueEntry::updateOriginCtrl(eObserver* obs, float dt, float t)
{
    bool detach = false;
    if (slaveCamera) {
        if (cameraCtrl) {
            // The local reference holds the controller through its own eval, even if the entry
            // lets go of it meanwhile.
            eRef<eCameraCtrl> c = cameraCtrl;
            c->eval(obs, dt, t);
            // A path camera near its path's end may hand the view back.
            if (target)
                if (ePathCamCtrl* p = asPathCamCtrl(c))
                    detach = p->canDetach();
        }
        // A slave camera's controller leaves its eye in the observer's local position, whereas the
        // follow controller is asked for it.
        eye = obs->local.position;
    } else if (eCameraCtrl2* f = followCtrl) {
        f->eval(obs, dt, t);
        eye = f->getFinalEye();
    }
    if (!target) {
        if (slaveCamera && slaveCamera->lookAtTarget) {
            lookAt = slaveCamera->lookAtTarget->getWorldSRP().position;
        } else {
            ePoint3 view = obs->direction;
            // A zero direction can't be normalized; it is kept, and the look-at point then falls
            // on the eye.
            if (view.length() != 0.0f)
                view = view.normalize();
            // Without a slave camera, the game camera's own distance.
            float distance = eCamera::kDefaultOptimalDistance;
            if (slaveCamera)
                distance = slaveCamera->optimalDistance;
            else if (obs->instanceOf(&eCamera::_TypeInfo))
                distance = static_cast<eCamera*>(obs)->optimalDistance;
            lookAt = eye + view * distance;
        }
    }
    return detach;
}

// ---- construction

eGameCamera::eGameCamera() : eGameCamera(eString("Observer")) {}

eGameCamera::eGameCamera(const eString& cameraName) : eCamera(cameraName)
{
    loadShakingCameraOffsetCtrl();
}

eGameCamera::~eGameCamera()
{
    if (steeringImpossibleIcon && steeringImpossibleIcon->getParent())
        steeringImpossibleIcon->detach();
    steeringImpossibleIcon = nullptr;
    shakeOffsetCtrl = nullptr;
}

// Goes from the archive to the named dummy, to its transform, to the combined controller in that
// transform. Each check has to stand before the cast that relies on it.
void eGameCamera::loadShakingCameraOffsetCtrl()
{
    // A missing file has no dummy either: its message, not the file layer's.
    const bool absent = !theFactory.find(kShakeArchive, &loadObjectProxy) && !eFS::isInStreamMode() &&
                        !eFS::fileExists(*(eFS::getBuildPath() + kShakeArchive));
    eRef<eRefCounter> loaded = absent ? nullptr : theFactory.clone(kShakeArchive, &loadObjectProxy);
    eNode* dummy = nullptr;
    if (loaded && loaded->instanceOf(&eNode::_TypeInfo))
        dummy = ::findNode(static_cast<eNode*>(static_cast<eRefCounter*>(loaded)), eString(kShakeDummy));
    if (!dummy)
        errorf("%s: dummy '%s' not found.", kShakeArchive, kShakeDummy);
    if (!dummy->instanceOf(&eTransform::_TypeInfo))
        errorf("%s: dummy '%s' must be eTransform.", kShakeArchive, kShakeDummy);
    eCtrl<eSRP>* placement = static_cast<eTransform*>(dummy)->ctrl;
    if (!placement || !placement->instanceOf(&eSRPCombineCtrl::_TypeInfo))
        errorf("%s: xform of dummy '%s' hasn't eSRPCombineCtrl.", kShakeArchive, kShakeDummy);
    // Only the position part is kept; evalFrame samples it at shakeTime.
    shakeOffsetCtrl = static_cast<eSRPCombineCtrl*>(placement)->positionCtrl;
}

// ---- the node's operations

void eGameCamera::serialize(eArchive& ar)
{
    // Whole whatever the debug keys say, so that every file reads back.
    eCamera::serialize(ar);
}

void eGameCamera::commit()
{
    // Calls eTransform's commit by name, so nothing that a class between it and this one may add
    // is run.
    eTransform::commit();
}

void eGameCamera::begin()
{
    eNode::begin();
    createSteeringImpossibleIcon();
}

void eGameCamera::end()
{
    // The icon lives from begin to end. It is taken off its parent before the reference is
    // dropped, since a parent could otherwise go on showing it.
    if (steeringImpossibleIcon) {
        if (steeringImpossibleIcon->getParent())
            steeringImpossibleIcon->detach();
        steeringImpossibleIcon = nullptr;
    }
    eNode::end();
}

// Attaching and detaching do nothing, because the view comes from the queue and not from a
// controller on this node.
void eGameCamera::attachCtrl(eCameraCtrl*) {}

void eGameCamera::detachCtrl() {}

eCameraCtrl* eGameCamera::getCtrl()
{
    return inertCameraCtrl();
}

// Null has two meanings here: the queue is empty, or its newest entry is the follow controller.
eCamera* eGameCamera::getSlaveCamera() const
{
    return blendCount ? static_cast<eCamera*>(entry(blendCount - 1).slaveCamera) : nullptr;
}

// ---- the queue

eGameCamera::BlendQueueEntry eGameCamera::makeEntry(eCamera* camera, eCameraCtrl2* follow, float weight,
                                                    float blendTime) const
{
    // The controller and target are taken as they are now; a later change of follow controller or
    // camera target doesn't reach entries already queued.
    BlendQueueEntry e;
    e.weight = weight;
    e.startTime = blendClock;
    e.blendTime = blendTime;
    e.slaveCamera = camera;
    if (camera) {
        e.cameraCtrl = camera->getCtrl();
        // A slave camera gets the camera target only if it follows one. Without it,
        // updateOriginCtrl works out where the camera looks.
        e.target = camera->followsTarget ? static_cast<eCameraTarget*>(cameraTarget) : nullptr;
    } else {
        e.followCtrl = follow;
        e.target = cameraTarget;
    }
    return e;
}

void eGameCamera::clearQueue()
{
    // Assigning empty entries drops the references they held. With the head back at 0,
    // resetQueueTo can write slot 0 directly.
    for (BlendQueueEntry& e : blendEntries)
        e = BlendQueueEntry();
    blendHead = 0;
    blendCount = 0;
}

void eGameCamera::resetQueueTo(eCamera* camera, eCameraCtrl2* follow)
{
    // Built before the queue is cleared, because the queue may hold the last reference to the
    // camera or controller passed in. Blend time 0 keeps the weight at 1.
    BlendQueueEntry e = makeEntry(camera, follow, 1.0f, 0.0f);
    clearQueue();
    blendEntries[0] = e;
    blendCount = 1;
}

void eGameCamera::appendBlend(eCamera* camera, eCameraCtrl2* follow)
{
    // Starts at weight 0, so the new view has no influence until the blend clock moves on.
    BlendQueueEntry e = makeEntry(camera, follow, 0.0f, kBlendTime);
    if (blendCount == kQueueSize) {
        // A full ring gives up its oldest view rather than overwrite a live
        // entry.
        entry(0) = BlendQueueEntry();
        // The mask wraps the head and needs kQueueSize to be a power of two: with a size of 8,
        // head 7 goes to 0. The next oldest entry becomes the base of the blend.
        blendHead = (blendHead + 1) & (kQueueSize - 1);
        --blendCount;
    }
    entry(blendCount) = e;
    ++blendCount;
}

// A null camera means the follow controller. Both refusals come before any change, so an ignored
// cut leaves the current view running.
void eGameCamera::cutTo(eCamera* camera, ePathSearchType type)
{
    if (camera && !camera->getCtrl()) {
        warningf("cut to camera '%s' ignored: it carries no camera controller.", *camera->getName());
        return;
    }
    if (!camera && !followCtrl) {
        warningf("cut to the game camera ignored: no follow controller is set.");
        return;
    }
    if (eCameraTarget* t = cameraTarget)
        t->resetSamples();
    if (camera) {
        // Must come before the queue is reset: it may bring in a scheduled follow controller,
        // which changes the camera target that the new entry copies and may itself reset the
        // queue.
        resetSlaveCameraPathCtrl(camera, type);
        resetQueueTo(camera, nullptr);
        if (eCameraCtrl2* f = followCtrl)
            f->notifyCutToOtherCamera(camera);
    } else {
        eCameraCtrl2* f = followCtrl;
        f->reset(this);
        resetQueueTo(nullptr, f);
    }
}

void eGameCamera::blendTo(eCamera* camera, ePathSearchType type)
{
    if (camera) {
        // Asking again for the camera that is already newest doesn't restart its blend.
        if (blendCount && entry(blendCount - 1).slaveCamera == camera)
            return;
        if (!camera->getCtrl()) {
            warningf("blend to camera '%s' ignored: it carries no camera controller.", *camera->getName());
            return;
        }
        resetSlaveCameraPathCtrl(camera, type);
        appendBlend(camera, nullptr);
        return;
    }
    eCameraCtrl2* f = followCtrl;
    if (!f) {
        warningf("blend to the game camera ignored: no follow controller is set.");
        return;
    }
    // The target and the follow controller are prepared separately, and only when no queued entry
    // uses them. One still in the queue is part of the visible blend, and starting it afresh would
    // disturb that view.
    bool targetCarried = false, followEntered = false;
    for (int k = 0; k < blendCount; ++k) {
        const BlendQueueEntry& e = entry(k);
        targetCarried |= e.target.get() == cameraTarget.get();
        followEntered |= !e.slaveCamera && e.followCtrl.get() == f;
    }
    if (!targetCarried)
        f->resetTarget(this);
    if (!followEntered)
        f->blendTo(this);
    appendBlend(nullptr, f);
}

// The answer is 1 even when the parameter is refused, so the message counts as handled.
int eGameCamera::cutToCamera(eMsg* msg, ePathSearchType type)
{
    if (eCamera* camera = cameraParam(msg))
        cutTo(camera, type);
    return 1;
}

void eGameCamera::resetSlaveCameraPathCtrl(eCamera* camera, ePathSearchType type)
{
    eRef<eCameraCtrl> c = camera->getCtrl();
    ePathCamCtrl* p = asPathCamCtrl(c);
    if (!p)
        return;
    // A scheduled follow controller is taken over first, so that the path controller gets the
    // target that belongs to it. Controllers that don't run on a path have already returned.
    checkFollowCtrlChange();
    p->setCameraTarget(cameraTarget);
    p->reset2(this, type);
}

void eGameCamera::setFollowCtrl(eCameraCtrl2* ctrl, bool cut)
{
    // The request is compared with the controller that is due next. With A current and B
    // scheduled, asking for B changes nothing, while asking for A replaces B. Null withdraws a
    // scheduled change but leaves the current controller in place.
    eCameraCtrl2* pending = scheduledFollowCtrl ? scheduledFollowCtrl.get() : followCtrl.get();
    if (ctrl == pending)
        return;
    scheduledFollowCtrl = ctrl;
    cutOnChange = cut;
}

void eGameCamera::checkFollowCtrlChange()
{
    eCameraCtrl2* next = scheduledFollowCtrl;
    if (!next)
        return;
    // The current handle takes the controller before the scheduled one lets go, so it stays
    // referenced throughout.
    followCtrl = next;
    scheduledFollowCtrl = nullptr;
    handOverZone();
    eObject* side = next->queryInterface(&eCameraTarget::_TypeInfo);
    cameraTarget = side && side->instanceOf(&eCameraTarget::_TypeInfo) ? static_cast<eCameraTarget*>(side) : nullptr;
    // The reset comes after the zone and the camera target are in place, so the controller can
    // start from both.
    next->reset(this);
    if (eCamera* slave = getSlaveCamera())
        if (ePathCamCtrl* p = asPathCamCtrl(slave->getCtrl()))
            p->setCameraTarget(cameraTarget);
    // Without a cut, the queue stays as it is and the new controller enters with a later cut or
    // blend.
    if (cutOnChange)
        resetQueueTo(nullptr, next);
}

void eGameCamera::updateBlendQueue(float dt, float frac)
{
    // Weights; an entry that has fully blended in drops every older one.
    if (blendCount > 1) {
        // The newest entry at weight 1 hides all older ones. If entry 2 of four is done, entries 0
        // and 1 are released, the head moves on by 2 and two entries remain.
        int drop = 0;
        for (int k = 1; k < blendCount; ++k) {
            BlendQueueEntry& e = entry(k);
            if (e.blendTime > 0.0f) {
                const float elapsed = blendClock - e.startTime;
                // An entry started at 100 with a blend time of 20 has weight 0.5 when the clock
                // reads 110.
                e.weight = elapsed > e.blendTime ? 1.0f : elapsed / e.blendTime;
            }
            if (e.weight == 1.0f)
                drop = k;
        }
        for (int k = 0; k < drop; ++k)
            entry(k) = BlendQueueEntry();
        blendHead = (blendHead + drop) & (kQueueSize - 1);
        blendCount -= drop;
    }

    ePoint3 L(0.0f, 0.0f, 0.0f), E(0.0f, 0.0f, 0.0f);
    // Targets already advanced this sub-step: one named by several entries
    // (blended away and back) must not run its clocks twice.
    eCameraTarget* advanced[kQueueSize];
    // An entry adds at most one target, and the queue holds at most kQueueSize entries, so the
    // array is large enough.
    int advancedCount = 0;
    for (int i = 0; i < blendCount; ++i) {
        BlendQueueEntry& e = entry(i);
        // An older entry with the same controller has run it this sub-step;
        // one with the same view target has placed the look-at point.
        int origin = -1, targetSource = -1;
        for (int o = 0; o < i && (origin < 0 || targetSource < 0); ++o) {
            const BlendQueueEntry& older = entry(o);
            if (origin < 0 && older.ctrl() == e.ctrl())
                origin = o;
            // An entry with a target borrows the look-at point of an older one with the same
            // controller and no target. An entry without a target borrows it when both slave
            // cameras name the same target.
            if (targetSource < 0) {
                bool shares;
                if (e.target)
                    shares = older.ctrl() == e.ctrl() && !older.target;
                else
                    shares = !older.target && e.slaveCamera && older.slaveCamera && e.slaveCamera->getTarget() &&
                             e.slaveCamera->getTarget() == older.slaveCamera->getTarget();
                if (shares)
                    targetSource = o;
            }
        }
        if (targetSource < 0)
            if (eCameraTarget* t = e.target) {
                if (std::find(advanced, advanced + advancedCount, t) == advanced + advancedCount) {
                    t->preEval(dt, frac);
                    advanced[advancedCount++] = t;
                }
                e.lookAt = t->getLookAtPt();
            }
        // Only the newest entry may give the view back, so a path camera that is already being
        // blended away can't start another blend.
        if (origin < 0)
            if (e.updateOriginCtrl(this, dt, blendClock) && i == blendCount - 1)
                blendTo(nullptr, PATH_SEARCH_NONE);
        const ePoint3 sourceLookAt = targetSource < 0 ? e.lookAt : entry(targetSource).lookAt;
        const ePoint3 sourceEye = origin < 0 ? e.eye : entry(origin).eye;
        // The oldest entry is the base, whatever its weight, and each newer one pulls the result
        // towards itself. With eyes at 0, 10 and 20 and eased weights of 0.5, the result goes from
        // 0 to 5 to 12.5.
        if (i == 0) {
            L = sourceLookAt;
            E = sourceEye;
        } else {
            const float w = ease(e.weight, 0.5f, 0.5f);
            L = L + (sourceLookAt - L) * w;
            E = E + (sourceEye - E) * w;
        }
    }

    local.position = E;
    // The newest entry decides how the view is aimed: through the camera target if it has one,
    // otherwise straight along the line from eye to look-at point.
    if (blendCount && entry(blendCount - 1).target) {
        if (eCameraTarget* t = cameraTarget)
            t->applyLookAtPoint(this, L);
    } else {
        ePoint3 view = L - E;
        if (view.length() != 0.0f)
            view = view.normalize();
        setDir(view);
    }
    // Advanced last, so all entries of a sub-step see the same time.
    blendClock += dt;
}

int eGameCamera::evalFrame(float dt, float)
{
    // Comes before the empty check because a scheduled controller with a cut fills the queue.
    checkFollowCtrlChange();
    if (blendCount == 0)
        errorf("Close your eyes.\nNo active SlaveCamera nor FollowCtrl in masterCamera.\nUse "
               "eCamera::cut_to_camera or FollowCtrl::makeCurrent() to attach something.");
    updateSteering(dt);

    int n = 1;
    eCameraTarget* target = cameraTarget;
    if (target && target->isLowPassFilterEnabled()) {
        // This is 5 * dt rounded up and held between 1 and 3: dt 0.1 gives 1, 0.3 gives 2, and 1.0
        // gives 5, cut to 3. Without the low-pass filter one step is enough.
        n = (int)std::ceil(150.0f * dt / 30.0f);
        n = n < 1 ? 1 : n > 3 ? 3 : n;
    }
    lastSubSteps = n;
    const float sdt = dt / (float)n;

    // preUpdate and postUpdate enclose the whole frame, while preEval runs inside each sub-step.
    for (int k = 0; k < blendCount; ++k)
        if (eCameraTarget* t = entry(k).target)
            t->preUpdate();
    for (int i = 1; i <= n; ++i) {
        updateBlendQueue(sdt, (float)i / (float)n);
        // Added after the queue has written the position. The next sub-step writes it anew, so the
        // offsets don't pile up.
        if (shakeTime <= shakeDuration) {
            if (shakeOffsetCtrl) {
                const ePoint3 v = shakeOffsetCtrl->getValue(shakeTime);
                const float s = shakeScale;
                // The curve is scaled per axis by the view direction, not rotated into it:
                // direction (0, 1, 0), scale 2 and value (3, 4, 5) give an offset of (0, 8, 0).
                local.position = local.position + ePoint3(direction.x * s * v.x, direction.y * s * v.y, direction.z * s * v.z);
            }
            shakeTime += sdt;
        }
        restartFlag = false;
    }
    for (int k = 0; k < blendCount; ++k)
        if (eCameraTarget* t = entry(k).target)
            t->postUpdate();
    return 0;
}

// ---- restarts

void eGameCamera::preRestart()
{
    blendClock = 0.0f;
    restartFlag = true;
    zoneStack.create(0, 0);
    secondTargets.create(0, 0);
    // Both handles are cleared so that setFollowCtrl accepts the same controller again after the
    // restart; otherwise it would see no change.
    scheduledFollowCtrl = nullptr;
    followCtrl = nullptr;
    clearQueue();
    iconTime = 0.0f;
    iconTarget = 0.0f;
}

void eGameCamera::restart(eAnimate*)
{
    checkFollowCtrlChange();
    for (int k = 0; k < 3; ++k) {
        steering[k] = 0.0f;
        for (float& s : steeringHistory[k])
            s = 0.0f;
    }
    if (!blendCount)
        return;
    for (int k = 0; k < blendCount; ++k)
        if (eCameraTarget* t = entry(k).target)
            t->preUpdate();
    // One pass with no elapsed time places the view without moving the blend clock.
    updateBlendQueue(0.0f, 1.0f);
    for (int k = 0; k < blendCount; ++k)
        if (eCameraTarget* t = entry(k).target)
            t->postUpdate();
}

void eGameCamera::postQuickSaveLoad()
{
    // Any slave camera or running blend is dropped in favour of the follow controller.
    if (followCtrl)
        cutTo(nullptr, PATH_SEARCH_NONE);
}

// ---- zones, second targets, deflectors

void eGameCamera::handOverZone()
{
    eCameraCtrl2* f = followCtrl;
    if (!f)
        return;
    // Only the top zone counts. Its sender supplies the transform if it is a node; otherwise the
    // packet goes over without one. An empty stack clears the controller's zone.
    if (zoneStack.count) {
        const ZoneEntry& top = zoneStack[zoneStack.count - 1];
        eRefCounter* sender = top.sender;
        eTransform* zone = nullptr;
        if (sender && sender->instanceOf(&eNode::_TypeInfo))
            zone = static_cast<eNode*>(sender)->getParentTransform();
        f->setCameraZonePacket(top.packet, zone);
    } else {
        f->setCameraZonePacket(nullptr, nullptr);
    }
    // During a restart the controller is also reset, so that it starts from the zone just given.
    if (restartFlag)
        f->reset(this);
}

int eGameCamera::disableHintZone()
{
    if (!zoneStack.count)
        return 1;
    // The entry is copied out because its sender is still needed once the zone below has taken
    // over.
    ZoneEntry popped = zoneStack.pop();
    handOverZone();
    if (eRefCounter* sender = popped.sender) {
        eMsg disable("disable");
        send(sender, &disable);
    }
    return 1;
}

void eGameCamera::registerDeflector(Gadget* deflector)
{
    deflectors.add(eWeakRef<Gadget>(deflector));
}

// ---- messages

int eGameCamera::handler(eObject* self, eMsg* msg)
{
    const eString& n = msg->name;
    if (n == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("shake", nullptr);
            e->enumMsg("shake", &eFloat::_TypeInfo);
            const eTypeInfo* packet = eTypeInfo::getTypeInfoByName("eCameraZonePacket");
            e->enumMsg("enterCameraZone", packet);
            e->enumMsg("leaveCameraZone", nullptr);
            e->enumMsg("disableHintZone", nullptr);
            e->enumMsg("setDefaultNear", nullptr);
            e->enumMsg("setNear", &eFloat::_TypeInfo);
        }
        return eCamera::handler(self, msg);
    }
    auto* cam = static_cast<eGameCamera*>(self);
    if (!cam)
        return eCamera::handler(self, msg);

    for (const CameraRequest& r : kCameraRequests)
        if (n == r.name) {
            if (eCamera* camera = cameraParam(msg)) {
                if (r.blend)
                    cam->blendTo(camera, r.type);
                else
                    cam->cutTo(camera, r.type);
            }
            return 1;
        }
    if (n == "cut_to_game_camera") {
        // If the follow controller is alone in the queue there is nothing to cut from, and it
        // isn't reset.
        if (cam->getSlaveCamera() || cam->blendCount > 1)
            cam->cutTo(nullptr, PATH_SEARCH_NONE);
        return 1;
    }
    if (n == "blend_to_game_camera") {
        if (cam->getSlaveCamera())
            cam->blendTo(nullptr, PATH_SEARCH_NONE);
        return 1;
    }
    if (n == "look_at" || n == "look_at_nothing" || n == "look_at_pim") {
        std::printf("eGameCamera::setLookAtTarget(): deprecated.\n");
        return 1;
    }
    if (n == "enterCameraZone") {
        eRefCounter* packet = refParam(msg);
        if (!packet || !isOfClassNamed(packet, "eCameraZonePacket")) {
            warningf("enterCameraZone: the parameter must be an eCameraZonePacket; ignored.");
            return 1;
        }
        ZoneEntry z;
        z.packet = packet;
        // A sender that isn't an eRefCounter is stored as null, and its zone can't be matched when
        // it leaves.
        z.sender = dynamic_cast<eRefCounter*>(msg->sender);
        cam->zoneStack.add(z);
        cam->handOverZone();
        return 1;
    }
    if (n == "leaveCameraZone") {
        eArray<ZoneEntry>& stack = cam->zoneStack;
        // Zones must be left in the reverse order of entry. If the sender isn't that of the top
        // zone, the whole stack is cleared and the follow controller is left without a zone.
        if (stack.count && msg->sender && stack[stack.count - 1].sender.get() == msg->sender) {
            stack.pop();
        } else {
            warningf("[MC]::leaveHint(): Unable to pop. clearing everyting.");
            stack.create(0, 0);
        }
        cam->handOverZone();
        return 1;
    }
    if (n == "shake") {
        // The scale stays 1 when the message carries no float. Setting the time to 0 also restarts
        // a shake that is still running.
        float scale = 1.0f;
        getFloatParam(msg, scale);
        cam->shakeTime = 0.0f;
        cam->shakeScale = scale;
        return 1;
    }
    if (n == "disableHintZone")
        return cam->disableHintZone();
    if (n == "set2ndTarget") {
        eRefCounter* p = refParam(msg);
        if (!p || !p->instanceOf(&Gadget::_TypeInfo) || !isOfClassNamed(p, "eSecondCameraTarget")) {
            warningf("set2ndTarget: the parameter must be an eSecondCameraTarget; ignored.");
            return 1;
        }
        cam->secondTargets.add(eWeakRef<Gadget>(static_cast<Gadget*>(p)));
        return 1;
    }
    if (n == "setDefaultNear") {
        cam->nearPlane = kDefaultNear;
        printNear(cam->nearPlane);
        return 1;
    }
    if (n == "setNear") {
        float value;
        if (!getFloatParam(msg, value)) {
            warningf("setNear: the parameter must be an eFloat; ignored.");
            return 1;
        }
        cam->nearPlane = value;
        printNear(cam->nearPlane);
        return 1;
    }
    // What is left goes to the camera target when a follow controller is set, and its answer is
    // final; eCamera's handler gets the message only when there is no such target.
    if (cam->followCtrl)
        if (eCameraTarget* t = cam->cameraTarget)
            return cam->send(t, msg);
    return eCamera::handler(self, msg);
}
