// Instanced groups: the instance list and its colour words (set order, NaN
// bit patterns through drawing and the record), the per-instance draw with
// its own colour and cull, the "-nomx" switch, the bound around the
// instances, cloning and the preparation of the meshes below.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archiveBytes.h"
#include "backendFixture.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "render/GeoSet.h"
#include "render/MultiTransform.h"
#include "render/TriMesh.h"

namespace {

// A signalling NaN when its four bytes are read as a float on this host.
constexpr unsigned kNaNColour = 0x7F800001u;

eMatrix4 translation(float x, float y, float z, float scale = 1.0f)
{
    eMatrix4 m;
    for (int e = 0; e < 16; ++e)
        m.m[e] = e % 5 == 0 ? scale : 0.0f;
    m.m[15] = 1.0f;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

unsigned bitsOf(float f)
{
    unsigned u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A leaf of the given bound that records, per draw, where it was drawn, the
// occlusion colour and what the instance's colour word read as meanwhile.
class Probe : public eNode {
public:
    struct Seen {
        float x;
        GXColor colour;
        bool occ;
        unsigned clip;
    };
    std::vector<Seen> seen;
    eMultiTransform* owner = nullptr;
    std::vector<unsigned> wordsWhileDrawn;

    explicit Probe(float radius) : eNode("probe", nullptr)
    {
        flags |= NODE_NO_VFC | NODE_PASS1;
        setSphBoundStatic(true);
        setSphBound(eSphere(ePoint3(0, 0, 0), radius));
    }
    void innerDraw(eDrawContext* dc) override
    {
        seen.push_back({dc->matrixStack.getTop()->m[12], _occColor, _occ, dc->clipState});
        for (const eMatrix4& m : owner->matrices)
            wordsWhileDrawn.push_back(bitsOf(m.m[3]));
    }
};

// Answers the frustum test by the instance's x: outside beyond x = 50.
class XCullContext : public eDrawContext {
public:
    unsigned vfSphereCull(const eSphere&) override { return matrixStack.getTop()->m[12] > 50.0f ? 0 : 0xC0; }
};

class MultiTransformTest : public BackendTest {
protected:
    eRef<eMultiTransform> group{new eMultiTransform};
    Probe* probe = nullptr;

    void TearDown() override
    {
        eMultiTransform::_NoMX = false;
        BackendTest::TearDown();
    }

    // Instances at the given x, each with its colour, around one probe.
    void build(std::initializer_list<float> xs, std::initializer_list<unsigned> colours, float radius = 1.0f)
    {
        probe = new Probe(radius);
        probe->owner = group;
        group->attachChild(probe, -1);
        group->setMatrixCount(int(xs.size()));
        int i = 0;
        for (float x : xs)
            group->setMatrix(i++, translation(x, 0, 0));
        i = 0;
        for (unsigned c : colours)
            group->setColor(i++, c);
    }

    void draw(eDrawContext* context)
    {
        context->drawMask = NODE_VISIBLE | NODE_PASS1;
        group->getSphBound();
        group->innerDraw(context);
    }
};

} // namespace

TEST_F(MultiTransformTest, MatrixCountKeepsTheFirstInstancesAndAddsIdentities)
{
    group->setMatrixCount(3);
    ASSERT_EQ(group->matrices.count, 3);
    for (const eMatrix4& m : group->matrices)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(bitsOf(m.m[e]), bitsOf(e % 5 == 0 ? 1.0f : 0.0f)) << e;
    group->setMatrix(0, translation(7, 8, 9));
    group->setColor(0, 0x11223344u);
    group->setMatrixCount(1);
    ASSERT_EQ(group->matrices.count, 1);
    EXPECT_EQ(group->matrices[0].m[13], 8.0f);
    EXPECT_EQ(group->getColor(0), 0x11223344u);
}

TEST_F(MultiTransformTest, TheColourSurvivesOnlyWhenSetAfterTheMatrix)
{
    group->setMatrixCount(2);
    group->setColor(0, 0xAABBCCDDu);
    group->setMatrix(0, translation(1, 2, 3));
    group->setMatrix(1, translation(1, 2, 3));
    group->setColor(1, 0xAABBCCDDu);
    EXPECT_EQ(group->getColor(0), 0u);
    EXPECT_EQ(group->getColor(1), 0xAABBCCDDu);
}

TEST_F(MultiTransformTest, EachVisibleInstanceDrawsWithItsOwnColourAndKeepsItsWord)
{
    build({0, 30, 90}, {0xFF0000FFu, kNaNColour, 0x00FF00FFu});
    XCullContext context;
    context.observer = observer;
    draw(&context);
    // The third instance lies outside and is skipped; the others are drawn
    // wholly inside, in occlusion mode, with their colour bytes in memory order.
    ASSERT_EQ(probe->seen.size(), 2u);
    EXPECT_EQ(probe->seen[0].x, 0.0f);
    EXPECT_EQ(probe->seen[1].x, 30.0f);
    const GXColor first = probe->seen[0].colour, second = probe->seen[1].colour;
    EXPECT_EQ((std::vector<int>{first.r, first.g, first.b}), (std::vector<int>{0xFF, 0, 0}));
    EXPECT_EQ((std::vector<int>{second.r, second.g, second.b}), (std::vector<int>{0x01, 0x00, 0x80}));
    for (const Probe::Seen& s : probe->seen) {
        EXPECT_TRUE(s.occ);
        EXPECT_EQ(s.clip, 0x40u);
    }
    // The word being drawn reads 0.0; the others keep their bytes.
    EXPECT_EQ(probe->wordsWhileDrawn[0], 0u);
    EXPECT_EQ(probe->wordsWhileDrawn[1], kNaNColour);
    EXPECT_EQ(probe->wordsWhileDrawn[3], 0xFF0000FFu);
    EXPECT_EQ(probe->wordsWhileDrawn[4], 0u);
    EXPECT_FALSE(_occ);
    EXPECT_EQ(group->getColor(0), 0xFF0000FFu);
    EXPECT_EQ(group->getColor(1), kNaNColour);
    EXPECT_EQ(group->getColor(2), 0x00FF00FFu);
}

TEST_F(MultiTransformTest, NomxOptionSwitchesEveryInstancedGroupOff)
{
    build({0, 10}, {1u, 2u});
    eRefMsg other("parseOption", new eString2("-nomxx"));
    EXPECT_EQ(eMultiTransform::handler(nullptr, &other), -1);
    EXPECT_FALSE(eMultiTransform::_NoMX);
    eRefMsg option("parseOption", new eString2("-nomx"));
    EXPECT_EQ(eMultiTransform::handler(nullptr, &option), 1);
    EXPECT_TRUE(eMultiTransform::_NoMX);
    draw(dc.get());
    EXPECT_TRUE(probe->seen.empty());
    EXPECT_TRUE(calls().empty());
}

TEST_F(MultiTransformTest, BoundCoversEveryInstance)
{
    build({0, 10}, {});
    const eSphere& s = group->getSphBound();
    EXPECT_EQ(s.centre.x, 5.0f);
    EXPECT_EQ(s.centre.y, 0.0f);
    EXPECT_EQ(s.radius, 6.0f);
    EXPECT_EQ(group->instanceSphere.radius, 1.0f);
    // A scaled instance scales its sphere.
    group->setMatrix(1, translation(10, 0, 0, 3));
    EXPECT_EQ(group->getSphBound().centre.x, 6.0f);
    EXPECT_EQ(group->getSphBound().radius, 7.0f);
}

TEST_F(MultiTransformTest, RecordAndCloneReproduceEveryMatrixAndColour)
{
    auto* child = new eGroup("rock", nullptr);
    child->setSphBoundStatic(true);
    child->setSphBound(eSphere(ePoint3(0, 0, 0), 1.0f));
    group->attachChild(child, -1);
    group->setMatrixCount(2);
    group->setMatrix(0, translation(1.5f, -2, 3));
    group->setMatrix(1, translation(10, 0, 0));
    group->setColor(0, 0x01020304u);
    group->setColor(1, kNaNColour);
    group->getSphBound();
    group->maxBoneCount = 7;
    const fixture::Bytes bytes = saveBytes(group);
    // The record ends with the matrices, the instance sphere and the bone
    // count; the last colour word's file bytes are its memory bytes.
    const size_t word = bytes.size() - 4 - 16 - 64 + 12;
    EXPECT_EQ((fixture::Bytes(bytes.begin() + long(word), bytes.begin() + long(word) + 4)),
              (fixture::Bytes{0x01, 0x00, 0x80, 0x7F}));

    eRef<eMultiTransform> loaded = loadAs<eMultiTransform>(bytes);
    eCloner cloner(eCloner::CopyAll);
    eRef<eMultiTransform> copy(static_cast<eMultiTransform*>(cloner.cloneObject(group)));
    for (eMultiTransform* other : {static_cast<eMultiTransform*>(loaded), static_cast<eMultiTransform*>(copy)}) {
        ASSERT_EQ(other->matrices.count, 2);
        EXPECT_EQ(std::memcmp(other->matrices.data, group->matrices.data, 2 * sizeof(eMatrix4)), 0);
        EXPECT_EQ(other->getColor(1), kNaNColour);
        EXPECT_EQ(other->instanceSphere.radius, 1.0f);
        EXPECT_EQ(other->maxBoneCount, 7);
        EXPECT_EQ(other->getNumChildren(), 1);
    }
}

TEST_F(MultiTransformTest, PreProcessPreparesTheMeshesAndFreezesTheBound)
{
    auto* mesh = new eTriMesh;
    mesh->geoSet = new eGeoSet;
    mesh->geoSet->colors = new eGeoArray<eRGBAColor>(4);
    group->attachChild(mesh, -1);
    build({0, 10}, {});
    group->setSphBoundStatic(true);
    group->preProcess();
    EXPECT_EQ(group->maxBoneCount, 0);
    EXPECT_TRUE(mesh->flags & NODE_NO_MESH_COLOUR);
    EXPECT_EQ(static_cast<eGeoArray<eRGBAColor>*>(mesh->geoSet->colors), nullptr);
    EXPECT_TRUE(group->isSphBoundStatic());
    EXPECT_FALSE(group->isSphBoundDirty());
    EXPECT_EQ(group->sphBound.centre.x, 5.0f);
    // Frozen: moving an instance leaves the bound as it was.
    group->setMatrix(1, translation(100, 0, 0));
    EXPECT_EQ(group->getSphBound().centre.x, 5.0f);
}
