// Occluder instancing: the list file's entries, one multi-transform per group
// and entry in place of the loaded copies (numbered per entry, never merging
// groups, held back by a copy not loaded), and each copy's grey from the
// vertex colours of the drawn ground under it.
#include "core/discFolder.h"
#include "core/random.h"
#include "engineReady.h"
#include "game/pim2occluders.h"
#include "probeScene.h"
#include "render/MultiTransform.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace probescene;

namespace {

const eRGBAColor kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// A horizontal square at height z whose six corners have these colours
// (first triangle 0-2, second 3-5; one colour for all when only one is
// given), drawn and collidable, with its broad-phase box.
eTriMesh* colouredFloor(eGroup* parent, float z, std::vector<eRGBAColor> colours, float half = 40)
{
    eTriMesh* m = floorAt(parent, z, nullptr, half);
    eGeoSet* set = m->getGeoSet();
    if (colours.size() == 1)
        colours.assign(6, colours[0]);
    set->colors = new eGeoArray<eRGBAColor>(6);
    for (int i = 0; i < 6; ++i)
        set->colors->data[i] = colours[i];
    boxAround(m);
    return m;
}

eProxy* copyOf(eGroup* parent, const char* target, const ePoint3& at, bool loaded = true)
{
    auto* p = new eProxy("copy", parent, target, eProxy::GEOPROXY);
    p->local = p->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
    if (loaded) {
        p->flags |= eProxy::LOADED;
        new eNode("object", p);
    }
    return p;
}

// The grey level of an instance colour, whose bytes in memory are b, b, b, 0
// (red, green, blue, alpha): grey, not tinted.
int greyOf(eMultiTransform* mx, int i)
{
    const unsigned word = mx->getColor(i);
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_EQ(bytes[1], bytes[2]);
    EXPECT_EQ(bytes[3], 0);
    return bytes[0];
}

class Occluders : public testing::Test {
protected:
    void SetUp() override
    {
        ensureEngine();
        scene->setNoCollisionFlags(0);
        // The disc holds its files under lower-case names, as the game opens them.
        disc.write("objects/px_simple_occ.txt", "// the simple occluders\nobjects/rock\n\nobjects / bush // spaced\n");
    }
    DiscFolder disc{"occluders"};
    eRef<eScene> scene{new eScene};

    std::string convert()
    {
        testing::internal::CaptureStdout();
        convertProxiesToPX_OCC(scene);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Occluders, ListFileEntries)
{
    disc.write("lists/a.txt", "#define TREE tree\n\nrock // a comment\nobjects/TREE\n  objects / big rock\n/* gone */\n");
    eArray<eString> list;
    list.add(eString("first"));
    appendListFromFile(list, "lists/a.TXT");
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(*list[0], "first");
    EXPECT_STREQ(*list[1], "rock");
    EXPECT_STREQ(*list[2], "objects/tree");
    EXPECT_STREQ(*list[3], "objects/bigrock");
}

// Three copies in one group (with other nodes between them) become one
// multi-transform at the first copy's place, holding its object, one matrix
// per copy; the next group converted for the same entry gets the number 2;
// a group with a copy not loaded keeps every copy.
TEST_F(Occluders, OneMultiTransformPerGroupAndEntry)
{
    colouredFloor(scene, 0, {kWhite}, 400);
    auto* first = new eTransform("first", scene);
    first->setNoCollisionFlags(0);
    new eNode("before", first);
    eProxy* a = copyOf(first, "objects/rock.ar", P(10, 20, 5));
    eNode* object = a->getIthChild(0);
    new eNode("between", first);
    copyOf(first, "objects/rock.ar", P(-30, 0, 5));
    copyOf(first, "objects/bush.ar", P(0, 30, 5));
    copyOf(first, "objects/rock.ar", P(30, -30, 5));
    copyOf(first, "objects/tree.ar", P(0, -30, 5));

    auto* second = new eGroup("second", scene);
    copyOf(second, "objects/rock.ar", P(100, 100, 5));

    auto* blocked = new eGroup("blocked", scene);
    copyOf(blocked, "objects/rock.ar", P(-100, 100, 5));
    copyOf(blocked, "objects/rock.ar", P(-120, 100, 5), false);
    copyOf(blocked, "objects/rock.ar", P(-140, 100, 5));

    const int before = scene->getNumChildren();
    EXPECT_EQ(convert(), "convertProxiesToMX / px_occ: [..]\n");
    // The column's owner is gone again.
    EXPECT_EQ(scene->getNumChildren(), before);
    EXPECT_EQ(scene->getChild("ALBoxOwner"), nullptr);

    // before, MX rock, between, MX bush, tree copy.
    ASSERT_EQ(first->getNumChildren(), 5);
    auto* rocks = dynamic_cast<eMultiTransform*>(first->getIthChild(1));
    ASSERT_NE(rocks, nullptr);
    EXPECT_STREQ(*rocks->getName(), "MX-objects/rock.ar/1");
    ASSERT_EQ(rocks->getNumChildren(), 1);
    EXPECT_EQ(rocks->getIthChild(0), object);
    ASSERT_EQ(rocks->matrices.count, 3);
    const float xs[] = {10, -30, 30}, ys[] = {20, 0, -30};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rocks->matrices[i].m[12], xs[i]);
        EXPECT_EQ(rocks->matrices[i].m[13], ys[i]);
        EXPECT_EQ(rocks->matrices[i].m[14], 5);
        EXPECT_GE(greyOf(rocks, i), 231);
    }
    EXPECT_STREQ(*first->getIthChild(2)->getName(), "between");
    EXPECT_STREQ(*first->getIthChild(3)->getName(), "MX-objects/bush.ar/1");
    EXPECT_TRUE(first->getIthChild(4)->instanceOf(&eProxy::_TypeInfo));

    ASSERT_EQ(second->getNumChildren(), 1);
    EXPECT_STREQ(*second->getIthChild(0)->getName(), "MX-objects/rock.ar/2");

    ASSERT_EQ(blocked->getNumChildren(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(blocked->getIthChild(i)->instanceOf(&eProxy::_TypeInfo));
}

TEST_F(Occluders, CopyHeldElsewhereIsWarnedAboutAndConverted)
{
    auto* group = new eGroup("group", scene);
    eRef<eProxy> held(copyOf(group, "objects/rock.ar", P(0, 0, 0)));
    copyOf(group, "objects/rock.ar", P(5, 0, 0));
    std::ostringstream log;
    std::streambuf* old = std::clog.rdbuf(log.rdbuf());
    const std::string out = convert();
    std::clog.rdbuf(old);
    EXPECT_EQ(out, "convertProxiesToMX / px_occ: [.\nWARNING: objects/rock.ar: copy: _refCount = 2.\n.]\n");
    EXPECT_EQ(held->getParent(), nullptr);
    EXPECT_STREQ(*group->getIthChild(0)->getName(), "MX-objects/rock.ar/1");
}

// Which surface gives a copy standing at height 0 its colour, and the
// grey's range over the random lift.
TEST_F(Occluders, GroundColours)
{
    struct Surface {
        float z;
        eRGBAColor colour;
        bool invisible = false;
    };
    const struct {
        const char* name;
        std::vector<Surface> surfaces;
        int lo, hi;
    } cases[] = {
        {"white floor", {{-10, kWhite}}, 231, 255},
        {"black floor", {{-10, kBlack}}, 12, 51},
        {"50 above counts as ground", {{-10, kBlack}, {50, kWhite}}, 231, 255},
        {"150 above is a ceiling only", {{-10, kBlack}, {150, kWhite}}, 12, 51},
        {"a roof over nothing", {{150, kWhite}}, 231, 255},
        {"the lowest roof", {{300, kBlack}, {150, kWhite}}, 231, 255},
        {"invisible ground", {{-10, kBlack}, {20, kWhite, true}}, 12, 51},
        {"invisible roof", {{150, kWhite, true}, {300, kBlack}}, 12, 51},
        {"grey", {{-10, eRGBAColor{128, 128, 128, 0}}}, 122, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene = new eScene;
        scene->setNoCollisionFlags(0);
        for (const Surface& s : c.surfaces) {
            eTriMesh* m = colouredFloor(scene, s.z, {s.colour});
            if (s.invisible)
                m->flags |= NODE_NEVER_DRAWN;
        }
        auto* group = new eGroup("group", scene);
        copyOf(group, "objects/rock.ar", P(1, 2, 0));
        copyOf(group, "objects/rock.ar", P(-3, 1, 0));
        convert();
        auto* mx = dynamic_cast<eMultiTransform*>(group->getIthChild(0));
        ASSERT_NE(mx, nullptr);
        for (int i = 0; i < 2; ++i) {
            const int b = greyOf(mx, i);
            EXPECT_GE(b, c.lo);
            EXPECT_LE(b, c.hi);
        }
    }
}

// The lift comes from the shared generator: the same seed gives the same
// grey, two draws in a row differ, and white ground reaches the clamp.
TEST_F(Occluders, RandomLift)
{
    eTriMesh* white = colouredFloor(scene, 0, {kWhite});
    eTriMesh* black = colouredFloor(scene, 0, {kBlack});
    ConvertProxyToPX_OCC convert("objects/rock.ar", nullptr);
    eRnd::randomSeed = 18;
    const unsigned a = convert.evalColorAtTri(black, 0, P(1, 0, 0));
    const unsigned b = convert.evalColorAtTri(black, 0, P(1, 0, 0));
    eRnd::randomSeed = 18;
    EXPECT_EQ(convert.evalColorAtTri(black, 0, P(1, 0, 0)), a);
    EXPECT_NE(a, b);
    // A state close to 2^32 draws exactly 1.0: 0.909 + 0.15 is clamped.
    uint32_t inverse = 214013u; // of the multiplier, modulo 2^32
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    eRnd::randomSeed = (0xFFFFFFF0u - 2531011u) * inverse; // its successor is 0xFFFFFFF0
    EXPECT_EQ(convert.evalColorAtTri(white, 0, P(1, 0, 0)), 0x00FFFFFFu);
    EXPECT_EQ(eRnd::randomSeed, 0xFFFFFFF0u);
}

// The weights are the barycentric coordinates of the hit: corners black,
// black, white (the first triangle of the square, corners (-40,-40),
// (40,-40), (40,40)).
TEST_F(Occluders, BarycentricWeights)
{
    eTriMesh* m = colouredFloor(scene, 0, {kBlack, kBlack, kWhite, kBlack, kBlack, kBlack});
    ConvertProxyToPX_OCC convert("objects/rock.ar", nullptr);
    const struct {
        ePoint3 at;
        int lo, hi;
    } cases[] = {
        {P(40, 40, 0), 231, 255},   // the white corner
        {P(-40, -40, 0), 12, 51},   // a black one
        {P(40, 0, 0), 122, 160},    // half way between
        {P(40, 0, 25), 122, 160},   // projected onto the plane
    };
    for (const auto& c : cases) {
        const unsigned grey = convert.evalColorAtTri(m, 0, c.at);
        const int b = int(grey & 0xFF);
        EXPECT_EQ(grey, unsigned(b) * 0x010101u);
        EXPECT_GE(b, c.lo);
        EXPECT_LE(b, c.hi);
    }
}

// Indices map the triangle's positions to vertices, and bit 30 turns the
// winding round without changing the colour.
TEST_F(Occluders, IndexedTrianglesAndWinding)
{
    eGeoSet* set = tracescene::geoSet({P(0, 0, 0), P(10, 0, 0), P(0, 10, 0), P(100, 100, 0)}, {3, 0, 1, 1, 2, 0});
    set->colors = new eGeoArray<eRGBAColor>(4);
    set->colors->data[0] = kBlack;
    set->colors->data[1] = kBlack;
    set->colors->data[2] = kWhite;
    set->colors->data[3] = kBlack;
    eTriMesh* m = mesh(scene, set);
    ConvertProxyToPX_OCC convert("objects/rock.ar", nullptr);
    for (int t : {3, 3 | 0x40000000}) {
        const int b = int(convert.evalColorAtTri(m, t, P(0, 10, 0)) & 0xFF);
        EXPECT_GE(b, 231) << t;
    }
    EXPECT_LE(int(convert.evalColorAtTri(m, 0, P(0, 0, 0)) & 0xFF), 51);
}

// A triangle without area has no barycentric weights: it takes the mean of
// its corners' colours instead of dividing by zero.
TEST_F(Occluders, DegenerateTriangleTakesTheMean)
{
    const struct {
        const char* name;
        std::vector<ePoint3> corners;
    } cases[] = {
        {"a point", {P(5, 5, 0), P(5, 5, 0), P(5, 5, 0)}},
        {"a line", {P(0, 0, 0), P(10, 0, 0), P(20, 0, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eGeoSet* set = tracescene::geoSet(c.corners);
        set->colors = new eGeoArray<eRGBAColor>(3);
        set->colors->data[0] = kWhite;
        set->colors->data[1] = kWhite;
        set->colors->data[2] = kBlack;
        eTriMesh* m = mesh(scene, set);
        ConvertProxyToPX_OCC convert("objects/rock.ar", nullptr);
        const unsigned grey = convert.evalColorAtTri(m, 0, P(5, 5, 0));
        // 2/3 white: 0.573 + 0.05 + 0.15 r.
        const int b = int(grey & 0xFF);
        EXPECT_EQ(grey, unsigned(b) * 0x010101u);
        EXPECT_GE(b, 158);
        EXPECT_LE(b, 197);
    }
}

// No drawn surface within reach, no vertex colours, or a triangle that is
// not in the set: the fallback white.
TEST_F(Occluders, FallbackColour)
{
    eTriMesh* plain = floorAt(scene, 0);
    eTriMesh* coloured = colouredFloor(scene, 0, {kBlack});
    ConvertProxyToPX_OCC occ("objects/rock.ar", nullptr);
    EXPECT_EQ(occ.evalColorAtTri(plain, 0, P(0, 0, 0)), 0x00FFFFFFu);
    for (int t : {4, 6, 1000, 0x7FFFFFFF, 4 | 0x40000000, -1})
        EXPECT_EQ(occ.evalColorAtTri(coloured, t, P(0, 0, 0)), 0x00FFFFFFu) << t;

    scene = new eScene;
    scene->setNoCollisionFlags(0);
    colouredFloor(scene, -600, {kBlack});
    auto* group = new eGroup("group", scene);
    copyOf(group, "objects/rock.ar", P(1.5f, 2, 0));
    std::ostringstream log;
    std::streambuf* old = std::clog.rdbuf(log.rdbuf());
    convert();
    std::clog.rdbuf(old);
    EXPECT_EQ(log.str(), "Scene Root::group::copy: no ground at (1.5, 2, 0)\n");
    auto* mx = dynamic_cast<eMultiTransform*>(group->getIthChild(0));
    ASSERT_NE(mx, nullptr);
    EXPECT_EQ(greyOf(mx, 0), 255);
}

} // namespace
