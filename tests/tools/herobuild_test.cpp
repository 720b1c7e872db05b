// tools/herobuild: the hero's text read line by line (a bad line stops the
// tool naming file and line), and the actor built from the disc's own text,
// saved and loaded through the engine: tracks, root motion per track on the
// actor's controller, a controller entry per track on every bone, and one
// skin over bones within the skinning's limit.
#include "herobuild/heroBuild.h"

#include "../core/discFolder.h"
#include "../game/engineReady.h"
#include "glowTexture.h"

#include "core/Archive.h"
#include "render/GeoSet.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "render/Material.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "sound/SoundCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <string>

namespace {

const char* const kSkeleton = "bone root - 0 0 0\n"
                              "bone hip root 0 0 50  # the pelvis\n"
                              "\n"
                              "bone knee hip 0 0 -25\n"
                              "pivot fan hip 0 -5 0 y\n";
const char* const kBody = "box hip 0 0 0 20 10 10 255 0 0\n"
                          "limb hip knee 6 4 0 255 0\n";

herobuild::Hero skeleton()
{
    herobuild::Hero hero;
    herobuild::readSkeleton(hero, "skeleton.txt", kSkeleton);
    return hero;
}

struct BadLine {
    const char* file; // skeleton, body or tracks
    const char* text;
    const char* message;
};

// The case's name in test listings: its file and the message, without the
// bytes (pointers) gtest would print for the struct.
void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << c.file << ": ";
    for (const char* m = c.message; *m; ++m)
        if (*m != '\'')
            *os << *m;
}

class HerobuildBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(HerobuildBadLine, StopsNamingFileAndLine)
{
    const BadLine& c = GetParam();
    const std::string file = c.file;
    EXPECT_EXIT(
        {
            herobuild::Hero hero = file == "skeleton" ? herobuild::Hero() : skeleton();
            if (file == "skeleton")
                herobuild::readSkeleton(hero, "skeleton.txt", c.text);
            else if (file == "body")
                herobuild::readBody(hero, "body.txt", c.text);
            else
                herobuild::readTracks(hero, "tracks.txt", c.text);
        },
        testing::ExitedWithCode(1), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HerobuildBadLine,
    testing::Values(
        BadLine{"skeleton", "bone a - 0 0 0\nbones b a 0 0 1\n", "skeleton.txt line 2: unknown line 'bones'"},
        BadLine{"skeleton", "bone a - 0 0\n", "skeleton.txt line 1: 'bone' takes 5 values"},
        BadLine{"skeleton", "bone a - 0 0 1x\n", "skeleton.txt line 1: '1x' is not a number"},
        BadLine{"skeleton", "bone a - 0 0 nan\n", "line 1: 'nan' is not a number"},
        BadLine{"skeleton", "bone a - 0 0 0\n# x\nbone b c 0 0 1\n", "skeleton.txt line 3: no bone named 'c'"},
        BadLine{"skeleton", "bone a - 0 0 0\nbone a a 0 0 1\n", "line 2: bone 'a' is named twice"},
        BadLine{"skeleton", "bone a - 0 0 0\nbone b - 0 0 1\n", "line 2: bone 'b' has no parent, but 'a' is the root"},
        BadLine{"skeleton", "bone a b 0 0 0\n", "line 1: the first bone is the root"},
        BadLine{"skeleton", "bone a - 0 0 0\npivot p a 0 0 1\n", "line 2: 'pivot' takes 6 values"},
        BadLine{"skeleton", "bone a - 0 0 0\npivot p a 0 0 1 w\n", "line 2: axis 'w' is not x, y or z"},
        BadLine{"body", "box hip 0 0 0 20 10 10 255 0\n", "body.txt line 1: 'box' takes 10 values"},
        BadLine{"body", "box hip 0 0 0 20 0 10 255 0 0\n", "body.txt line 1: '0' must be above 0"},
        BadLine{"body", "box hip 0 0 0 20 10 10 256 0 0\n", "line 1: colour value '256' is not a whole number"},
        BadLine{"body", "limb hip hip 6 4 0 0 0\n", "line 1: a limb from 'hip' to itself"},
        BadLine{"body", "sphere hip 1 2 3\n", "body.txt line 1: unknown line 'sphere'"},
        BadLine{"body", "# nothing\n", "body.txt line 0: no pieces"},
        BadLine{"body", "sheet w hip 0 0 0 10 10 255 255 255\n", "body.txt line 1: 'sheet' takes 11 values"},
        BadLine{"body", "sheet w knee 0 0 0 10 0 1 1 1 1\n", "line 1: '0' must be above 0"},
        BadLine{"body", "sheet w toe 0 0 0 10 10 1 1 1 1\n", "line 1: no bone named 'toe'"},
        BadLine{"body", "noCollision\n", "body.txt line 1: 'noCollision' takes 1 values"},
        BadLine{"body", "noCollision 256\n", "line 1: no-collision bits '256' are not a whole number from 0 to 255"},
        BadLine{"body", "noCollision 0x80\n", "line 1: no-collision bits '0x80' are not a whole number"},
        BadLine{"tracks", "move 0 0 0 0\n", "tracks.txt line 1: a key before the first track line"},
        BadLine{"tracks", "track a 10 10\n", "line 1: track 'a' needs frames 0 <= first < last"},
        BadLine{"tracks", "track a 0 30\ntrack b 20 40\n", "line 2: track 'b' overlaps track 'a'"},
        BadLine{"tracks", "track a 0 30\ntrack a 30 40\n", "line 2: track 'a' is named twice"},
        BadLine{"tracks", "track a 0 30\nmove 31 0 0 0\n", "line 2: frame 31 is outside track 'a'"},
        BadLine{"tracks", "track a 0 30\nmove 20 0 0 0\nmove 10 0 0 0\n",
                "line 3: frame 10 does not follow the key before it"},
        BadLine{"tracks", "track a 0 30\nturn hip 0 w 10\n", "line 2: axis 'w' is not x, y or z"},
        BadLine{"tracks", "track a 0 30\nturn hip 0 x 10\nturn hip 5 y 10\n",
                "line 3: bone 'hip' turns about one axis in a track"},
        BadLine{"tracks", "track a 0 30\nturn elbow 0 x 10\n", "line 2: no bone named 'elbow'"},
        BadLine{"tracks", "track a 0 30\nturn fan 0 y 10\n", "line 2: 'fan' is a pivot: it turns on a track of its own"},
        BadLine{"tracks", "track a 0 30\nsound 5 step.wav\n", "line 2: 'sound' takes 3 values"},
        BadLine{"tracks", "track a 0 30\nsound 31 step.wav 1\n", "line 2: frame 31 is outside track 'a'"},
        BadLine{"tracks", "track a 0 30\nsound 5 a.wav 1\nsound 5 b.wav 1\n",
                "line 3: frame 5 does not follow the sound before it"},
        BadLine{"tracks", "track a 0 30\nsound 5 a.wav 1.5\n", "line 2: volume 1.5 is not between 0 and 1"}));

// The skinning takes 40 bones; herobuild refuses the 41st where it is named.
TEST(Herobuild, FortyBonesAndNoMore)
{
    std::string text = "bone b0 - 0 0 0\n";
    for (int i = 1; i < ePhyTriMesh::kMaxBones; ++i)
        text += "bone b" + std::to_string(i) + " b" + std::to_string(i - 1) + " 0 0 1\n";
    herobuild::Hero hero;
    herobuild::readSkeleton(hero, "skeleton.txt", text);
    EXPECT_EQ(int(hero.bones.size()), ePhyTriMesh::kMaxBones);
    EXPECT_FLOAT_EQ(hero.bones.back().head.z, float(ePhyTriMesh::kMaxBones - 1));
    text += "bone b40 b39 0 0 1\n";
    EXPECT_EXIT(
        {
            herobuild::Hero more;
            herobuild::readSkeleton(more, "skeleton.txt", text);
        },
        testing::ExitedWithCode(1), "skeleton.txt line 41: bone 'b40' is one more than the skinning's 40");
}

// The sample disc's hero as the disc's build makes it, through the engine's
// archive and back.
class HerobuildSample : public testing::Test {
protected:
    DiscFolder disc{"herobuild"};
    herobuild::Hero hero = herobuild::read(PIM2_TEST_DATA "/../../data/characters/pim");
    eRef<Actor> actor;

    void SetUp() override
    {
        ensureEngine();
        copyGlow(disc);
        eRef<Actor> built(herobuild::build(hero, "pim"));
        ASSERT_TRUE(eArchive::save("pim.ea", built, eArchive::kCurrentVersion, false));
        eObject* loaded = eArchive::load("pim.ea", eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
        ASSERT_TRUE(loaded && loaded->instanceOf(&Actor::_TypeInfo));
        actor = static_cast<Actor*>(loaded);
    }

    eTransform* bone(const char* name) { return dynamic_cast<eTransform*>(actor->findNode(eString(name))); }
};

TEST_F(HerobuildSample, BonesTracksAndTheNamesLaterModesLookUp)
{
    EXPECT_LE(int(hero.bones.size()), ePhyTriMesh::kMaxBones);
    for (const char* name : {"root-move", "rot_root", "rot-move", "+pim"})
        EXPECT_NE(bone(name), nullptr) << name;
    const char* const names[] = {"idle", "walk", "run", "jump", "fall", "land", "hang", "push", "slide", "swamp", "strafe",
                                 "swim",  "dive", "tread", "board", "crouch", "board_jump", "lean", "punch", "tail",
                                 "jump_attack", "block"};
    constexpr int kTracks = int(std::size(names));
    ASSERT_EQ(actor->trackCount(), kTracks);
    for (int i = 0; i < kTracks; ++i)
        EXPECT_EQ(actor->getAnimByName(names[i]), i) << names[i];
    // Every bone's controller has an entry per track.
    for (const herobuild::Bone& b : hero.bones) {
        eTransform* t = bone(b.name.c_str());
        ASSERT_NE(t, nullptr) << b.name;
        auto* multi = dynamic_cast<eSRPMultiCtrl*>(static_cast<eCtrl<eSRP>*>(t->ctrl));
        ASSERT_NE(multi, nullptr) << b.name;
        EXPECT_EQ(multi->tracks.count, kTracks) << b.name;
    }
}

// The footsteps: an omni emitter "sounds" under the actor with a key
// controller per track, the walk's and the run's holding a soft step as each
// foot lands, the other tracks none; a copy built without sounds has none.
TEST_F(HerobuildSample, FootstepKeysOnTheWalkAndTheRun)
{
    auto* emitter = dynamic_cast<eSndEmiterOmni*>(actor->findNode(eString("sounds")));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getParent(), actor.operator Actor*());
    const eMultiSoundCtrl& keys = emitter->getSoundKeys();
    ASSERT_EQ(keys.count(), actor->trackCount());
    for (int i = 0; i < keys.count(); ++i) {
        const eSoundCtrl* c = keys.ctrls.data[i];
        const eTrack* track = actor->getTrack(i);
        SCOPED_TRACE(*track->name);
        const bool steps = track->name == eString("walk") || track->name == eString("run");
        ASSERT_EQ(c != nullptr, steps);
        if (!c)
            continue;
        EXPECT_EQ(c->start, track->interval.start);
        EXPECT_EQ(c->end, track->interval.end);
        ASSERT_EQ(c->keys.count, 2);
        EXPECT_STREQ(*c->keys.data[0].name, "pim\\stepSoft1.wav");
        EXPECT_STREQ(*c->keys.data[1].name, "pim\\stepSoft2.wav");
        EXPECT_LT(c->keys.data[0].time, c->keys.data[1].time);
        EXPECT_LT(c->keys.data[1].time, c->end) << "the loop's end is its start again";
    }
    eRef<Actor> quiet(herobuild::build(hero, "companion", false));
    EXPECT_EQ(quiet->findNode(&eSndEmiter::_TypeInfo), nullptr);
}

// Root motion: none standing; 45 forward (-y) a walking loop, 60 a running
// loop and 20 a pushing loop, going on from where each loop ends; none in
// the air, sliding, riding, strafing or swimming (those modes move the hero
// themselves), nor fighting (he fights where he stands).
TEST_F(HerobuildSample, RootMotionPerTrack)
{
    auto* root = dynamic_cast<eSRPMultiCtrl*>(static_cast<eCtrl<eSRP>*>(actor->ctrl));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->tracks.count, 22);
    const struct {
        int track;
        float from, to, loops, forward;
    } cases[] = {{0, 0, 30, 1, 0}, {1, 30, 60, 1, 45}, {1, 30, 60, 2.5f, 112.5f}, {2, 60, 80, 3, 180}, {3, 80, 100, 1, 0}, {4, 100, 120, 2, 0},
                 {7, 160, 190, 1, 20}, {7, 160, 190, 2.5f, 50}, {8, 190, 220, 1, 0}, {9, 220, 250, 1, 0}, {10, 250, 270, 1, 0},
                 {11, 300, 330, 1, 0}, {12, 330, 360, 1, 0}, {13, 360, 390, 1, 0}, {14, 400, 430, 1, 0}, {17, 470, 490, 1, 0},
                 {18, 490, 502, 1, 0}, {19, 502, 522, 1, 0}, {21, 538, 550, 1, 0}};
    for (const auto& c : cases) {
        eCtrl<eSRP>* t = root->tracks.data[c.track];
        const ePoint3 a = t->getValue(c.from).position;
        const ePoint3 b = t->getValue(c.from + (c.to - c.from) * c.loops).position;
        EXPECT_NEAR(b.y - a.y, -c.forward, 1e-3f) << c.track << " " << c.loops;
        EXPECT_NEAR(b.x - a.x, 0.0f, 1e-4f);
        EXPECT_NEAR(b.z - a.z, 0.0f, 1e-4f);
    }
}

// One skin over every bone: each vertex carried by known bones with
// weights that sum to one, the body from the ground to the hull's 115. The
// skin is NO_OTHERS, so that a thrown object's contact tests pass it.
TEST_F(HerobuildSample, OneSkinAsTallAsTheHull)
{
    eTriMesh* mesh = dynamic_cast<eTriMesh*>(actor->findNode(eString("pimSkin")));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->noCollisionFlags, 0x80);
    eGeoSet* set = mesh->getGeoSet();
    ASSERT_NE(set, nullptr);
    auto* skin = dynamic_cast<ePhyTriMesh*>(static_cast<eModifier*>(set->modifier));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->bones.count, int(hero.bones.size()));
    EXPECT_EQ(skin->countBadVertices(), 0);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < skin->physiqueVertices->count; ++i) {
        const ePhyVertex& v = skin->physiqueVertices->data[i];
        float sum = 0;
        for (int k = 0; k < 3; ++k)
            sum += v.bone[k] == ePhyTriMesh::kNoBone ? 0.0f : v.weight[k];
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << i;
        low = std::min(low, skin->bindPositions->data[i].z);
        high = std::max(high, skin->bindPositions->data[i].z);
    }
    EXPECT_NEAR(low, 0.0f, 1e-4f);
    EXPECT_GT(high, 110.0f);
    EXPECT_LE(high, 115.0f);
}

// The disc's motorboat: the bone its manager turns, a propeller that is a
// pivot turning on its own track whatever the boat plays, and the wake, a
// blended sheet of its own outside the skin, which the boat fades.
TEST(HerobuildBoat, SpinningPivotAndWakeSheet)
{
    DiscFolder disc{"herobuild_boat"};
    ensureEngine();
    copyGlow(disc);
    const herobuild::Hero hero = herobuild::read(PIM2_TEST_DATA "/../../data/characters/boat");
    {
        eRef<Actor> built(herobuild::build(hero, "boat"));
        ASSERT_TRUE(eArchive::save("boat.ea", built, eArchive::kCurrentVersion, false));
    }
    eObject* loaded = eArchive::load("boat.ea", eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    ASSERT_TRUE(loaded && loaded->instanceOf(&Actor::_TypeInfo));
    eRef<Actor> boat = static_cast<Actor*>(loaded);

    ASSERT_NE(dynamic_cast<eTransform*>(boat->findNode(eString("yaw"))), nullptr);
    auto* propeller = dynamic_cast<ePivot*>(boat->findNode(eString("propeller")));
    ASSERT_NE(propeller, nullptr);
    ASSERT_EQ(propeller->trackCount(), 1);
    EXPECT_EQ(propeller->getAnimByName(eString("spin")), 0);
    EXPECT_EQ(propeller->flags & (PIVOT_CTRL_APPLIED | PIVOT_CTRL_MOTION), unsigned(PIVOT_CTRL_APPLIED))
        << "placed by its curve, not moved by it";
    // A blade along +z turns about y: upright at frame 0, down by 15, out
    // to either side in between, one whole turn a loop.
    const auto tip = [&](float frame) {
        ePoint3 p;
        propeller->ctrl->getValue(frame).rotation.xform(p, ePoint3(0, 0, 1));
        EXPECT_NEAR(p.y, 0.0f, 1e-4f) << frame;
        return p;
    };
    EXPECT_NEAR(tip(0).z, 1.0f, 1e-4f);
    EXPECT_NEAR(tip(15).z, -1.0f, 1e-4f);
    EXPECT_NEAR(tip(30).z, 1.0f, 1e-4f);
    const float quarter = tip(7.5f).x, threeQuarters = tip(22.5f).x;
    EXPECT_GT(std::fabs(quarter), 0.9f);
    EXPECT_GT(std::fabs(threeQuarters), 0.9f);
    EXPECT_LT(quarter * threeQuarters, 0.0f) << "the same way round, not back";

    auto* wake = dynamic_cast<eTriMesh*>(boat->findNode(eString("+killwasser")));
    ASSERT_NE(wake, nullptr);
    ASSERT_NE(static_cast<eMaterial*>(wake->material), nullptr);
    EXPECT_EQ(wake->material->transparencyMode(), int(eMaterial::TM_BLEND));
    EXPECT_EQ(wake->getGeoSet()->modifier, nullptr) << "not skinned";
    EXPECT_EQ(wake->getGeoSet()->colors->data[0].a, 150);
}

} // namespace
