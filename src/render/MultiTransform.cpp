/*
 * Draws one set of children repeatedly, once for each matrix, and keeps a bound around all the
 * copies. Each matrix also carries its instance's colour in element 3, which innerDraw() lifts out
 * before using the matrix and puts back afterwards. Two spheres are kept: instanceSphere, around
 * the children alone, culls single copies, and sphBound encloses the whole group. Set the children
 * and matrices first, then call preProcess(), which prepares the meshes and freezes the bound.
 */
#include "render/MultiTransform.h"

#include "core/Archive.h"
#include "core/messages.h"
#include "render/DrawContext.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "render/gcn/backend.h"
#include "scene/XRef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

E_REGISTER_CLASS(eMultiTransform, 0x81128112, eGroup, &eMultiTransform::handler)

bool eMultiTransform::_NoMX = false;

namespace {

constexpr int kColourWord = 3;

// The colour word out of a matrix, leaving 0.0 in its place.
unsigned takeColour(eMatrix4& m)
{
    unsigned colour;
    std::memcpy(&colour, &m.m[kColourWord], 4);
    m.m[kColourWord] = 0.0f;
    return colour;
}

void putColour(eMatrix4& m, unsigned colour)
{
    std::memcpy(&m.m[kColourWord], &colour, 4);
}

// The scale an instance matrix gives its x axis (elements 0 to 2; the colour
// word is not among them).
float axisScale(const eMatrix4& m)
{
    // Only the x axis is measured, so the matrix is expected to scale uniformly. An axis of (0, 2,
    // 0) gives 2, and a sphere of radius 3 becomes one of radius 6.
    return std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
}

eMatrix4 identity()
{
    eMatrix4 m;
    for (int e = 0; e < 16; ++e)
        m.m[e] = e % 5 == 0 ? 1.0f : 0.0f;
    return m;
}

// Traversal action for preProcess(): it changes the triangle meshes and passes over other nodes. A
// mesh may have no geometry set, hence the test before its colours are removed.
class PrepareMeshes : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        if (node->instanceOf(&eTriMesh::_TypeInfo)) {
            eTriMesh* mesh = static_cast<eTriMesh*>(node);
            mesh->disableMXPath();
            if (eGeoSet* set = mesh->getGeoSet())
                set->setColorArray(nullptr);
        }
        return 0;
    }
};

} // namespace

eMultiTransform::eMultiTransform(eMultiTransform& source, eCloner& cloner)
    : eGroup(source, cloner), instanceSphere(source.instanceSphere), maxBoneCount(source.maxBoneCount)
{
    // The matrices are copied as raw bytes, which carries the colour words over unchanged.
    matrices.create(source.matrices.count, source.matrices.count);
    if (source.matrices.count)
        std::memcpy(matrices.data, source.matrices.data, sizeof(eMatrix4) * size_t(source.matrices.count));
}

eObject* eMultiTransform::clone(eCloner& cloner)
{
    return new eMultiTransform(*this, cloner);
}

void eMultiTransform::serialize(eArchive& ar)
{
    eGroup::serialize(ar);
    serializeArrayCount(ar, matrices, sizeof(eMatrix4));
    for (eMatrix4& m : matrices) {
        for (int e = 0; e < 16; ++e) {
            // Memory holds the colour bytes in the file's order: the word is
            // carried as bytes, never as a number.
            if (e == kColourWord)
                ar.swap(&m.m[e], 4);
            else
                ar.swap4(&m.m[e]);
        }
    }
    ar << instanceSphere.centre;
    ar.swap4(&instanceSphere.radius);
    ar.swap4(&maxBoneCount);
}

int eMultiTransform::handler(eObject* self, eMsg* msg)
{
    // The flag is static, so the option affects every group of this class. Returning 1 here keeps
    // the message from the base handler, which gets all others.
    if (const eString* option = optionOf(msg); option && *option == "-nomx") {
        _NoMX = true;
        return 1;
    }
    return eGroup::handler(self, msg);
}

void eMultiTransform::setMatrixCount(int n)
{
    if (n < 0)
        n = 0;
    if (n == matrices.count)
        return;
    // The array is rebuilt to hold exactly n. The surviving matrices are set aside first because
    // create() starts the array afresh: going from 5 to 3 keeps the first 3.
    if (matrices.capacity != n) {
        std::vector<eMatrix4> kept(matrices.begin(), matrices.begin() + std::min(n, matrices.count));
        matrices.create(0, n);
        for (const eMatrix4& m : kept)
            matrices.add(m);
    }
    while (matrices.count > n)
        matrices.pop();
    // Element 3 lies off the diagonal, so it is 0.0, whose bits are all zero: colour 0.
    const eMatrix4 one = identity();
    while (matrices.count < n)
        matrices.add(one);
    dirtySphBound();
}

void eMultiTransform::setMatrix(int i, const eMatrix4& m)
{
    // Moving an instance can change the group's bound; setColor() does not mark it, since a colour
    // moves nothing.
    dirtySphBound();
    std::memcpy(&matrices[i], &m, sizeof m);
}

void eMultiTransform::setColor(int i, unsigned int colour)
{
    putColour(matrices[i], colour);
}

unsigned int eMultiTransform::getColor(int i) const
{
    // The bytes are red, green, blue, alpha in memory, so which end of the integer holds red
    // depends on the machine's byte order.
    unsigned colour;
    std::memcpy(&colour, &matrices[i].m[kColourWord], 4);
    return colour;
}

void eMultiTransform::preProcess()
{
    maxBoneCount = findMaxBonesInSkinning(this);
    PrepareMeshes prepare;
    traverse(prepare);
    // A bound frozen by an earlier call is released and marked dirty, so calling this again takes
    // in matrices changed since.
    if (isSphBoundStatic()) {
        setSphBoundStatic(false);
        dirtySphBound();
    }
    if (isSphBoundDirty()) {
        recomputeSphBound();
        // The bound was computed directly here, so the dirty flag has to be cleared by hand before
        // the bound is frozen.
        flags &= ~NODE_SPH_DIRTY;
    }
    setSphBoundStatic(true);
    setSphBound(sphBound);
}

void eMultiTransform::innerDraw(eDrawContext* dc)
{
    if (_NoMX)
        return;
    if (children.count == 0) {
        eGroup::innerDraw(dc);
        return;
    }
    dc->syncTransform();
    ets_setOccMode(true);
    for (eMatrix4& m : matrices) {
        // Must come before the matrix is multiplied in, or the colour's bits would enter the
        // product as a number. Until putColour() below, getColor() reads 0 for this instance.
        const unsigned colour = takeColour(m);
        dc->matrixStack.push();
        // The scale goes along so that the sphere test below judges the instance at its drawn
        // size.
        dc->matrixStack.mult(m, axisScale(m));
        if (dc->vfSphereCull(instanceSphere) != 0) {
            const unsigned clip = dc->clipState;
            // Wholly inside: the children are not culled again.
            dc->clipState = 0x40;
            applyModelviewTop(dc);
            GXColor c;
            std::memcpy(&c, &colour, 4);
            ets_setOccColor(c);
            eGroup::innerDraw(dc);
            dc->clipState = clip;
            // The instance's own matrix was applied for the children, so the transform is marked
            // stale before anything else is drawn.
            dc->dirtyTransform();
        }
        dc->matrixStack.pop();
        // Outside the visibility test, so a culled instance gets its colour back too.
        putColour(m, colour);
    }
    ets_setOccMode(false);
}

void eMultiTransform::recomputeSphBound()
{
    // The group's version leaves the children's bound in sphBound, which is kept as instanceSphere
    // before sphBound is overwritten below. A negative radius means there is nothing to enclose.
    eGroup::recomputeSphBound();
    if (sphBound.radius < 0.0f)
        return;
    instanceSphere = sphBound;
    std::vector<eSphere> spheres;
    spheres.reserve(size_t(matrices.count));
    eBox3 box(ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f));
    for (const eMatrix4& m : matrices) {
        eSphere s;
        m.xform43(s.centre, instanceSphere.centre);
        s.radius = instanceSphere.radius * axisScale(m);
        box.extendBy(s);
        spheres.push_back(s);
    }
    // Two steps: the box around all instances gives a centre, then the sphere is grown from there
    // over each one, which is why the spheres were kept. Without matrices the radius stays at -1.
    sphBound.centre = (box.min + box.max) * 0.5f;
    sphBound.radius = -1.0f;
    for (const eSphere& s : spheres)
        sphBound.extendBy(s);
}
