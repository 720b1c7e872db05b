// Footprints: decals laid on snow and sand under the foot, from a pool that
// wraps, at most three near the last print, tilted to the slope and hung
// under the ground's transform; particles by the ground's sound material;
// an empty pool, a missing mesh and a missing foot. The footprint mesh's
// archive is saved here by the engine's own writer.
#include "gadgets/FootPrints.h"

#include "effects/emiter.h"
#include "game/hero/history.h"
#include "game/probeScene.h"
#include "meshbuild/meshBuild.h"
#include "ui/hudScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::ExitedWithCode;

namespace {

using probescene::P;

constexpr uint16_t kSnow = 0x8000, kSand = 1, kGrass = 0, kStone = 0x4000;

class CreatureFootprints : public testing::Test {
protected:
    HudScene h;
    Actor* actor = h.actor;
    eTransform* footL = nullptr;
    eTransform* footR = nullptr;
    // The ground: a wide square at height 0 under a transform of its own.
    eTransform* ground = nullptr;
    eTriMesh* floor = nullptr;
    eRef<eHistory> history{new eHistory};
    eRef<eFootPrints> prints{new eFootPrints};

    void SetUp() override
    {
        h.scene->setNoCollisionFlags(0);
        // The file layer opens names in lower case.
        meshArchive("pimfootprint.ar");
        footL = foot("foot_l", P(-5, 0, 2));
        footR = foot("foot_r", P(5, 0, 2));
        ground = probescene::transform(h.scene, eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f));
        ground->setName("ground");
        floor = probescene::floorAt(ground, 0.0f, probescene::material(0, kSnow), 5000.0f);
        prints->setName("prints");
        prints->boneName1 = "foot_l";
        prints->boneName2 = "foot_r";
    }

    void meshArchive(const char* file)
    {
        eRef<eGroup> root(new eGroup);
        root->setName("footFile");
        auto* mesh = new eTriMesh;
        mesh->setName("footprint");
        mesh->setGeoSet(meshbuild::floor(6.0f, 6.0f, 1));
        root->attachChild(mesh, -1);
        h.disc.write(std::string("build/gcn/") + file, saveBytes(root));
    }
    eTransform* foot(const char* name, const ePoint3& at)
    {
        eRef<eTransform> f(new eTransform);
        f->setName(name);
        f->local.position = f->world.position = at;
        actor->attachChild(f, -1);
        return f;
    }
    // The actor and its feet stand at (x, y), the ground stood on has this
    // sound material.
    void standAt(float x, float y, uint16_t sound = kSnow)
    {
        actor->local.position = actor->world.position = P(x, y, 0);
        footL->world.position = P(x - 5, y, 2);
        footR->world.position = P(x + 5, y, 2);
        floor->material->physicProp.soundMaterial = sound;
        history->setParent(floor);
        history->groundMaterial = floor->material;
    }
    void begin(int numPrints = 20)
    {
        prints->numPrints = numPrints;
        prints->begin(actor, nullptr);
        prints->history = history;
    }
    void step(int foot = 0)
    {
        eMsg m(foot == 0 ? "addFoot1" : "addFoot2");
        EXPECT_EQ(eFootPrints::handler(prints, &m), 1);
    }
    int laid() const
    {
        int n = 0;
        for (const eRef<eTransform>& p : prints->prints)
            n += p->getParent() != nullptr;
        return n;
    }
};

TEST_F(CreatureFootprints, ThePoolHoldsNumPrintsAndTheTemplateAndWrapsAtTheTwentySecond)
{
    begin();
    ASSERT_EQ(prints->prints.size(), 21u);
    EXPECT_EQ(prints->prints.back()->getName(), eString("footprintXform"));
    for (const eRef<eTransform>& p : prints->prints) {
        EXPECT_EQ(p->getParent(), nullptr);
        EXPECT_TRUE(p->flags & NODE_TRANSIENT);
    }
    eTransform* first = prints->prints[0];
    for (int i = 0; i < 21; ++i) {
        standAt(100.0f * float(i), 0.0f);
        step(i & 1);
    }
    EXPECT_EQ(laid(), 21);
    EXPECT_EQ(prints->nextPrint, 0);
    // The 22nd print moves the first decal.
    standAt(5000.0f - 100.0f, 3000.0f);
    step();
    EXPECT_EQ(laid(), 21);
    EXPECT_EQ(first->getParent(), static_cast<eGroup*>(ground));
    EXPECT_NEAR(first->local.position.x, 4900.0f - 5.0f, 1e-3f);
    EXPECT_NEAR(first->local.position.y, 3000.0f, 1e-3f);
    EXPECT_NEAR(first->local.position.z, 4.0f, 1e-3f);
    EXPECT_FALSE(first->flags & NODE_UPDATABLE);

    // A single decal when no copies are made: each print moves it.
    eRef<eFootPrints> one(new eFootPrints);
    one->boneName1 = "foot_l";
    one->boneName2 = "foot_r";
    one->numPrints = 0;
    one->begin(actor, nullptr);
    one->history = history;
    ASSERT_EQ(one->prints.size(), 1u);
    for (float x : {0.0f, 100.0f}) {
        standAt(x, 0.0f);
        one->addNewFoot(1);
        EXPECT_NEAR(one->prints[0]->local.position.x, x + 5.0f, 1e-3f);
    }
    one->end(actor, nullptr);
}

TEST_F(CreatureFootprints, NearTheLastPrintOnlyThreeFootfallsPrint)
{
    begin();
    standAt(0, 0);
    step();
    EXPECT_EQ(laid(), 1);
    // Within 16 of the last print: three more print, then none.
    const int want[] = {2, 3, 4, 4, 4};
    for (int w : want) {
        standAt(0, 15.0f);
        step();
        EXPECT_EQ(laid(), w);
    }
    // Each print moves the last print's place: 15 from (0, 15) is near, 16 is not.
    standAt(0, 31.0f);
    step();
    EXPECT_EQ(laid(), 5);
    EXPECT_EQ(prints->nearCount, 0);
}

TEST_F(CreatureFootprints, OnlySnowAndSandTakePrintsAndTheGroundsParticleReplays)
{
    begin();
    // Particles are made from their archives only when a name is set; here
    // the emitters are put in their slots by hand.
    eRef<eParticleEmiter> grass[2] = {eRef<eParticleEmiter>(new eParticleEmiter), eRef<eParticleEmiter>(new eParticleEmiter)};
    for (int i = 0; i < 2; ++i) {
        grass[i]->setPaused(true);
        (i == 0 ? footL : footR)->attachChild(grass[i], -1);
        prints->emitters[eFootPrints::GRASS][i] = grass[i];
    }
    const struct {
        uint16_t sound;
        int laid;
    } cases[] = {{kGrass, 0}, {kStone, 0}, {0x1000, 0}, {0x2000, 0}, {0x8001, 1}, {kSand, 2}, {kSnow, 3}};
    float x = 0.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        standAt(x += 100.0f, 0.0f, c.sound);
        step(1);
        EXPECT_EQ(laid(), c.laid);
    }
    // A material with the snow or sand bit among others prints without a
    // particle; grass replayed foot 2's emitter only.
    EXPECT_FALSE(grass[1]->isPaused());
    EXPECT_TRUE(grass[0]->isPaused());
    EXPECT_EQ(eFootPrints::kindOf(0x8001), eFootPrints::NO_KIND);

    // No ground under the actor: nothing.
    history->setParent(nullptr);
    step();
    EXPECT_EQ(laid(), 3);
    prints->end(actor, nullptr);
    EXPECT_EQ(grass[0]->getParent(), nullptr);
    EXPECT_EQ(prints->emitters[eFootPrints::GRASS][0], nullptr);
}

TEST_F(CreatureFootprints, WithoutAHistoryTheProbeFindsSnowAmongTheActorsColliders)
{
    probescene::boxAround(floor);
    new eALBox(actor, eBox3(P(-100, -100, -50), P(100, 100, 50)));
    actor->alBox->set(eBox3(P(-100, -100, -50), P(100, 100, 50)));
    begin();
    prints->history = nullptr;
    standAt(0, 0, kSnow);
    step();
    EXPECT_EQ(laid(), 1);
    standAt(50, 0, kGrass);
    step();
    EXPECT_EQ(laid(), 1);
}

TEST_F(CreatureFootprints, ASlopeTiltsThePrintTheSameWayWhicheverWayItsNormalPoints)
{
    // A ground sloping up along +x by 45 degrees, wound up or down.
    eRef<eTransform> slope(probescene::transform(h.scene, eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f)));
    eQuat tilt[2];
    for (int wound = 0; wound < 2; ++wound) {
        std::vector<ePoint3> up = {P(-50, -50, -50), P(50, -50, 50), P(50, 50, 50),
                                   P(-50, -50, -50), P(50, 50, 50), P(-50, 50, -50)};
        if (wound)
            std::swap(up[1], up[2]), std::swap(up[4], up[5]);
        eTriMesh* m = probescene::mesh(slope, tracescene::geoSet(up), probescene::material(0, kSnow));
        eRef<eFootPrints> p(new eFootPrints);
        p->boneName1 = "foot_l";
        p->boneName2 = "foot_r";
        p->begin(actor, nullptr);
        p->history = history;
        actor->world.position = P(0, 0, 0);
        footL->world.position = P(0, 0, 0);
        history->setParent(m);
        history->groundMaterial = m->material;
        p->addNewFoot(0);
        ASSERT_EQ(p->prints[0]->getParent(), static_cast<eGroup*>(slope));
        tilt[wound] = p->prints[0]->local.rotation;
        p->end(actor, nullptr);
        m->detach();
    }
    // Turned about y by 45 degrees: the normal (-1, 0, 1) leans back.
    const eQuat want(ePoint3(0, 1, 0), int(0.7853982f * 10430.378f), true);
    for (const eQuat& q : tilt) {
        EXPECT_NEAR(std::fabs(q.y), std::fabs(want.y), 1e-4f);
        EXPECT_NEAR(q.y * q.w, want.y * want.w, 1e-4f);
        EXPECT_NEAR(q.x, 0.0f, 1e-4f);
    }
}

TEST_F(CreatureFootprints, APrintRidesItsPlatformAndRestartTakesThemAllAway)
{
    // The platform is turned half round and raised: the print's place is
    // kept relative to it.
    ground->local = ground->world = eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), P(100, 0, 10), 1.0f);
    prints->offsetX = 2.0f;
    begin();
    standAt(100, 0);
    floor->detach();
    floor = probescene::floorAt(ground, -10.0f, probescene::material(0, kSnow), 5000.0f);
    standAt(100, 0);
    step();
    ASSERT_EQ(laid(), 1);
    eTransform* p = prints->prints[0];
    const eSRP world = p->local + ground->world;
    EXPECT_NEAR(world.position.x, 100.0f - 5.0f + 2.0f, 1e-3f);
    EXPECT_NEAR(world.position.z, 4.0f, 1e-3f);
    prints->restart();
    EXPECT_EQ(laid(), 0);
    EXPECT_LT(prints->lastPrint.z, -1.0e11f);
    // The next footfall is far from the cleared place.
    step();
    EXPECT_EQ(laid(), 1);
}

TEST_F(CreatureFootprints, AnEmptyPoolLaysNothing)
{
    standAt(0, 0);
    step();
    EXPECT_EQ(laid(), 0);
    begin();
    prints->end(actor, nullptr);
    EXPECT_TRUE(prints->prints.empty());
    step();
    EXPECT_EQ(laid(), 0);
}

TEST_F(CreatureFootprints, AMissingMeshOrFootIsAGadgetError)
{
    prints->meshName = "noSuchPrint.ar";
    EXPECT_EXIT(prints->begin(actor, nullptr), ExitedWithCode(1), "cannot load 'noSuchPrint.ar'");
    prints->meshName = "pimFootPrint.ar";
    prints->boneName2 = "foot_x";
    EXPECT_EXIT(prints->begin(actor, nullptr), ExitedWithCode(1),
                "eFootPrints: actor barActor: node \"foot_x\" not found. !");
    // A name reaching out of the disc is not opened.
    prints->meshName = "../pimFootPrint.ar";
    EXPECT_EXIT(prints->begin(actor, nullptr), ExitedWithCode(1), "cannot load");
}

} // namespace
