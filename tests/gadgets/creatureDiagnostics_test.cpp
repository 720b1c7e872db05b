// The developer diagnostics: the placement text, the bug finder's lines on
// restart, change and "check", the continuity checker's rotation jumps, the
// material converter's exact surface words, and their scene callbacks,
// registered once and gone with the gadget.
#include "gadgets/BugFinder.h"

#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "ui/hudScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using testing::ExitedWithCode;

namespace {

// The engine counts a full turn as 65536 units (32768 is half a turn), so a degree is 65536 / 360
// = 182.04445 units. The cast cuts the fraction: 90 degrees give 16384, 2 degrees give 364.
eQuat aboutZ(float degrees)
{
    return eQuat(ePoint3(0, 0, 1), int(degrees * 182.04445f), true);
}

class CreatureDiagnostics : public testing::Test {
protected:
    HudScene h;
    Actor* actor = h.actor;
    // A bare pointer: after SetUp the node lives through its parent, so a test that detaches it
    // must clear this.
    eTransform* bone = nullptr;

    void SetUp() override
    {
        eRef<eTransform> b(new eTransform);
        b->setName("bone01");
        // The continuity checker records the bone because it has a controller; a transform without
        // one is left out.
        b->ctrl = new eSRPMultiCtrl;
        actor->attachChild(b, -1);
        bone = b;
    }
    // Counts registrations by address without dereferencing, so it shows a double registration as
    // 2 and may be asked about a gadget that is already gone.
    int callbacks(ePostUpdateCallback* c) const
    {
        int n = 0;
        for (int i = 0; i < h.scene->postUpdateCallbacks.count; ++i)
            n += h.scene->postUpdateCallbacks[i] == c;
        return n;
    }
    // What the scene's callbacks print in one pass.
    std::string pass()
    {
        // Runs the callbacks directly instead of updating the scene, so the placements a test sets
        // by hand are what they see.
        testing::internal::CaptureStdout();
        for (int i = 0; i < h.scene->postUpdateCallbacks.count; ++i)
            h.scene->postUpdateCallbacks[i]->postUpdate();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(CreatureDiagnostics, ThePlacementTextGivesAxisAndWholeUnitAngle)
{
    EXPECT_EQ(srpText(eSRP(eQuat(0, 0, 0, 1), ePoint3(1.5f, -2, 0), 1.0f)),
              "P: (1.5, -2, 0), R: ((0, 0, 1), 0), S: 1");
    const std::string quarter = srpText(eSRP(aboutZ(90.0f), ePoint3(0, 0, 0), 2.0f));
    float ax = 0, ay = 0, az = 0, a = 0, s = 0;
    ASSERT_EQ(std::sscanf(quarter.c_str(), "P: (0, 0, 0), R: ((%f, %f, %f), %f), S: %f", &ax, &ay, &az, &a, &s), 5)
        << quarter;
    EXPECT_EQ(ax, 0.0f);
    EXPECT_EQ(ay, 0.0f);
    EXPECT_EQ(az, 1.0f);
    // One angle unit is 360 / 65536, about 0.0055 degrees, so the tolerance is two units.
    EXPECT_NEAR(a, 90.0f, 0.011f);
    EXPECT_EQ(s, 2.0f);
}

TEST_F(CreatureDiagnostics, TheBugFinderPrintsOnRestartOnChangeAndOnCheck)
{
    eRef<eBugFinder> finder(new eBugFinder);
    finder->xformName = "bone";
    finder->begin(actor, nullptr);
    // A second begin must not register the callback again, or each change would print twice.
    finder->begin(actor, nullptr);
    EXPECT_EQ(callbacks(finder), 1);
    // The name is matched as a prefix: "bone" finds "bone01".
    EXPECT_EQ(static_cast<eTransform*>(finder->watched), bone);

    testing::internal::CaptureStdout();
    finder->restart();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[BF]: restart: P: (0, 0, 0), R: ((0, 0, 1), 0), S: 1\n");
    // The restart has taken the current placement as the one to compare with, so an unmoved bone
    // prints nothing.
    EXPECT_EQ(pass(), "");
    bone->local.position = ePoint3(0, 0, 5);
    EXPECT_EQ(pass(), "[BF]: frm #0: P: (0, 0, 5), R: ((0, 0, 1), 0), S: 1\n");
    // The change just printed is the new reference, so it is reported once and not in each later
    // pass.
    EXPECT_EQ(pass(), "");
    eMsg check("check");
    testing::internal::CaptureStdout();
    EXPECT_EQ(eBugFinder::handler(finder, &check), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[BF]: check.\n");

    // A watched transform that goes is no longer read.
    actor->detachChild(bone);
    bone = nullptr;
    EXPECT_EQ(pass(), "");
    finder->end(actor, nullptr);
    EXPECT_EQ(callbacks(finder), 0);
    // Gone without end: its callback goes with it.
    finder->xformName = "";
    finder->begin(actor, nullptr);
    EXPECT_EQ(callbacks(finder), 1);
    // The conversion to the callback base has to happen while the finder is alive; afterwards only
    // the address is compared.
    ePostUpdateCallback* hook = finder;
    finder = nullptr;
    EXPECT_EQ(callbacks(hook), 0);
}

TEST_F(CreatureDiagnostics, TheBugFinderNeedsATransform)
{
    eRef<eBugFinder> finder(new eBugFinder);
    finder->xformName = "wing";
    // The exit happens in a child process, so this finder can be used again below.
    EXPECT_EXIT(finder->begin(actor, nullptr), ExitedWithCode(1), "no xform.");
    // The empty prefix watches the actor itself.
    finder->xformName = "";
    finder->begin(actor, nullptr);
    EXPECT_EQ(static_cast<eTransform*>(finder->watched), static_cast<eTransform*>(actor));
    finder->end(actor, nullptr);
}

TEST_F(CreatureDiagnostics, TheContinuityCheckerReportsOnlyJumps)
{
    eRef<eTransform> still(new eTransform);
    still->setName("noCtrl");
    actor->attachChild(still, -1);
    eRef<eXformsContinuityChecker> checker(new eXformsContinuityChecker);
    checker->begin(actor, nullptr);
    // Only the bone counts; "noCtrl" has no controller.
    ASSERT_EQ(checker->watched.records.size(), 1u);
    checker->enter(nullptr);
    // Ten small turns of 2 degrees, ending at 20, each too small to be reported.
    for (int i = 1; i <= 10; ++i) {
        bone->local.rotation = aboutZ(2.0f * float(i));
        EXPECT_EQ(pass(), "");
    }
    // Half a turn more in one update.
    bone->local.rotation = aboutZ(20.0f) * eQuat(0, 0, 1, 0);
    // Makes the same half turn as the bone, but is not among the records.
    still->local.rotation = eQuat(0, 0, 1, 0);
    const std::string line = pass();
    float diff = 0;
    // The leading 11 fits the pass number: the ten silent passes count too.
    ASSERT_EQ(std::sscanf(line.c_str(), "11 eXformsContinuityChecker : bone01 diff : %f", &diff), 1) << line;
    // 1.633 is the square root of 8/3, the root mean square of the distances 2, 2 and 0 that the
    // tips of the unit axes move in a half turn about z.
    EXPECT_NEAR(diff, 1.633f, 0.001f);
    checker->end(actor, nullptr);
    EXPECT_EQ(callbacks(checker), 0);
    EXPECT_TRUE(checker->watched.records.empty());
}

TEST_F(CreatureDiagnostics, TheConverterPaintsTheExactSurfaceWord)
{
    eRef<eTexture> old(new eTexture);
    struct Case {
        uint32_t word;
        bool withTexture;
        // Not owning: the scene holds the geometry once it is attached.
        eGeometry* geo;
    };
    Case cases[] = {{0, true, nullptr},          {1, true, nullptr}, {1, false, nullptr}, {3, true, nullptr},
                    {0x40000004, true, nullptr}, {0x40000001, true, nullptr}};
    for (Case& c : cases) {
        // Each case gets its own material, so painting one cannot show up in another; only the old
        // texture is shared.
        eRef<eMaterial> m(new eMaterial(c.withTexture ? static_cast<eTexture*>(old) : nullptr));
        m->physicProp.surfaceType = c.word;
        eRef<eGeometry> g(new eGeometry(eString("g"), nullptr, m));
        h.scene->attachChild(g, -1);
        c.geo = g;
    }
    // Geometry without a material is passed over.
    h.scene->attachChild(new eGeometry(eString("bare"), nullptr, nullptr), -1);

    auto painted = [](const Case& c) {
        eMaterial* m = c.geo->getMaterial();
        // The old texture is made without a bitmap, so a single texture with a bitmap 64 wide
        // marks a painted material.
        return m->textures.count == 1 && m->textures[0]->bitmap && m->textures[0]->bitmap->width == 64;
    };
    eRef<eMtlConverter> ice(new eMtlConverter);
    ice->type = "ICE";
    ice->begin(actor, nullptr);
    // Only the whole word 1 is ICE: 3 and 0x40000001 also have that bit set but stay as they were.
    // The third case shows that a material without a texture is given one.
    const bool wantIce[] = {false, true, true, false, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(painted(cases[i]), wantIce[i]) << i;

    eRef<eMtlConverter> unknown(new eMtlConverter);
    unknown->type = "LAVA";
    unknown->begin(actor, nullptr);
    // An unknown name does not stop the converter: it paints word 3, which the ICE pass had left
    // alone, and still not word 0.
    EXPECT_TRUE(painted(cases[3]));
    EXPECT_FALSE(painted(cases[0]));
    EXPECT_EQ(eMtlConverter::surfaceIndex("DESTROYABLE"), 15);
    // The lookup is case-sensitive, and -1 means not found.
    EXPECT_EQ(eMtlConverter::surfaceIndex("icE"), -1);
}

} // namespace
