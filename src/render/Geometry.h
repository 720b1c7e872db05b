// eGeometry: the base of scene nodes that have a surface. It adds the
// material, which also decides the node's draw pass, and a local box in the
// space of the parent transform, recomputed lazily: NODE_BOX_DIRTY marks it
// out of date, NODE_BOX_STATIC keeps it from ever being marked so. A colliding
// node's broad-phase box follows the local box carried into world space.
//
// Record (after eNode's): the material; below version 130 one more object
// reference, read and not used (the box of such files is in eNode's record);
// from version 130 the box, six floats, an empty box written as
// (1, 1, 1)-(0, 0, 0).
#pragma once

#include "core/Point.h"
#include "render/GeoArray.h"
#include "render/Material.h"
#include "scene/Node.h"

class eDrawContext;

class eGeometry : public eNode {
    E_TYPE(eGeometry)
public:
    // No drawing here: a switch for the box lines of dump; nothing sets it.
    static bool _IsDumpBoxBoundEnabled;

    eRef<eMaterial> material;
    // Empty: min.x 1, max.x 0.
    eBox3 boxBound{ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f)};

    eGeometry() = default;
    // The draw pass follows the material (through the virtual setMaterial).
    eGeometry(const eString& name, eGroup* parent, eMaterial* material);
    // Shares the material, copies the box.
    eGeometry(eGeometry& source, eCloner& cloner);
    ~eGeometry() override;

    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool moved) override;
    void innerDraw(eDrawContext*) override {}
    eString toString() override;
    int isect(eIsectAction& action) override;
    void restart(eAnimate* anim) override;

    // Nothing while NODE_MATERIAL_LOCK is set. Otherwise the material is
    // replaced and the node goes to pass 2 for a blended or additive
    // material, else to pass 1.
    virtual void setMaterial(eMaterial* m);
    virtual void drawElement(eDrawContext*, int) {}
    virtual void compileDList() {}
    virtual void deleteDList() {}
    // Grows box to enclose the local box, recomputed first when dirty.
    virtual void extendParentBoxBound(eBox3& box);
    // The local box from the node's data; here empty.
    virtual void recomputeBoxBound();

    eMaterial* getMaterial() const { return material; }
    void setBoxBound(const eBox3& box);
    const eBox3& getBoxBound() const { return boxBound; }
    void dirtyBoxBound();
    bool isBoxBoundDirty() const { return (flags & NODE_BOX_DIRTY) != 0; }
    bool isBoxBoundStatic() const { return (flags & NODE_BOX_STATIC) != 0; }
    void setBoxBoundStatic(bool on)
    {
        if (on)
            flags |= NODE_BOX_STATIC;
        else
            flags &= ~NODE_BOX_STATIC;
    }

    // The box, recomputed first when dirty.
    const eBox3& freshBoxBound();

protected:
    void takeOldBoxBound(const eBox3& box) override { setBoxBound(box); }

private:
    // The broad-phase box takes the local box carried by the parent
    // transform's world placement.
    void moveALBox();
    // The unused reference of records older than version 130, kept so that a
    // later reference to it in the same file cannot dangle.
    eRef<eRefCounter> oldReference;
};
