// eTransform: the group that places its subtree. Its local placement is
// relative to the nearest transform above; it keeps the resulting world
// placement, the world placement before the last update, and an optional
// placement controller that animates the local placement.
#pragma once

#include "core/SRP.h"
#include "scene/Group.h"

#include <cstring>

class eMatrixStack;

// The matrix that carries world space into a placement's frame, as the
// collision queries use it for every object they test, and whether that frame
// can be undone at all (a nonzero scale and every element finite).
class eFrameInverse {
public:
    eMatrix4 matrix;
    bool undoable = false;

    // For the placement p: rebuilt only when p's bits differ from those it
    // was last built from, so it is never stale, whoever wrote p.
    const eFrameInverse& of(const eSRP& p);

private:
    eSRP from{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    bool built = false;
};

class eTransform : public eGroup {
    E_TYPE(eTransform)
public:
    static int _InstanceCount;
    // Dump switches; nothing sets them.
    static bool _IsDumpSRPEnabled;
    static bool _IsDumpCtrlEnabled;

    eSRP local{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eSRP world{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eSRP previousWorld{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eRef<eCtrl<eSRP>> ctrl;

    eTransform();
    eTransform(const eString& name, eGroup* parent);
    eTransform(eTransform& source, eCloner& cloner);
    ~eTransform() override;
    eObject* clone(eCloner& cloner) override;
    // With the archive's dynamicOnly flag only the two placements travel.
    void serialize(eArchive& ar) override;

    void dump(std::ostream& os, int indent) override;
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    void outerDraw(eDrawContext* dc) override;
    int isect(eIsectAction& action) override;
    void recomputeSphBound() override;
    void restart(eAnimate* anim) override;

    // world = local composed with the parent transform's world placement.
    virtual void postLoadLocalSRP(eArchive& ar);
    virtual void applyTransformToModelviewStack(eMatrixStack& stack);

    // Transfers only the controller reference.
    void serializeSRPCtrl(eArchive& ar);

    const eSRP& getLocalSRP() const { return local; }
    const eSRP& getWorldSRP() const { return world; }
    void setLocalSRP(const eSRP& p) { local = p; }
    // Every write of the world placement comes here, so bounds kept by the
    // collision queries learn of it (only a change of its bits counts).
    const eSRP& setWorld(const eSRP& p)
    {
        if (std::memcmp(&p, &world, sizeof world) != 0) {
            world = p;
            eNode_placementChanged();
        }
        return world;
    }

    // The inverse of the world placement, kept between queries: a trace
    // visits the same still objects segment after segment.
    const eFrameInverse& worldInverse() { return worldInverseCache.of(world); }

private:
    eFrameInverse worldInverseCache;
};

extern unsigned eTransform_ClassID;
