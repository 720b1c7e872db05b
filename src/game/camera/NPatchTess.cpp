#include "game/camera/NPatchTess.h"

#include "collision/ABTree.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

#include <cmath>
#include <cstdio>

bool eNPatchTess::_noNormalsWarned = false;

namespace {

// The three vertex numbers of triangle code tri, in the patch's corner
// order; false when the code or a vertex lies outside the set's arrays.
bool patchCorners(const eGeoSet& set, int tri, int positions, int normals, int v[3])
{
    if (tri < 0)
        return false;
    const bool odd = (unsigned(tri) & kStripParity) != 0;
    const long long i = (long long)(unsigned(tri) & ~kStripParity);
    const long long places[3] = {i, odd ? i + 2 : i + 1, odd ? i + 1 : i + 2};
    const long long sequence = set.indices ? set.indices->count : set.vertexCount;
    for (int k = 0; k < 3; ++k) {
        if (places[k] >= sequence)
            return false;
        v[k] = set.indices ? int(set.indices->data[places[k]]) : int(places[k]);
        if (v[k] >= positions || v[k] >= normals)
            return false;
    }
    return true;
}

} // namespace

ePoint3 eNPatchTess::eval(eTriMesh* mesh, int tri, const ePoint3& p)
{
    eGeoSet* set = mesh ? mesh->getGeoSet() : nullptr;
    if (!set)
        return p;
    const e3fXArray* normals = set->normals[set->currentBuffer];
    if (!normals || !normals->data) {
        if (!_noNormalsWarned) {
            _noNormalsWarned = true;
            std::printf("WARNING: %s has no normals.\n", *mesh->getName());
        }
        return p;
    }
    const e3fXArray* positions = set->positions[set->currentBuffer];
    int v[3];
    if (!positions || !patchCorners(*set, tri, positions->count, normals->count, v))
        return p;
    const ePoint3 P0 = positions->data[v[0]], P1 = positions->data[v[1]], P2 = positions->data[v[2]];
    const ePoint3 N0 = normals->data[v[0]], N1 = normals->data[v[1]], N2 = normals->data[v[2]];

    eTransform* frame = mesh->getParentTransform();
    const eSRP placement = frame ? frame->getWorldSRP() : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    const ePoint3 q = placement.inverse() * p;

    // The weights of q's projection onto the triangle's plane, unclamped: a
    // point beyond the triangle extrapolates the patch.
    const ePoint3 e1 = P0 - P2, e2 = P1 - P2, d = q - P2;
    const float a = e1 * e1, b = e1 * e2, c = e2 * e2;
    const float det = a * c - b * b;
    // A triangle without area has no plane to project onto; one so thin
    // that the weights overflow has none worth the name either.
    if (det == 0.0f)
        return p;
    const float e1d = e1 * d, e2d = e2 * d;
    const float u = (c * e1d - b * e2d) / det;
    const float w1 = (a * e2d - b * e1d) / det;
    if (!std::isfinite(u) || !std::isfinite(w1))
        return p;
    const float w = 1.0f - u - w1;

    // Edge control points: two thirds of the way from one corner towards the
    // next, pulled back into the corner's tangent plane.
    const auto edge = [](const ePoint3& Pi, const ePoint3& Pj, const ePoint3& Ni) {
        const float wij = (Pj - Pi) * Ni;
        return (Pi * 2.0f + Pj - Ni * wij) / 3.0f;
    };
    const ePoint3 b210 = edge(P0, P1, N0), b120 = edge(P1, P0, N1), b021 = edge(P1, P2, N1);
    const ePoint3 b012 = edge(P2, P1, N2), b102 = edge(P2, P0, N2), b201 = edge(P0, P2, N0);
    const ePoint3 E = (b210 + b120 + b021 + b012 + b102 + b201) / 6.0f;
    const ePoint3 V = (P0 + P1 + P2) / 3.0f;
    const ePoint3 b111 = E + (E - V) / 2.0f;

    const float uu = u * u, vv = w1 * w1, ww = w * w;
    const ePoint3 S = P0 * (uu * u) + P1 * (vv * w1) + P2 * (ww * w) + b210 * (3.0f * uu * w1) +
                      b120 * (3.0f * u * vv) + b201 * (3.0f * uu * w) + b021 * (3.0f * vv * w) +
                      b102 * (3.0f * u * ww) + b012 * (3.0f * w1 * ww) + b111 * (6.0f * u * w1 * w);
    return placement * S;
}
