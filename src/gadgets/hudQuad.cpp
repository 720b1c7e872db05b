/*
 * Makes a textured rectangle in two steps: createHudQuadGeoSet fills the vertex arrays and returns
 * a new set, and attachHudQuad wraps a set in a mesh, gives it the bitmap's material and hangs it
 * under a group.
 */
#include "gadgets/hudQuad.h"

#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "script/Gadget.h"
#include "ui/hudSupport.h"

eGeoSet* createHudQuadGeoSet(float width, float height, const ePoint4& corner)
{
    eGeoSet* set = new eGeoSet;
    set->setNumTexCoordArrays(1);
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    set->setVertexCount(4);
    const float x = corner.x, y = corner.y, z = corner.z;
    // The zigzag order suits a strip: vertices 0, 1, 2 and 1, 2, 3 form the two triangles. A 100
    // by 50 quad at (10, 20) ends at (110, 70), as y grows downward.
    const ePoint3 positions[4] = {ePoint3(x, y, z), ePoint3(x + width, y, z), ePoint3(x, y + height, z),
                                  ePoint3(x + width, y + height, z)};
    const ePoint2 uv[4] = {ePoint2(0.0f, 0.0f), ePoint2(1.0f, 0.0f), ePoint2(0.0f, 1.0f), ePoint2(1.0f, 1.0f)};
    const eRGBAColor white = {255, 255, 255, 255};
    for (int v = 0; v < 4; ++v) {
        set->positions[0]->data[v] = positions[v];
        set->texCoords[0]->data[v] = uv[v];
        set->colors->data[v] = white;
    }
    set->stripLengths = new eGeoArray<unsigned short>(1);
    set->stripLengths->data[0] = 4;
    set->endEdit();
    return set;
}

eRef<eTriMesh> attachHudQuad(Gadget* gadget, const char* textureFile, const char* meshName, eGeoSet* set,
                             eGroup* parent)
{
    // The error names the actor itself.
    if (!hudBitmapExists(textureFile))
        gadget->error("cannot load '%s'", textureFile);
    eRef<eTriMesh> mesh = new eTriMesh;
    mesh->setGeoSet(set);
    mesh->setMaterial(hudMaterial(textureFile));
    mesh->setALBox(nullptr);
    mesh->setName(eString(meshName));
    // The bounds must be worked out anew from the geometry just set.
    mesh->dirtyBoxBound();
    mesh->dirtySphBound();
    mesh->flags |= NODE_VISIBLE | NODE_ENABLED;
    parent->attachChild(mesh, -1);
    return mesh;
}
