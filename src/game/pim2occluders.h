// Occluder instancing at level load: in every group, all proxy copies of one
// object named in "objects/px_simple_occ.TXT" become a single eMultiTransform
// that draws the object once per copy, each with the copy's placement and a
// grey taken from the drawn ground under it.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/String.h"
#include "game/hero/checkers.h"
#include "scene/Node.h"

class eALBox;
class eGroup;
class eTriMesh;

// The vertical trace that sees only what is drawn: meshes that collide but
// are never drawn (NODE_NEVER_DRAWN) are passed over.
class eVerticalTraceNoCollisionOnly : public eVerticalTrace {
public:
    int processMesh(eTriMesh* mesh) override;
};

// The visitor for one list entry.
class ConvertProxyToPX_OCC : public eTraverseAction {
public:
    static constexpr unsigned FALLBACK_COLOUR = 0x00FFFFFF;

    // The entry + ".ar"; owned by the caller.
    const char* archiveName = "";
    // Multi-transforms made for this entry so far.
    int serial = 0;
    // The column moved under each copy for the ground traces; not owned.
    eALBox* columnBox = nullptr;
    // Set once the first reference-count warning had its line break.
    bool warned = false;

    ConvertProxyToPX_OCC(const char* archiveName, eALBox* columnBox) : archiveName(archiveName), columnBox(columnBox) {}

    int action(eNode* node) override;

    // The grey of the drawn ground (else ceiling) under p, world space.
    unsigned findColorAt(const ePoint3& p, eNode* node);
    // The grey of the mesh's vertex colours at point h of triangle t.
    unsigned evalColorAtTri(eTriMesh* mesh, int t, const ePoint3& h);
    // The blend of three vertex colours (RGBA, 0..1) at h, weighted by h's
    // barycentric coordinates in the triangle p0 p1 p2; a triangle with no
    // area gives the mean of the three.
    static ePoint4 findTexCoord(const ePoint3& p0, const ePoint3& p1, const ePoint3& p2, const ePoint4& c0,
                                const ePoint4& c1, const ePoint4& c2, const ePoint3& h);
};

// Appends the entries of a list file: per line holding tokens, their texts
// joined without separators.
void appendListFromFile(eArray<eString>& list, const eString& fileName);
void load_px_simple_occ(eArray<eString>& list);

// Runs the conversion over the subtree of root (the scene).
void convertProxiesToPX_OCC(eGroup* root);
