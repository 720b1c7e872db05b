// The skinning modifier: per-vertex blending against hand-computed values, a
// two-bone strip followed over 30 frames, the reference-pose key, a morpher
// skinned in place, the record (byte order, versions, the bone limit), data
// that names bones it does not have, clones, and the release of bones when
// a pivot or a scene dies.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "../archiveBytes.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "render/Morpher.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"

using fixture::ArchiveWriter;

namespace {

eMatrix4 identity()
{
    eMatrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    return m;
}

eMatrix4 translation(float x, float y, float z)
{
    eMatrix4 m = identity();
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

// A turn of angle radians about z, as a placement's rotation.
eQuat turnZ(double angle)
{
    return eQuat(0.0f, 0.0f, float(std::sin(angle / 2)), float(std::cos(angle / 2)));
}

ePhyVertex vertex(int b0, int b1, int b2, float w0, float w1 = 0, float w2 = 0)
{
    return ePhyVertex{{(unsigned char)b0, (unsigned char)b1, (unsigned char)b2}, 0, {w0, w1, w2}};
}

// A set of n vertices with positions and normals, and a skinning modifier
// whose bind arrays hold the given points and whose vertices are given.
struct Skinned {
    eRef<eGeoSet> set = new eGeoSet;
    eRef<ePhyTriMesh> skin = new ePhyTriMesh;

    Skinned(const std::vector<ePoint3>& points, const std::vector<ePoint3>& normals,
            const std::vector<ePhyVertex>& verts, int bones)
    {
        const int n = int(points.size());
        set->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS);
        set->setVertexCount(n);
        skin->bindPositions = new e3fXArray(n);
        skin->bindNormals = new e3fXArray(n);
        skin->physiqueVertices = new eGeoArray<ePhyVertex>(int(verts.size()));
        for (int i = 0; i < n; ++i) {
            skin->bindPositions->data[i] = set->positions[0]->data[i] = points[i];
            skin->bindNormals->data[i] = set->normals[0]->data[i] = normals[i];
        }
        for (size_t i = 0; i < verts.size(); ++i)
            skin->physiqueVertices->data[i] = verts[i];
        for (int b = 0; b < bones; ++b)
            skin->addBone(nullptr, identity());
        skin->ownerGeoSet = set;
        set->setModifier(skin);
    }
    ePoint3 p(int i) const { return set->positions[0]->data[i]; }
    ePoint3 n(int i) const { return set->normals[0]->data[i]; }
};

void expectNear(const ePoint3& got, double x, double y, double z, double tol, const char* what)
{
    EXPECT_NEAR(got.x, x, tol) << what;
    EXPECT_NEAR(got.y, y, tol) << what;
    EXPECT_NEAR(got.z, z, tol) << what;
}

struct KeyToggle {
    int key;
    unsigned char old;
    explicit KeyToggle(int k) : key(k), old(egetKeyToggleCount(k)) { esetKeyToggleCount(k, 1); }
    ~KeyToggle() { esetKeyToggleCount(key, old); }
};

} // namespace

// ---- one vertex at a time, with a palette made by hand

TEST(SkinningVertex, BlendsAsStored)
{
    // Palette: 0 identity, 1 a move by (2, 0, 0), 2 a quarter turn about z.
    eMatrix4 palette[8];
    for (eMatrix4& m : palette)
        m = identity();
    palette[1] = translation(2, 0, 0);
    palette[2].m[0] = 0, palette[2].m[1] = 1, palette[2].m[4] = -1, palette[2].m[5] = 0;
    const struct {
        const char* what;
        ePhyVertex v;
        ePoint3 p, n; // expected
    } cases[] = {
        {"bone 2 ignored when bone 1 is none", vertex(0, 255, 7, 1, 0.5f, 0.5f), {1, 1, 0}, {0, 1, 0}},
        {"half and half moves half way", vertex(0, 1, 255, 0.5f, 0.5f, 0), {2, 1, 0}, {0, 1, 0}},
        {"all weights zero: nothing, normal not divided", vertex(0, 1, 2, 0, 0, 0), {0, 0, 0}, {0, 0, 0}},
        {"weights not normalised", vertex(0, 0, 255, 1, 1, 0), {2, 2, 0}, {0, 1, 0}},
        {"three bones", vertex(0, 1, 2, 0.25f, 0.25f, 0.5f), {0.25f * 1 + 0.25f * 3 + 0.5f * -1, 0.5f + 0.5f * 1, 0},
         {-0.5f / std::sqrt(0.5f), 0.5f / std::sqrt(0.5f), 0}},
        {"bone 1 out of range: left alone", vertex(0, 9, 255, 1), {1, 1, 0}, {0, 1, 0}},
        {"bone 0 none: left alone", vertex(255, 255, 255, 1), {1, 1, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        Skinned s({{1, 1, 0}}, {{0, 1, 0}}, {c.v}, 3);
        s.skin->skinning(palette, s.set);
        expectNear(s.p(0), c.p.x, c.p.y, c.p.z, 1e-6, c.what);
        expectNear(s.n(0), c.n.x, c.n.y, c.n.z, 1e-6, c.what);
    }
}

TEST(SkinningVertex, KeyEightyShowsTheReferencePose)
{
    Skinned s({{1, 2, 3}, {4, 5, 6}}, {{0, 0, 1}, {1, 0, 0}}, {vertex(0, 255, 255, 1), vertex(0, 255, 255, 1)}, 1);
    s.set->positions[0]->data[1] = ePoint3(9, 9, 9);
    s.set->normals[0]->data[1] = ePoint3(0, 9, 0);
    {
        KeyToggle on(80);
        s.skin->evalState(s.set);
        expectNear(s.p(1), 4, 5, 6, 0, "reference position");
        expectNear(s.n(1), 1, 0, 0, 0, "reference normal");
    }
    s.skin->evalState(s.set); // no mesh node, no bone node: identity
    expectNear(s.p(0), 1, 2, 3, 0, "skinned with identity");
}

TEST(SkinningVertex, AMorpherAsNextIsSkinnedInPlace)
{
    Skinned s({{0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 0, 1}}, {vertex(0, 255, 255, 1), vertex(0, 255, 255, 1)}, 1);
    eRef<eMorpherMod> morph = new eMorpherMod;
    for (float x : {10.0f, 20.0f}) {
        auto* t = new eMorpherTarget;
        t->positions = new e3fXArray(2);
        t->normals = new e3fXArray(2);
        for (int i = 0; i < 2; ++i) {
            t->positions->data[i] = ePoint3(x, float(i), 0);
            t->normals->data[i] = ePoint3(0, 0, 2);
        }
        morph->addTarget(t);
    }
    eRef<eScene> scene = new eScene; // the blink clock reads the current scene
    s.skin->next = morph;
    // The bone moves by (0, 0, 1): the morphed shape (target 0), moved.
    auto* bone = new eTransform("bone", scene);
    bone->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 1), 1.0f));
    s.skin->bones[0].node = bone;
    s.skin->evalState(s.set);
    expectNear(s.p(1), 10, 1, 1, 0, "morphed, then moved");
    expectNear(s.n(1), 0, 0, 1, 0, "morphed normal renormalised by skinning");
}

// ---- a strip of two bones in a scene

// Five vertices along x under a pivot that is itself moved and turned:
// bone 0 at the pivot, bone 1 its child at (2, 0, 0) turning about z by 3
// degrees a frame. Vertices 0 and 1 follow bone 0, vertex 2 (at the joint,
// lifted 0.5 in y) half each, vertices 3 and 4 bone 1. The results are in the
// pivot's space, where the pivot's own placement cancels out.
TEST(SkinningStrip, FollowsTwoBonesForThirtyFrames)
{
    eRef<eScene> scene = new eScene;
    auto* arm = new ePivot("arm", scene);
    arm->local = eSRP(turnZ(0.5), ePoint3(10, 5, 0), 2.0f);
    auto* bone0 = new eTransform("bone0", arm);
    auto* bone1 = new eTransform("bone1", bone0);
    bone1->local = eSRP(eQuat(0, 0, 0, 1), ePoint3(2, 0, 0), 1.0f);
    eBox3 box(ePoint3(0, 0, 0), ePoint3(4, 1, 0));
    auto* mesh = new eTriMesh("strip", arm, nullptr, box);
    Skinned s({{0, 0, 0}, {1, 0, 0}, {2, 0.5f, 0}, {3, 0, 0}, {4, 0, 0}}, std::vector<ePoint3>(5, ePoint3(0, 1, 0)),
              {vertex(0, 255, 255, 1), vertex(0, 255, 255, 1), vertex(0, 1, 255, 0.5f, 0.5f), vertex(1, 255, 255, 1),
               vertex(1, 255, 255, 1)},
              0);
    s.skin->addBone(bone0, identity());
    s.skin->addBone(bone1, translation(-2, 0, 0));
    s.skin->meshNode = mesh;
    mesh->geoSet = s.set;

    // Which way a positive turn goes under the engine's rotation convention.
    ePoint3 probe;
    eSRP(turnZ(0.1), ePoint3(0, 0, 0), 1.0f).toMatrix4().xform43(probe, ePoint3(1, 0, 0));
    const double sign = probe.y > 0 ? 1.0 : -1.0;

    for (int f = 0; f <= 30; ++f) {
        const double th = f * 3.0 * M_PI / 180.0, c = std::cos(th), sn = sign * std::sin(th);
        bone1->local.rotation = turnZ(th);
        scene->update(1.0f, float(f));
        s.skin->evalState(s.set);
        SCOPED_TRACE(f);
        expectNear(s.p(0), 0, 0, 0, 2e-5, "v0");
        expectNear(s.p(1), 1, 0, 0, 2e-5, "v1");
        // Half the bind point and half the point turned about the joint.
        expectNear(s.p(2), 2 + 0.5 * (-0.5 * sn), 0.5 * 0.5 + 0.5 * (0.5 * c), 0, 2e-5, "v2");
        expectNear(s.p(3), 2 + c, sn, 0, 2e-5, "v3");
        expectNear(s.p(4), 2 + 2 * c, 2 * sn, 0, 2e-5, "v4");
        expectNear(s.n(0), 0, 1, 0, 2e-5, "n0");
        expectNear(s.n(4), -sn, c, 0, 2e-5, "n4");
        const double hx = -0.5 * sn, hy = 0.5 + 0.5 * c, len = std::sqrt(hx * hx + hy * hy);
        expectNear(s.n(2), hx / len, hy / len, 0, 2e-5, "n2");
    }
}

// ---- the record

namespace {

// A skinning record with n vertices of the given bytes and weights, the
// bones given (null nodes, identity offsets), a mesh node of that name, no
// set and no bind arrays; from version 123 no next.
fixture::Bytes skinRecord(int version, const std::vector<std::array<uint8_t, 4>>& bytes,
                          const std::vector<std::array<float, 3>>& weights, int bones, const char* meshName = "skin")
{
    ArchiveWriter w(version);
    w.newObject(0x3003);
    w.u32(0).u32(0xeeeeeee5);
    w.addRef();
    w.i32(int(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        w.raw(bytes[i].data(), 4);
        for (float f : weights[i])
            w.f32(f);
    }
    w.u32(uint32_t(bones));
    for (int b = 0; b < bones; ++b) {
        w.null();
        for (int k = 0; k < 16; ++k)
            w.f32(k % 5 == 0 ? 1.0f : 0.0f);
    }
    w.null(); // owner set
    w.newObject(0x8000);
    writeNodePart(w, version, meshName, 0x249D);
    w.null().null(); // bind normals, bind positions
    if (version >= 123)
        w.null();
    return w.bytes();
}

// The loaded modifier, and its mesh node, which no tree owns here.
struct LoadedSkin {
    eRef<eNode> mesh;
    eRef<ePhyTriMesh> skin;
};

LoadedSkin loadSkin(const fixture::Bytes& bytes)
{
    LoadedSkin l;
    l.skin = loadAs<ePhyTriMesh>(bytes);
    if (l.skin)
        l.mesh = l.skin->meshNode;
    return l;
}

} // namespace

TEST(SkinningRecord, ReadsBoneBytesInOrderAndWeightsAsWords)
{
    for (int version : {122, 123, 137}) {
        SCOPED_TRACE(version);
        const LoadedSkin loaded = loadSkin(skinRecord(version, {{1, 0, 255, 42}}, {{0.25f, 0.75f, 2.0f}}, 2));
        ePhyTriMesh* m = loaded.skin;
        ASSERT_TRUE(m && m->physiqueVertices);
        const ePhyVertex& v = m->physiqueVertices->data[0];
        EXPECT_EQ(v.bone[0], 1);
        EXPECT_EQ(v.bone[1], 0);
        EXPECT_EQ(v.bone[2], 255);
        EXPECT_EQ(v.fourth, 42);
        EXPECT_EQ(v.weight[1], 0.75f);
        EXPECT_EQ(v.weight[2], 2.0f);
        EXPECT_EQ(m->bones.count, 2);
        EXPECT_EQ(m->next, nullptr);
        EXPECT_EQ(m->meshNode->getName(), eString("skin"));
    }
}

TEST(SkinningRecord, FortyBonesAndNoMore)
{
    EXPECT_EQ(loadSkin(skinRecord(137, {}, {}, 40)).skin->bones.count, 40);
    EXPECT_EXIT(loadBytes(skinRecord(137, {}, {}, 41, "hand")), ::testing::ExitedWithCode(1),
                "hand: too many matrices 41 \\[max 40\\]");
}

TEST(SkinningRecord, BonesItDoesNotHaveAreSkipped)
{
    // Two bones: bone 2 of a vertex is read only after a real bone 1.
    testing::internal::CaptureStdout();
    const LoadedSkin loaded = loadSkin(skinRecord(
        137, {{0, 255, 200, 0}, {2, 255, 255, 0}, {0, 1, 99, 0}, {1, 200, 255, 0}, {130, 255, 255, 0}},
        {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 2));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: skin: 4 skinning vertices name a bone of none of its 2"), std::string::npos) << out;
    ePhyTriMesh* m = loaded.skin;
    EXPECT_EQ(m->countBadVertices(), 4);
    // Skinned with a palette that moves everything: only vertex 0 moves.
    // The set has fewer vertices than the modifier: the rest is not read.
    Skinned s({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, std::vector<ePoint3>(4, ePoint3(0, 0, 1)), {}, 0);
    s.skin->physiqueVertices = m->physiqueVertices;
    s.skin->addBone(nullptr, identity());
    s.skin->addBone(nullptr, identity());
    eMatrix4 palette[2] = {translation(1, 0, 0), translation(1, 0, 0)};
    s.skin->skinning(palette, s.set);
    expectNear(s.p(0), 1, 0, 0, 0, "named bones it has");
    for (int i = 1; i < 4; ++i)
        expectNear(s.p(i), 0, 0, 0, 0, "skipped");
}

// ---- clones, dying meshes and dying subtrees

namespace {

// A mesh under parent of one vertex at (1, 0, 0), skinned to bone alone;
// the mesh holds the set that holds the modifier.
ePhyTriMesh* skinnedMesh(eGroup* parent, eTransform* bone)
{
    auto* mesh = new eTriMesh("skin", parent, nullptr, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
    Skinned s({{1, 0, 0}}, {{0, 0, 1}}, {vertex(0, 255, 255, 1)}, 0);
    s.skin->addBone(bone, identity());
    s.skin->meshNode = mesh;
    mesh->geoSet = s.set;
    return s.skin;
}

} // namespace

TEST(SkinningLife, AClonedSkeletonTakesItsOwnBones)
{
    eRef<eScene> scene = new eScene;
    eRef<ePivot> body = new ePivot("body", nullptr);
    auto* bone = new eTransform("bone", body);
    ePhyTriMesh* skin = skinnedMesh(body, bone);
    eGeoSet* set = skin->ownerGeoSet;

    eCloner cloner(eCloner::ShareData);
    eRef<ePivot> copy = static_cast<ePivot*>(cloner.clone(static_cast<ePivot*>(body)));
    auto* copyMesh = dynamic_cast<eTriMesh*>(static_cast<eNode*>(copy->children[1]));
    ASSERT_TRUE(copyMesh && copyMesh->geoSet);
    auto* copySkin = dynamic_cast<ePhyTriMesh*>(static_cast<eModifier*>(copyMesh->geoSet->modifier));
    ASSERT_TRUE(copySkin);
    EXPECT_EQ(copySkin->bones[0].node, static_cast<eTransform*>(static_cast<eNode*>(copy->children[0])));
    EXPECT_EQ(copySkin->meshNode, copyMesh);
    EXPECT_EQ(copySkin->ownerGeoSet, copyMesh->geoSet);
    EXPECT_EQ(copySkin->physiqueVertices, skin->physiqueVertices);
    EXPECT_EQ(copySkin->bindPositions, skin->bindPositions);
    EXPECT_NE(copyMesh->geoSet->positions[0], set->positions[0]);
    // Each skins its own buffer.
    static_cast<eTransform*>(static_cast<eNode*>(copy->children[0]))->world =
        eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 3, 0), 1.0f);
    copySkin->evalState(copyMesh->geoSet);
    skin->evalState(set);
    expectNear(copyMesh->geoSet->positions[0]->data[0], 1, 3, 0, 0, "clone");
    expectNear(set->positions[0]->data[0], 1, 0, 0, 0, "source");
}

TEST(SkinningLife, AMeshThatDiesLeavesNoPointerInItsSharedSet)
{
    Skinned s({{1, 0, 0}}, {{0, 0, 1}}, {vertex(0, 255, 255, 1)}, 1);
    eRef<eTransform> place = new eTransform("place", nullptr);
    place->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(5, 0, 0), 1.0f));
    {
        eRef<eTriMesh> mesh = new eTriMesh("a", place, nullptr, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
        mesh->geoSet = s.set;
        s.skin->meshNode = mesh;
        mesh->detach();
    }
    EXPECT_EQ(s.skin->meshNode, nullptr);
    s.skin->evalState(s.set); // the world's space
    expectNear(s.p(0), 1, 0, 0, 0, "unmoved");
}

TEST(SkinningLife, DyingPivotsAndScenesReleaseTheBonesBelow)
{
    const int before = eNode::_InstanceCount;
    for (bool asScene : {false, true}) {
        SCOPED_TRACE(asScene);
        // The bone holds the mesh that holds the bone: only the release
        // lets the subtree die.
        eRef<ePivot> root = asScene ? new eScene : new ePivot("root", nullptr);
        auto* bone = new eTransform("bone", root);
        eRef<ePhyTriMesh> skin = skinnedMesh(bone, bone);
        root = nullptr;
        EXPECT_EQ(skin->bones.count, 0);
    }
    EXPECT_EQ(eNode::_InstanceCount, before);
}
