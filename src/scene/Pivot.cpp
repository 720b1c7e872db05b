/*
 * Runs a transform that is also its own animation clock. Each update() advances the tracks, lets
 * the controller write the local placement, derives the world placement from it and then updates
 * the children with that. PIVOT_SRP_INHERIT decides whether the parent's placement counts at all,
 * and update(), restart(), the bound and the matrix stack must agree on it. A pivot that commit()
 * marks terminal ignores restart() and the play message until begin() clears the mark.
 */
#include "scene/Pivot.h"

#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "render/MatrixStack.h"
#include "render/PhyTriMesh.h"
#include "scene/BlockIndexCtrl.h"

#include <cmath>
#include <cstdio>
#include <ostream>

E_REGISTER_CLASS(ePivot, 0xAA3456, eTransform, &ePivot::handler)

ePivot::ePivot()
{
    flags |= PIVOT_DEFAULT_FLAGS;
}

ePivot::ePivot(const eString& name, eGroup* parent) : eTransform(name, parent)
{
    flags |= PIVOT_DEFAULT_FLAGS;
}

ePivot::ePivot(ePivot& source, eCloner& cloner) : eTransform(source, cloner), initialSRP(source.initialSRP)
{
    for (eStrangeController* c : source.attachedCtrls)
        attachCtrl(cloner.clone<eStrangeController>(c));
    // The track objects are shared with the source, while the controllers above go through the
    // cloner.
    tracks.create(0, source.tracks.count);
    for (eTrack* t : source.tracks)
        tracks.add(eRef<eTrack>(t));
    if (tracks.count >= 2)
        play(0, 0.0f, 0.0f);
    else
        quartz(0, 0.0f);
    paused = source.paused;
    playOnRestart = source.playOnRestart;
}

ePivot::~ePivot()
{
    // Skinned meshes below hold their bones, which may be this pivot's own
    // transforms: the subtree could never die otherwise.
    ePhyTriMesh::unrefPhysiqueBones(this);
    attachedCtrls.create(0, 0);
}

eObject* ePivot::clone(eCloner& cloner)
{
    return new ePivot(*this, cloner);
}

void ePivot::serialize(eArchive& ar)
{
    eTransform::serialize(ar);
    eAnimate::serialize(ar);
    if (!ar.dynamicOnly) {
        // Before version 122 three switches travelled as bytes of their own;
        // later they are bits of the flags word.
        auto flagByte = [&](unsigned bit) {
            unsigned char b = (flags & bit) ? 1 : 0;
            ar.swap1(&b);
            if (ar.isLoading())
                flags = b ? (flags | bit) : (flags & ~bit);
        };
        const int v = ar.version();
        if (v < 122)
            flagByte(PIVOT_CTRL_MOTION);
        serializeRefArray(ar, attachedCtrls);
        // On load the inheritance switch has three sources: forced on before 50, a byte of its own
        // from 50 to 121, and the flags word from 122. It decides how the bound is computed, hence
        // the dirty mark.
        if (v < 50 && ar.isLoading()) {
            flags |= PIVOT_SRP_INHERIT;
            dirtySphBound();
        } else if (v < 122) {
            flagByte(PIVOT_SRP_INHERIT);
            if (ar.isLoading())
                dirtySphBound();
        }
        if (v < 52 && ar.isLoading()) {
            flags |= PIVOT_CTRL_APPLIED;
        } else if (v < 122) {
            flagByte(PIVOT_CTRL_APPLIED);
            // Six floats hold a place in these records: read and dropped on load, written as zeros
            // on save, they keep the data after them in position.
            float unused[6] = {0, 0, 0, 0, 0, 0};
            for (float& f : unused)
                ar.swap4(&f);
        }
    }
    // The loaded placement becomes the one restart() returns to.
    if (ar.isLoading())
        initialSRP = local;
}

void ePivot::dump(std::ostream& os, int indent)
{
    eTransform::dump(os, indent);
    dumpTracks(os);
}

void ePivot::updateCallBack(eAnimate*, float, float, const eSRP*, bool) {}

void ePivot::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    previousWorld = world;
    eAnimate* own = this;

    // A paused pivot still advances when it is the one driving the update
    // (the scene root's clock); under another animate it stands still.
    const bool advances = anim == own || !paused;
    if (advances)
        eAnimate::update(dt, t, anim);

    if (ctrl && (flags & PIVOT_CTRL_APPLIED)) {
        const eSRP before = local;
        // With PIVOT_CTRL_MOTION the controller gives a step that is added to the present
        // placement; otherwise its value replaces it.
        if (flags & PIVOT_CTRL_MOTION) {
            const eSRP delta = getSRPCtrlDelta();
            local = delta + local;
            eQuat& r = local.rotation;
            // Repeated products let the quaternion's length drift from 1, so it is scaled back; a
            // zero length is left alone to avoid a division by zero.
            const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
            if (len != 0.0f)
                r = eQuat(r.x / len, r.y / len, r.z / len, r.w / len);
        } else {
            local = ctrl->getValue(own);
        }
        if (local != before)
            dirtySphBound();
    }

    // Called before the world placement is computed, so a change it makes to local counts in this
    // same update.
    if (advances)
        updateCallBack(anim, dt, t, parentWorld, parentMoved);

    const bool inherit = (flags & PIVOT_SRP_INHERIT) != 0;
    // Without inheritance the bound is kept relative to the parent, which moved.
    if (parentMoved && !inherit)
        dirtySphBound();
    setWorld(inherit && parentWorld ? local + *parentWorld : local);
    const bool moved = parentMoved || world != previousWorld;
    if (alBox)
        alBox->setPos(world.position);
    eGroup::update((flags & PIVOT_ANIM_PASSTHROUGH) ? anim : own, dt, t, &world, moved);
}

// Without a controller the answer is the identity: no turn, no shift, scale 1. The blended delta
// takes the whole animate, the plain one only its head state.
eSRP ePivot::getSRPCtrlDelta()
{
    if (!ctrl)
        return eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    if (flags & PIVOT_CTRL_BLENDED)
        return ctrl->getDelta(static_cast<eAnimate*>(this));
    return ctrl->getDelta(headState());
}

int ePivot::isect(eIsectAction& action)
{
    return action.isectPivot(this);
}

void ePivot::recomputeSphBound()
{
    if (flags & PIVOT_SRP_INHERIT) {
        eTransform::recomputeSphBound();
        return;
    }
    // With the local position at x = 5 and the parent transform's world at x = 3, both unturned
    // and unscaled, a sphere centred on 0 ends at x = 2. A parent's move changes that result,
    // which is why update() marks the bound dirty.
    eGroup::recomputeSphBound();
    if (sphBound.radius < 0.0f)
        return;
    // Into the world by the local placement, then into the parent
    // transform's space.
    eSphere s = sphBound;
    eSRP_xform(local, s, s);
    if (eTransform* pt = getParentTransform())
        eSRP_xform(pt->world.inverse(), s, s);
    sphBound = s;
}

void ePivot::commitPivot()
{
    if (!(flags & PIVOT_TERMINAL) && wasStateChanged())
        flags |= PIVOT_TERMINAL;
}

void ePivot::commit()
{
    commitPivot();
    eTransform::commit();
}

void ePivot::begin()
{
    flags &= ~PIVOT_TERMINAL;
    eTransform::begin();
}

void ePivot::restart(eAnimate*)
{
    if (flags & PIVOT_TERMINAL)
        return;
    eAnimate::restart();
    local = initialSRP;
    eTransform* pt = getParentTransform();
    // World is set before the children restart, since a pivot below reads it to place itself.
    setWorld(pt && (flags & PIVOT_SRP_INHERIT) ? local + pt->world : local);
    previousWorld = world;
    eGroup::restart(this);
    if (alBox)
        alBox->setPos(world.position);
    dirtySphBound();
}

void ePivot::postLoadLocalSRP(eArchive& ar)
{
    if (flags & PIVOT_SRP_INHERIT)
        eTransform::postLoadLocalSRP(ar);
    else
        setWorld(local);
}

void ePivot::applyTransformToModelviewStack(eMatrixStack& stack)
{
    // Starting again from loadView() leaves out what the ancestors put on the stack, as
    // setWorld(local) leaves out their placement.
    if (!(flags & PIVOT_SRP_INHERIT))
        stack.loadView();
    eTransform::applyTransformToModelviewStack(stack);
}

void ePivot::attachCtrl(eStrangeController* c)
{
    attachedCtrls.add(eRef<eStrangeController>(c));
}

void ePivot::detachCtrl(eStrangeController* c)
{
    int i = 0;
    while (i < attachedCtrls.count && attachedCtrls.data[i] != c)
        ++i;
    if (i == attachedCtrls.count)
        return;
    // Shifting left keeps the order of the rest: removing b from a, b, c gives a, c, c, and the
    // pop drops the spare. Only the first match goes if a controller was attached twice.
    for (int j = i; j + 1 < attachedCtrls.count; ++j)
        attachedCtrls.data[j] = attachedCtrls.data[j + 1];
    attachedCtrls.pop();
}

int ePivot::handler(eObject* self, eMsg* msg)
{
    ePivot* p = static_cast<ePivot*>(self);
    const eString& n = msg->name;
    if (p && n == "play") {
        // A terminal pivot swallows the message: 1 says handled, though nothing plays.
        if (p->isTerminal())
            return 1;
        int track = 0;
        if (const eFloat* f = refParam<eFloat>(msg)) {
            // Checked before it becomes an int: the number comes from a script.
            const double d = std::trunc(double(f->value));
            // Written so that NaN fails as well. With three tracks, 2.9 is cut to 2 and accepted,
            // while 3 and -1 are refused; -0.5 is cut to zero and plays track 0.
            if (!(d >= 0.0 && d < double(p->trackCount()))) {
                std::printf("%s trackID %.0f out of range.\n", *p->getFullName(), d);
                return 1;
            }
            track = int(d);
        }
        p->play(track, 0.0f, 0.0f);
        return 1;
    }
    if (p && n == "pause") {
        p->pause();
        return 1;
    }
    if (p && n == "resume") {
        p->resume();
        return 1;
    }
    if (p && n == "restart") {
        p->restart(static_cast<eAnimate*>(p));
        return 1;
    }
    // "setPos" and "setRot" answer "not handled" after acting, so the
    // message goes on to whoever routes it further.
    if (p && n == "setPos") {
        // Only local changes here; the next update() carries it into the world placement, unless a
        // controller that gives whole values replaces it first.
        if (const eTransform* t = refParam<eTransform>(msg)) {
            p->local.position = t->world.position;
            p->dirtySphBound();
        }
        return -1;
    }
    if (p && n == "setRot") {
        if (const eTransform* t = refParam<eTransform>(msg)) {
            p->local.rotation = t->world.rotation;
            p->dirtySphBound();
        }
        return -1;
    }
    if (p && n == "setScl") {
        if (const eFloat* f = refParam<eFloat>(msg)) {
            p->local.scale = f->value;
            p->dirtySphBound();
        }
        return 1;
    }
    struct Switch {
        const char* name;
        unsigned bit;
        bool on;
    };
    // In the order "enum" declares them.
    static const Switch switches[] = {
        {"setCtrlBlendEnabled", PIVOT_CTRL_BLENDED, true},
        {"setCtrlBlendDisabled", PIVOT_CTRL_BLENDED, false},
        {"disableRelativeCtrl", PIVOT_CTRL_APPLIED, false},
        {"enableRelativeCtrl", PIVOT_CTRL_APPLIED, true},
        {"enableSRPInheritance", PIVOT_SRP_INHERIT, true},
        {"disableSRPInheritance", PIVOT_SRP_INHERIT, false},
        {"enableAnimInheritance", PIVOT_ANIM_PASSTHROUGH, true},
        {"disableAnimInheritance", PIVOT_ANIM_PASSTHROUGH, false},
    };
    if (p)
        for (const Switch& s : switches)
            if (n == s.name) {
                p->flags = s.on ? (p->flags | s.bit) : (p->flags & ~s.bit);
                // Switching inheritance changes how the bound is computed, so the old sphere no
                // longer holds.
                if (s.bit == PIVOT_SRP_INHERIT)
                    p->dirtySphBound();
                return 1;
            }
    if (n == "enum" && msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        eEnumMsg* e = static_cast<eEnumMsg*>(msg);
        e->enumMsg("play", nullptr);
        e->enumMsg("play", &eFloat::_TypeInfo);
        e->enumMsg("pause", nullptr);
        e->enumMsg("resume", nullptr);
        e->enumMsg("restart", nullptr);
        e->enumMsg("setPos", &eTransform::_TypeInfo);
        e->enumMsg("setRot", &eTransform::_TypeInfo);
        e->enumMsg("setScl", &eFloat::_TypeInfo);
        // Listing from the same table keeps the declared switches equal to those handled above.
        for (const Switch& s : switches)
            e->enumMsg(s.name, nullptr);
    }
    return eGroup::handler(self, msg);
}
