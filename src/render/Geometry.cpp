/*
 * Keeps a surface node's material, draw pass and local box in step. dirtyBoxBound only marks the
 * box; freshBoxBound recomputes it through the virtual recomputeBoxBound when the parent's bound
 * or the collision box next needs it. update lets the base node go first, then moves the collision
 * box if the world placement changed. getBoxBound does no such refresh, so its box may be stale
 * while the dirty flag is set.
 */
#include "render/Geometry.h"

#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Archive.h"
#include "core/Matrix.h"
#include "core/debugKeys.h"
#include "render/Material.h"
#include "scene/Transform.h"

#include <ostream>
#include <string>

E_REGISTER_ABSTRACT(eGeometry, 0x34567fd, eNode, &eNode::handler)

bool eGeometry::_IsDumpBoxBoundEnabled = false;

eGeometry::eGeometry(const eString& name, eGroup* parent, eMaterial* m) : eNode(name, parent)
{
    // While this constructor runs, the virtual call reaches eGeometry's own setMaterial, not an
    // override in a derived class.
    setMaterial(m);
}

eGeometry::eGeometry(eGeometry& source, eCloner& cloner)
    : eNode(source, cloner), material(source.material), boxBound(source.boxBound)
{
}

eGeometry::~eGeometry()
{
    material = nullptr;
}

void eGeometry::setMaterial(eMaterial* m)
{
    if (flags & NODE_MATERIAL_LOCK)
        return;
    material = m;
    setDrawPassMask(m && m->isTransparent() ? NODE_PASS2 : NODE_PASS1);
}

void eGeometry::setBoxBound(const eBox3& box)
{
    boxBound = box;
    flags &= ~NODE_BOX_DIRTY;
}

void eGeometry::dirtyBoxBound()
{
    // An already dirty node stops here, so repeated changes do not dirty the sphere bound again
    // until the box is recomputed or set.
    if (flags & (NODE_BOX_STATIC | NODE_BOX_DIRTY))
        return;
    flags |= NODE_BOX_DIRTY;
    dirtySphBound();
}

void eGeometry::recomputeBoxBound()
{
    // Only x is inverted; y and z keep their old values, so emptiness has to be tested on x.
    boxBound.min.x = 1.0f;
    boxBound.max.x = 0.0f;
}

const eBox3& eGeometry::freshBoxBound()
{
    if (flags & NODE_BOX_DIRTY) {
        recomputeBoxBound();
        flags &= ~NODE_BOX_DIRTY;
    }
    return boxBound;
}

void eGeometry::extendParentBoxBound(eBox3& box)
{
    box.extendBy(freshBoxBound());
}

int eGeometry::isect(eIsectAction& action)
{
    return action.isectGeo(this);
}

void eGeometry::moveALBox()
{
    eSRP world{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f}; // outside a scene: the parent's space
    if (eTransform* t = getParentTransform())
        world = t->getWorldSRP();
    eMatrix4 m;
    world.toMatrix4(m);
    eBox3 worldBox;
    m.xform43(worldBox, freshBoxBound());
    alBox->set(worldBox.min, worldBox.max);
}

void eGeometry::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool moved)
{
    eNode::update(anim, dt, t, parentWorld, moved);
    if (moved)
        flags |= NODE_WORLD_CHANGED;
    // The mark outlasts updates in which the node does not collide, so a move made meanwhile still
    // reaches the collision box once it does.
    if (isCollide() && (flags & NODE_WORLD_CHANGED)) {
        flags &= ~NODE_WORLD_CHANGED;
        if (alBox)
            moveALBox();
    }
}

void eGeometry::restart(eAnimate* anim)
{
    eNode::restart(anim);
    if (alBox)
        moveALBox();
}

eString eGeometry::toString()
{
    eString s = eNode::toString();
    s += isBoxBoundDirty() ? "BD/" : "__/";
    s += isBoxBoundStatic() ? "BS" : "__";
    return s;
}

void eGeometry::dump(std::ostream& os, int indent)
{
    if (_IsDumpBoxBoundEnabled || eisKeyToggled(34)) {
        const std::string pad(indent > 0 ? indent : 0, ' ');
        os << pad << "& Geometry" << toString() << '\n';
        os << "         - boxBound: " << (isBoxBoundDirty() ? 'D' : '_') << (isBoxBoundStatic() ? 'S' : '_')
           << "   " << boxBound << '\n';
    }
    eNode::dump(os, indent);
}

void eGeometry::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    ar << material;
    if (ar.version() < 130) {
        eRefCounter* old = nullptr;
        ar.serializeObject(old);
        if (ar.isLoading())
            oldReference = old;
        return;
    }
    // The negated test also catches a NaN in x, which a plain min > max would let through.
    if (!ar.isLoading() && !(boxBound.min.x <= boxBound.max.x))
        boxBound = eBox3(ePoint3(1.0f, 1.0f, 1.0f), ePoint3(0.0f, 0.0f, 0.0f));
    ar << boxBound.min << boxBound.max;
}
