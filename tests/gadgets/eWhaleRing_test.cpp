// The ring sequence: which rings are collected (up to the first gap, two
// digits then three), "showNext" with its messages and the repeated
// "sequenceComplete", restart, the arrow placed before the camera and turned
// toward the current ring or by its own place, the callback kept once and
// dropped with the gadget, rings that die first, and the fatal cases. The
// arrow's archive is saved here by the engine's own archive writer.
#include "gadgets/eWhaleRing.h"

#include "core/Application.h"
#include "render/Observer.h"
#include "scene/Transform.h"
#include "ui/hudScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::ExitedWithCode;

namespace {

struct CameraApp : eApplication {
    eRef<eObserver> camera{new eObserver};
    eObserver* getObserver() override { return camera; }
};

class MiniGameRings : public testing::Test {
protected:
    CameraApp app;
    HudScene h;

    // The arrow's archive: a group holding the arrow bone and one more node.
    void arrowArchive(const char* bone = "+strzalka_kosc", const char* file = "orka_strzalka.ar")
    {
        eRef<eGroup> root(new eGroup);
        root->setName("arrowFile");
        root->attachChild(new eNode(eString("handle"), nullptr), -1);
        eRef<eTransform> arrow(new eTransform);
        arrow->setName(bone);
        arrow->local.position = ePoint3(7, 8, 9);
        root->attachChild(arrow, -1);
        h.disc.write(std::string("build/gcn/") + file, saveBytes(root));
    }
    static void place(eTransform* t, const ePoint3& p) { t->local.position = t->world.position = p; }
    // Rings named so, at (10 × number, 0, 0), in the scene.
    std::vector<eRef<HeardActor>> rings(std::initializer_list<const char*> names)
    {
        std::vector<eRef<HeardActor>> made;
        for (const char* name : names) {
            eRef<HeardActor> ring(new HeardActor(name));
            place(ring, ePoint3(10.0f * float(made.size() + 1), 0.0f, 0.0f));
            h.scene->attachChild(ring, -1);
            made.push_back(ring);
        }
        return made;
    }
    eRef<eWhaleRingManager> make()
    {
        eRef<eWhaleRingManager> m(new eWhaleRingManager);
        m->setName("rings");
        m->begin(h.actor, nullptr);
        m->restart();
        return m;
    }
    static void showNext(eWhaleRingManager* m)
    {
        eMsg msg("showNext");
        EXPECT_EQ(eWhaleRingManager::handler(m, &msg), 1);
    }
    int callbacks(eWhaleRingManager* m) const
    {
        int n = 0;
        for (int i = 0; i < h.scene->postUpdateCallbacks.count; ++i)
            n += h.scene->postUpdateCallbacks[i] == static_cast<ePostUpdateCallback*>(m);
        return n;
    }
};

TEST_F(MiniGameRings, RingNamesHaveTwoDigitsUntilTheyNeedMore)
{
    const struct {
        int k;
        const char* name;
    } names[] = {{1, "ring01"}, {9, "ring09"}, {10, "ring10"}, {42, "ring42"}, {100, "ring100"}};
    for (const auto& n : names)
        EXPECT_STREQ(*eWhaleRingManager::ringName(eString("ring"), n.k), n.name);
    // The base name is data, never a format.
    EXPECT_STREQ(*eWhaleRingManager::ringName(eString("%s%n"), 3), "%s%n03");
}

TEST_F(MiniGameRings, RingsAreCollectedUpToTheFirstMissingNumber)
{
    arrowArchive();
    const struct {
        int made;    // ring01 .. ringNN
        int skipped; // this number left out (0: none)
        int collected;
    } cases[] = {{4, 3, 2}, {9, 0, 9}, {10, 0, 10}, {100, 0, 100}, {12, 10, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        std::vector<eRef<eNode>> made;
        for (int k = 1; k <= c.made; ++k)
            if (k != c.skipped) {
                eRef<eNode> ring(new eNode(eWhaleRingManager::ringName(eString("ring"), k), nullptr));
                h.scene->attachChild(ring, -1);
                made.push_back(ring);
            }
        eRef<eWhaleRingManager> m = make();
        EXPECT_EQ(m->ringCount(), c.collected);
        // All but the first wait disabled; the first is enabled on the next update.
        made[0]->flags &= ~NODE_ENABLED;
        for (int i = 1; i < m->ringCount(); ++i)
            EXPECT_FALSE(made[size_t(i)]->flags & NODE_ENABLED) << i;
        m->update(h.actor);
        EXPECT_TRUE(made[0]->flags & NODE_ENABLED);
        m->end(h.actor, nullptr);
        for (eNode* n : made)
            n->detach();
    }
}

TEST_F(MiniGameRings, ShowNextMovesAlongAndRepeatsTheEndAndRestartGoesBackToTheFirst)
{
    arrowArchive();
    auto r = rings({"ring01", "ring02", "ring04"});
    eRef<eWhaleRingManager> m = make();
    ASSERT_EQ(m->ringCount(), 2);
    // restart at begin's end: ring 0 was current.
    EXPECT_EQ(r[0]->heard, (std::vector<std::string>{"deactivate", "activate"}));
    for (auto& ring : r)
        ring->heard.clear();

    showNext(m);
    EXPECT_EQ(r[0]->heard, std::vector<std::string>{"deactivate"});
    EXPECT_EQ(r[1]->heard, std::vector<std::string>{"activate"});
    showNext(m);
    EXPECT_EQ(r[1]->heard, (std::vector<std::string>{"activate", "deactivate"}));
    EXPECT_EQ(h.actor->count("sequenceComplete"), 1);
    showNext(m);
    showNext(m);
    EXPECT_EQ(h.actor->count("sequenceComplete"), 3);
    EXPECT_EQ(m->current, 4);
    EXPECT_TRUE(r[2]->heard.empty());

    // Complete: restart has no ring to deactivate.
    for (auto& ring : r)
        ring->heard.clear();
    r[0]->flags &= ~NODE_ENABLED;
    m->restart();
    EXPECT_EQ(m->current, 0);
    EXPECT_EQ(r[0]->heard, std::vector<std::string>{"activate"});
    EXPECT_TRUE(r[1]->heard.empty());
    m->update(h.actor);
    EXPECT_TRUE(r[0]->flags & NODE_ENABLED);
    // In the middle: the current ring is deactivated first.
    showNext(m);
    r[0]->heard.clear();
    m->restart();
    EXPECT_EQ(r[1]->heard.back(), "deactivate");
    EXPECT_EQ(r[0]->heard, std::vector<std::string>{"activate"});
}

TEST_F(MiniGameRings, TheArrowHangsBeforeTheCameraAndPointsAtTheCurrentRing)
{
    arrowArchive();
    auto r = rings({"ring01", "ring02"});
    place(r[0], ePoint3(1000.0f, 1110.0f, 0.0f)); // straight along +x from the arrow
    place(r[1], ePoint3(0.0f, 0.0f, 0.0f));       // straight along −y
    app.camera->world.position = ePoint3(0.0f, 0.0f, 0.0f);
    app.camera->direction = ePoint3(0.0f, 1.0f, 0.0f);
    app.camera->up = ePoint3(0.0f, 0.0f, 1.0f);
    eRef<eWhaleRingManager> m = make();
    eTransform* arrow = m->arrow;
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->getParent(), h.scene.operator eScene*());
    EXPECT_STREQ(*arrow->getName(), "+strzalka_kosc");
    EXPECT_EQ(callbacks(m), 1);

    // The heading is atan2(dx, dy) of the arrow less the target, in 16-bit units.
    const eQuat tilt(ePoint3(1, 0, 0), 61896, true);
    const struct {
        int showNexts;
        int heading;
    } cases[] = {
        {0, int(std::atan2(-1000.0f, 0.0f) * 10430.378f)}, // −16384: a quarter turn
        {1, int(std::atan2(0.0f, 1110.0f) * 10430.378f)},  // 0
        {1, 0},                                            // complete: by its own place (0, 1110)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        for (int i = 0; i < c.showNexts; ++i)
            showNext(m);
        h.scene->update(0.0f, 0.0f);
        const ePoint3& p = arrow->local.position;
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 1110.0f);
        EXPECT_EQ(p.z, 415.0f);
        const eQuat expected = tilt * eQuat(ePoint3(0, 0, 1), c.heading, true);
        const eQuat& q = arrow->local.rotation;
        EXPECT_TRUE(q.x == expected.x && q.y == expected.y && q.z == expected.z && q.w == expected.w)
            << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
    EXPECT_EQ(cases[0].heading, -16384);

    // xOffset is kept but does not move the arrow.
    m->xOffset = 500.0f;
    h.scene->update(0.0f, 0.0f);
    EXPECT_EQ(arrow->local.position.x, 0.0f);

    // end takes the arrow away and leaves the scene's callbacks.
    m->end(h.actor, nullptr);
    EXPECT_FALSE(arrow->getParent());
    EXPECT_EQ(callbacks(m), 0);
}

TEST_F(MiniGameRings, TheCallbackIsKeptOnceAndGoesWithTheGadgetAndDeadRingsArePassedOver)
{
    arrowArchive();
    auto r = rings({"ring01", "ring02", "ring03"});
    eRef<eWhaleRingManager> m = make();
    m->begin(h.actor, nullptr);
    EXPECT_EQ(callbacks(m), 1);
    int arrows = 0;
    for (int i = 0; i < h.scene->getNumChildren(); ++i)
        arrows += h.scene->getIthChild(i)->getName() == "+strzalka_kosc";
    EXPECT_EQ(arrows, 1);

    // A ring that level logic destroys is no longer reached.
    r[1]->detach();
    r[1] = nullptr;
    showNext(m);
    h.scene->update(0.0f, 0.0f);
    showNext(m);
    EXPECT_EQ(r[2]->heard.back(), "activate");
    m->restart();
    h.scene->update(0.0f, 0.0f);

    // Destroyed without its end: the scene no longer calls it.
    const int before = h.scene->postUpdateCallbacks.count;
    m = nullptr;
    EXPECT_EQ(h.scene->postUpdateCallbacks.count, before - 1);
    h.scene->update(0.0f, 0.0f);
}

class MiniGameRingsDeathTest : public MiniGameRings {};

TEST_F(MiniGameRingsDeathTest, MissingRingsArchiveOrBoneAreTheGadgetsErrors)
{
    arrowArchive("handle_only", "no_arrow.ar");
    auto r = rings({"ring01"});
    const struct {
        const char* core;
        const char* archive;
        const char* message;
    } cases[] = {
        {"wheel", "orka_strzalka.ar", "no rings named : 'wheelXX' on scene"},
        {"ring", "orka_strzalka.ar", "cannot load 'orka_strzalka.ar'"},
        {"ring", "no_arrow.ar", "could not find bone '\\+strzalka'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        eRef<eWhaleRingManager> m(new eWhaleRingManager);
        m->coreName = c.core;
        m->arName = c.archive;
        EXPECT_EXIT(m->begin(h.actor, nullptr), ExitedWithCode(1), c.message);
    }
}

} // namespace
