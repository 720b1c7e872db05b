/*
 * Replaces repeated proxies in the scene with multi-transforms, walking the whole tree once for
 * each name read from the list file. In each group the visitor first counts the matching copies,
 * then moves the first copy's children under a new multi-transform and turns each copy into a
 * matrix and a colour before detaching it. The colour comes from a vertical trace at the copy's
 * position: the vertex colours of the triangle it hits are blended and reduced to a grey. One
 * collider column, owned by a temporary actor, serves all these traces.
 */
#include "game/pim2occluders.h"

#include "collision/ALBox.h"
#include "core/Logf.h"
#include "core/random.h"
#include "render/MultiTransform.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/Proxy.h"
#include "script/Actor.h"
#include "script/PPTokenizer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Below this share of a·c the triangle has no area to weigh by: the
// barycentric solve would divide by (nearly) zero.
constexpr float kDegenerate = 1e-6f;

bool isCopyOf(eNode* node, const char* archiveName)
{
    return node->instanceOf(&eProxy::_TypeInfo) && static_cast<eProxy*>(node)->targetName == archiveName;
}

// The instance colour word holds the bytes red, green, blue, alpha in memory
// order. The grey word b + 256b + 65536b written there as the console would
// (big-endian) reads back as red 0, green b, blue b: the copies would come out
// teal instead of the ground's grey. Its three bytes go to red, green and blue
// instead (alpha 0; the back end draws with the current opacity anyway).
unsigned greyBytes(unsigned colour)
{
    // Shifts pick the bytes by value, so the lowest byte comes first in memory on either byte
    // order: 0x00E7E7E7 is stored as E7 E7 E7 00.
    const unsigned char bytes[4] = {(unsigned char)colour, (unsigned char)(colour >> 8),
                                    (unsigned char)(colour >> 16), (unsigned char)(colour >> 24)};
    unsigned word;
    std::memcpy(&word, bytes, 4);
    return word;
}

ePoint4 colourOf(const eRGBAColor& c)
{
    return ePoint4(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
}

} // namespace

int eVerticalTraceNoCollisionOnly::processMesh(eTriMesh* mesh)
{
    // Returning before the base class sees the mesh keeps it from being recorded as ground or
    // ceiling.
    if (mesh->flags & NODE_NEVER_DRAWN)
        return 1;
    return eIsectAction::processMesh(mesh);
}

int ConvertProxyToPX_OCC::action(eNode* node)
{
    if (!node->instanceOf(&eGroup::_TypeInfo))
        return 0;
    eGroup* group = static_cast<eGroup*>(node);

    // This first pass changes nothing in the group, so a copy that is not loaded yet can still end
    // the conversion with every copy left in place. It also finds the count that sizes the matrix
    // array.
    int firstIndex = -1;
    eProxy* first = nullptr;
    int copies = 0;
    for (int i = 0; i < group->getNumChildren(); ++i) {
        eNode* child = group->getIthChild(i);
        if (!isCopyOf(child, archiveName))
            continue;
        auto* copy = static_cast<eProxy*>(child);
        // An extra reference is only reported; the copy is converted and detached all the same.
        if (copy->getRefCount() > 1) {
            if (!warned) {
                std::printf("\n");
                warned = true;
            }
            std::printf("WARNING: %s: %s: _refCount = %i.\n", archiveName, *copy->getName(), copy->getRefCount());
        }
        if (!copy->isLoaded()) {
            dprintf("%s:%s: must be rosolved.\n", archiveName, *copy->getFullName());
            return 0;
        }
        if (!first) {
            first = copy;
            firstIndex = i;
        }
        ++copies;
    }
    if (!first)
        return 0;

    eRef<eMultiTransform> mx(new eMultiTransform);
    ++serial;
    eString mxName;
    mxName.printf("MX-%s/%i", archiveName, serial);
    mx->setName(mxName);
    mx->setMatrixCount(copies);
    // The new node takes the first copy's place among the children, before any copy is removed and
    // while firstIndex still holds.
    group->attachChild(mx, firstIndex);
    // Attaching a child to mx takes it out of the first copy, so index 0 is read until none is
    // left, and the order is kept. The reference holds the child while it changes parents. The
    // other copies' children are not moved; they leave the group with their copies.
    while (first->getNumChildren() > 0) {
        eRef<eNode> moved(first->getIthChild(0));
        mx->attachChild(moved, -1);
    }

    int k = 0;
    // The index advances only past children that stay: with mx, A, B, detaching A at index 1
    // brings B to index 1.
    for (int i = 0; i < group->getNumChildren();) {
        eRef<eNode> child(group->getIthChild(i));
        if (!isCopyOf(child, archiveName)) {
            ++i;
            continue;
        }
        auto* copy = static_cast<eProxy*>(static_cast<eNode*>(child));
        // The matrix is local because mx hangs in the same group as the copy, while the trace
        // needs the world position. Both are read before the copy is detached.
        mx->setMatrix(k, copy->getLocalSRP().toMatrix4());
        mx->setColor(k, greyBytes(findColorAt(copy->getWorldSRP().position, copy)));
        ++k;
        ePhyTriMesh::unrefPhysiqueBones(copy);
        group->detachChild(copy);
    }
    mx->preProcess();
    return 0;
}

unsigned ConvertProxyToPX_OCC::findColorAt(const ePoint3& p, eNode* node)
{
    // The shared column must stand at p before its colliders are walked below, or the trace would
    // test those around the previous copy.
    if (columnBox)
        columnBox->setPos(p);
    eVerticalTraceNoCollisionOnly trace;
    trace.start = ePoint3(p.x, p.y, p.z - 500.0f);
    trace.end = ePoint3(p.x, p.y, p.z + 500.0f);
    trace.groundThreshold = trace.ceilingThreshold = p.z + 100.0f;
    if (columnBox)
        trace.iterateColliders(columnBox);
    // Guards the casts below: a hit on geometry that is not a triangle mesh has no vertex colours
    // to blend, so the ceiling is tried after such a ground, and the fallback after such a
    // ceiling.
    auto onTriangle = [](eGeometry* geometry, int triangle) {
        return geometry && triangle >= 0 && geometry->instanceOf(&eTriMesh::_TypeInfo);
    };
    if (trace.groundType != -1 && onTriangle(trace.groundGeometry, trace.groundTriangle))
        return evalColorAtTri(static_cast<eTriMesh*>(trace.groundGeometry), trace.groundTriangle, trace.groundPoint);
    if (trace.ceilingType != -1 && onTriangle(trace.ceilingGeometry, trace.ceilingTriangle))
        return evalColorAtTri(static_cast<eTriMesh*>(trace.ceilingGeometry), trace.ceilingTriangle,
                              trace.ceilingPoint);
    std::clog << node->getFullName() << ": no ground at " << "(" << p.x << ", " << p.y << ", " << p.z << ")" << '\n';
    return FALLBACK_COLOUR;
}

ePoint4 ConvertProxyToPX_OCC::findTexCoord(const ePoint3& p0, const ePoint3& p1, const ePoint3& p2,
                                           const ePoint4& c0, const ePoint4& c1, const ePoint4& c2, const ePoint3& h)
{
    const ePoint3 e1 = p0 - p2, e2 = p1 - p2, d = h - p2;
    // Solves d = u·e1 + v·e2 by least squares, so a point off the plane counts as its projection.
    // With p0 (1,0,0), p1 (0,1,0), p2 at the origin and h (0.25,0.25,0), u and v are 0.25 and w is
    // 0.5.
    const float a = e1 * e1, b = e1 * e2, c = e2 * e2;
    const float d1 = e1 * d, d2 = e2 * d;
    // This equals a·c times the squared sine of the angle at p2, so the test below judges the
    // triangle's shape and not its size.
    const float det = a * c - b * b;
    float u, v, w;
    // Also taken for a NaN determinant.
    if (!(std::fabs(det) > kDegenerate * a * c) || !std::isfinite(det)) {
        u = v = w = 1.0f / 3.0f;
    } else {
        const float q = 1.0f / det;
        u = q * (c * d1 - b * d2);
        v = q * (a * d2 - b * d1);
        w = 1.0f - u - v;
    }
    return ePoint4(u * c0.x + v * c1.x + w * c2.x, u * c0.y + v * c1.y + w * c2.y, u * c0.z + v * c1.z + w * c2.z,
                   u * c0.w + v * c1.w + w * c2.w);
}

unsigned ConvertProxyToPX_OCC::evalColorAtTri(eTriMesh* mesh, int t, const ePoint3& h)
{
    eGeoSet* set = mesh ? mesh->getGeoSet() : nullptr;
    if (!set || !set->colors || t < 0)
        return FALLBACK_COLOUR;
    const e3fXArray* positions = set->positions[set->currentBuffer];
    if (!positions)
        return FALLBACK_COLOUR;

    // Bit 30 marks a triangle whose last two corners are swapped; the other bits are the position
    // of its first corner in the vertex sequence, not a count of triangles. 0x40000005 gives
    // corners 5, 7, 6.
    const unsigned code = unsigned(t);
    const int i = int(code & ~0x40000000u);
    int corner[3] = {i, i + 1, i + 2};
    if (code & 0x40000000u) {
        corner[1] = i + 2;
        corner[2] = i + 1;
    }
    // The trace's triangle index comes from data: every corner and vertex
    // must lie inside the set's arrays.
    const int sequence = set->indices ? set->indices->count : set->vertexCount;
    int vertex[3];
    for (int k = 0; k < 3; ++k) {
        if (corner[k] >= sequence)
            return FALLBACK_COLOUR;
        vertex[k] = set->indices ? int(set->indices->data[corner[k]]) : corner[k];
        if (vertex[k] >= positions->count || vertex[k] >= set->colors->count)
            return FALLBACK_COLOUR;
    }

    // The hit point is in world space, so the corners must be brought there too before they are
    // weighed against it.
    const eTransform* frame = mesh->getParentTransform();
    ePoint3 p[3];
    for (int k = 0; k < 3; ++k) {
        const ePoint3& local = positions->data[vertex[k]];
        p[k] = frame ? worldPointOf(frame->getWorldSRP(), local) : local;
    }
    const ePoint4 colour = findTexCoord(p[0], p[1], p[2], colourOf(set->colors->data[vertex[0]]),
                                        colourOf(set->colors->data[vertex[1]]),
                                        colourOf(set->colors->data[vertex[2]]), h);

    // The random share makes copies on the same ground differ slightly. White ground with a draw
    // of 0 gives 0.859 + 0.05 = 0.909, which becomes byte 231.
    const float r = eRnd::draw();
    float g = 0.257f * colour.x + 0.504f * colour.y + 0.098f * colour.z + 0.05f + 0.15f * r;
    // Tested before the clamp, whose comparisons would let a NaN through to the integer
    // conversion, where the result is undefined.
    if (std::isnan(g))
        return FALLBACK_COLOUR;
    g = g < 0.0f ? 0.0f : g > 1.0f ? 1.0f : g;
    const unsigned b = unsigned(g * 255.0f);
    return b + 256u * b + 65536u * b;
}

void appendListFromFile(eArray<eString>& list, const eString& fileName)
{
    PPTokenizer tokenizer(*fileName);
    eString line;
    for (;;) {
        eRef<Token> token = tokenizer.getToken(false);
        if (token->type != Token::EOL && token->type != Token::END_OF_FILE) {
            line += token->text;
            continue;
        }
        // Added before the end-of-file test, so a last line without a line break still counts;
        // blank lines add nothing.
        if (!line.isEmpty())
            list.add(line);
        if (token->type == Token::END_OF_FILE)
            break;
        line = "";
    }
}

void load_px_simple_occ(eArray<eString>& list)
{
    appendListFromFile(list, "objects/px_simple_occ.TXT");
}

void convertProxiesToPX_OCC(eGroup* root)
{
    eArray<eString> list;
    load_px_simple_occ(list);

    eRef<Actor> owner(new Actor("ALBoxOwner"));
    // The half height of 500 matches the reach of the trace in findColorAt, up and down.
    eRef<eALBox> column(new eALBox(owner, eBox3(ePoint3(-10, -10, -500), ePoint3(10, 10, 500))));
    root->attachChild(owner, -1);

    std::printf("convertProxiesToMX / px_occ: [");
    for (int i = 0; i < list.count; ++i) {
        std::printf(".");
        // The visitor keeps only a pointer to this text, so the string must outlive the traversal.
        const eString archive = list[i] + ".ar";
        ConvertProxyToPX_OCC convert(*archive, column);
        root->traverse(convert);
    }
    std::printf("]\n");
    std::fflush(stdout);

    root->detachChild(owner);
}
