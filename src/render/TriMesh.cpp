/*
 * Draws one geometry set under the node's cull state and forwards size, bounds, display-list and
 * conversion requests to it. The set is reference-counted and may belong to several meshes, so an
 * operation that changes it either reaches them all or works on a copy first. During a frame
 * innerDraw decides on visibility, and drawGeoSets runs the modifier, the texture passes and the
 * statistics. resetXform and discard replace the set through setGeoSet, which also reports the
 * change to the node.
 */
#include "render/TriMesh.h"
#include "render/firstTriMesh.h"

#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/Modifier.h"
#include "render/PhyTriMesh.h"
#include "render/gcn/gl.h"
#include "scene/Group.h"
#include "scene/Transform.h"

#include <string>

E_REGISTER_CLASS(eTriMesh, 0x3005, eGeometry, &eNode::handler)

bool eTriMesh::_IsDumpGeoSetsEnabled = true;
bool eTriMesh::_IsDumpMaterialEnabled = true;

eTriMesh::eTriMesh()
{
    setNoCollisionFlags(0);
}

eTriMesh::eTriMesh(const eString& name, eGroup* parent, eMaterial* material, const eBox3& box)
    : eGeometry(name, parent, material)
{
    setNoCollisionFlags(0);
    setALBox(new eALBox(this, box));
}

eTriMesh::eTriMesh(eTriMesh& source, eCloner& cloner) : eGeometry(source, cloner)
{
    eGeoSet* set = source.geoSet;
    geoSet = set && set->modifier ? cloner.clone(set) : set;
}

eTriMesh::~eTriMesh()
{
    // Its set may live on in another mesh: the skinning must not reach this one.
    if (geoSet)
        ePhyTriMesh::forgetMesh(this, geoSet->modifier);
    // Inside a destructor this virtual call resolves to eTriMesh's own empty version, not to an
    // override in a derived class.
    deleteDList();
}

eObject* eTriMesh::clone(eCloner& cloner)
{
    return new eTriMesh(*this, cloner);
}

void eTriMesh::serialize(eArchive& ar)
{
    eGeometry::serialize(ar);
    unsigned version = 1;
    ar.swap4(&version);
    ar << geoSet;
    if (!ar.isLoading() || !material || material->textures.count < 1)
        return;
    eTexture* first = material->textures.data[0];
    if (first && first->bitmap && first->bitmap->name.findSubString("invisible") >= 0) {
        // Two flags, because drawGeoSets tests NODE_NEVER_DRAWN itself: making the node visible
        // again later still draws nothing.
        flags |= NODE_NEVER_DRAWN;
        flags &= ~NODE_VISIBLE;
    }
}

void eTriMesh::dump(std::ostream& os, int indent)
{
    const std::string pad(indent > 0 ? indent : 0, ' ');
    os << pad << "+ TriMesh" << toString() << '\n';
    if (!eisKeyToggled(65))
        return;
    if (_IsDumpGeoSetsEnabled && geoSet)
        geoSet->dump(os, indent + 1);
    if (_IsDumpMaterialEnabled) {
        if (material)
            material->dump(os, indent + 1);
        else
            os << std::string(size_t(indent + 1 > 0 ? indent + 1 : 0), ' ') << " NULL material " << '\n';
    }
}

void eTriMesh::innerDraw(eDrawContext* dc)
{
    // Bits 0xC0 of the clip state hold the cull result so far: 0x40 means wholly inside, so the
    // box test can be skipped.
    if ((dc->clipState & 0xC0) == 0x40) {
        ++dc->visibleObjects;
        eGeometry::innerDraw(dc);
        drawGeoSets(dc);
        return;
    }
    const unsigned cull = dc->vfBoxCull(freshBoxBound());
    if (!(cull & 0xC0))
        return;
    const unsigned saved = dc->clipState;
    // The mesh's own result applies only while it draws; the nodes after it need the old state
    // back.
    dc->clipState = cull;
    ++dc->visibleObjects;
    eGeometry::innerDraw(dc);
    drawGeoSets(dc);
    dc->clipState = saved;
}

void eTriMesh::drawGeoSets(eDrawContext* dc)
{
    if ((flags & NODE_NEVER_DRAWN) || !geoSet)
        return;
    eGeoSet* set = geoSet;
    eMaterial* m = material;
    const bool blended = m && m->isTransparent();
    dc->syncTransform();
    eModifier* mod = set->modifier;
    if (mod) {
        mod->evalState(set);
        set->flushArrays();
    }
    // One pass per texture of the material for a textured set (none for a
    // material without textures, as the console drew it).
    const int passes = m && set->numTexCoordArrays > 0 ? m->textures.count : 1;
    for (int i = 0; i < passes; ++i) {
        dc->setMaterial(m, i);
        // Counted per pass: a set of 100 triangles under two textures adds 200.
        dc->frameStats[blended ? STAT_BLENDED_TRIS : STAT_OPAQUE_TRIS] += set->computeNumTris();
        if (set->indices)
            dc->frameStats[STAT_INDICES] += set->indices->count;
        dc->frameStats[STAT_VERTICES] += set->vertexCount;
        if (!m) {
            const unsigned char rgb[3] = {(unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                                          (unsigned char)((colour >> 16) & 0xFF)};
            glColor3ubv(rgb);
        } else if (!set->colors && !(flags & NODE_NO_MESH_COLOUR)) {
            if (m->state)
                glColor3fv(&m->state->emissive.x);
            else
                glColor3f(0.0f, 0.0f, 0.0f);
        }
        set->draw(dc, i);
    }
    // Reached even with no passes, so a modifier's evalState still gets its postDraw.
    set->swapBuffers();
    if (mod)
        mod->postDraw(set);
}

int eTriMesh::isect(eIsectAction& action)
{
    return action.isectMesh(this);
}

void eTriMesh::recomputeSphBound()
{
    // Built around the box, not the vertices, so the box is brought up to date first.
    sphBound.aroundBox(freshBoxBound());
}

void eTriMesh::compileDList()
{
    if (geoSet)
        geoSet->compileDList(this);
}

void eTriMesh::recomputeBoxBound()
{
    if (geoSet)
        geoSet->getBound(boxBound);
    else
        eGeometry::recomputeBoxBound();
}

int eTriMesh::computeSize()
{
    return geoSet ? geoSet->computeSize() : 0;
}

void eTriMesh::resetXform()
{
    if (!geoSet)
        return;
    // This local reference counts as well: a set held by this mesh alone shows 2 here, and one
    // shared with a second mesh shows 3.
    eRef<eGeoSet> set = geoSet;
    // Held by another mesh too: work on a private copy.
    if (set->getRefCount() > 2) {
        eCloner cloner(eCloner::CopyAll);
        set = cloner.clone(set);
    }
    eTransform* t = getParentTransform();
    // Without a parent transform the placement is the identity. The transform node itself is left
    // unchanged here.
    set->resetXform(t ? t->world : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f));
    // The tree was built over the old positions, so it has to follow the new ones.
    if (set->abTree)
        set->buildAB();
    setGeoSet(set);
    dirtyBoxBound();
    flags |= NODE_WORLD_CHANGED;
}

void eTriMesh::deindex()
{
    // Changes the set directly, without resetXform's copy, so meshes sharing it are affected too;
    // stripify does the same.
    if (geoSet)
        geoSet->deindex();
}

void eTriMesh::stripify()
{
    if (geoSet)
        geoSet->stripify(material);
}

void eTriMesh::discard()
{
    setGeoSet(nullptr);
}

void eTriMesh::setRefByChecker(bool on)
{
    if (on)
        flags |= NODE_REF_BY_CHECKER;
    else
        flags &= ~NODE_REF_BY_CHECKER;
}

eTriMesh* firstTriMesh(eRefCounter* loaded)
{
    if (!loaded || !loaded->instanceOf(&eNode::_TypeInfo))
        return nullptr;
    if (loaded->instanceOf(&eTriMesh::_TypeInfo))
        return static_cast<eTriMesh*>(loaded);
    if (!loaded->instanceOf(&eGroup::_TypeInfo))
        return nullptr;
    // The result carries no reference of its own, so the caller must keep loaded alive while using
    // it.
    return static_cast<eTriMesh*>(static_cast<eGroup*>(loaded)->findNode(&eTriMesh::_TypeInfo));
}
