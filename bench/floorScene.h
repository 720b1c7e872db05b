// A scene made current with a floor of the tools' mesh builder in it: the
// mesh (width x depth about the origin, cells x cells squares, two
// triangles each) with its collision tree and a broad-phase box.
#pragma once

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"

inline eRef<eScene> floorScene(float width, float depth, int cells)
{
    eRef<eScene> scene(new eScene);
    scene->setNoCollisionFlags(0);
    scene->setAsCurrent();
    SavableGeoSet* set = meshbuild::floor(width, depth, cells);
    eBox3 box;
    set->getBound(box);
    auto* floor = new eTriMesh("floor", scene, new eMaterial, box);
    floor->geoSet = set;
    set->buildAB();
    floor->setNoCollisionFlags(0);
    new eALBox(floor, box);
    return scene;
}
