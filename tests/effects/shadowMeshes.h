// Small meshes of the shadow tests: a geo set from points and indices (or
// one strip), each vertex's normal, texture coordinate and colour naming it,
// and a closed cube as exporters leave it, four vertices of its own per face.
#pragma once

#include "render/GeoSet.h"

#include <vector>

namespace shadowmeshes {

using UShorts = std::vector<unsigned short>;

inline eRef<eGeoSet> makeSet(const std::vector<ePoint3>& points, const UShorts& indices, bool asStrip = false)
{
    eRef<eGeoSet> s = new eGeoSet;
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    s->setVertexCount(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        s->positions[0]->data[i] = points[i];
        s->normals[0]->data[i] = ePoint3(float(i), 0, 0);
        s->texCoords[0]->data[i] = ePoint2(float(i), 0);
        s->colors->data[i] = eRGBAColor{static_cast<unsigned char>(i), 0, 0, 255};
    }
    if (!indices.empty()) {
        s->indices = new eGeoArray<unsigned short>(int(indices.size()));
        std::copy(indices.begin(), indices.end(), s->indices->data);
    }
    if (asStrip) {
        s->stripLengths = new eGeoArray<unsigned short>(1);
        s->stripLengths->data[0] = static_cast<unsigned short>(indices.size());
    }
    s->endEdit();
    return s;
}

// Corners at +-h, faces counter-clockwise seen from outside.
inline eRef<eGeoSet> cube(float h = 1.0f)
{
    const ePoint3 c[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                          {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    std::vector<ePoint3> points;
    UShorts idx;
    for (const auto& f : faces) {
        const auto base = static_cast<unsigned short>(points.size());
        for (int k = 0; k < 4; ++k)
            points.push_back(c[f[k]]);
        for (int k : {0, 1, 2, 0, 2, 3})
            idx.push_back(static_cast<unsigned short>(base + k));
    }
    return makeSet(points, idx);
}

} // namespace shadowmeshes
