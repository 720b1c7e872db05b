// The smashing gadgets' "isectAll": which crates hear "destroy" (both of two
// in reach, none outside the shape though inside the box), meshes of other
// surfaces left untested, collision cylinders smashed and spheres never, the
// absolute world scale, the upright cylinder on its base, nothing before a
// shape is known, and the fatal cases of begin.
#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "gadgets/isectGadget.h"
#include "probeScene.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace probescene;
using testing::ExitedWithCode;

namespace {

constexpr uint32_t kDestroyable = 0x80000000, kNormal = 0;

// A crate: a transform that notes the "destroy" its parts pass up to it.
class Crate : public eTransform {
public:
    int destroyed = 0;
    int vhandler(eMsg* msg) override
    {
        if (msg->name == "destroy") {
            ++destroyed;
            return 1;
        }
        return eTransform::vhandler(msg);
    }
};

eSRP at(const ePoint3& p, float scale = 1.0f, const eQuat& r = eQuat(0, 0, 0, 1))
{
    return eSRP(r, p, scale);
}

// A scene with a smashing actor at the origin whose broad-phase box covers
// (-300, -300, -300) to (300, 300, 300), and crates put where a test says.
struct Yard {
    eRef<TestScene> scene{new TestScene};
    eRef<Actor> actor{new Actor("boulder")};
    std::vector<eRef<Crate>> crates;

    Yard()
    {
        scene->setNoCollisionFlags(0);
        scene->attachChild(actor, -1);
        actor->setNoCollisionFlags(0);
    }
    void box() { new eALBox(actor, eBox3(P(-300, -300, -300), P(300, 300, 300))); }
    // The frame the shape hangs in, under the actor.
    eTransform* frame(const eSRP& placement) { return transform(actor, placement); }
    // A 20 x 20 square crate of that surface at p, in its own box.
    Crate* crate(const ePoint3& p, uint32_t surface = kDestroyable)
    {
        eRef<Crate> c(new Crate);
        c->setLocalSRP(at(p));
        c->setWorld(c->local);
        c->setNoCollisionFlags(0);
        scene->attachChild(c, -1);
        boxAround(floorAt(c, 0.0f, material(surface)));
        crates.push_back(c);
        return c;
    }
    // Each crate's count of "destroy", in order.
    std::string heard()
    {
        std::string s;
        for (const eRef<Crate>& c : crates)
            s += std::to_string(c->destroyed);
        return s;
    }
};

template <class G>
eRef<G> begun(Yard& y, const char* shapeName)
{
    eRef<G> g(new G);
    g->shapeName = shapeName;
    g->begin(y.actor, nullptr);
    return g;
}

void isectAll(Gadget* g)
{
    eMsg msg("isectAll");
    EXPECT_EQ(g->vhandler(&msg), 1);
}

} // namespace

TEST(ThrowSmash, TheSphereSmashesEveryDestroyableMeshItReachesAndNothingElse)
{
    const struct Case {
        const char* name;
        float scale;
        std::vector<std::pair<ePoint3, uint32_t>> crates;
        const char* heard;
    } cases[] = {
        {"two crates in reach: both", 1.0f, {{P(0, 0, 40), kDestroyable}, {P(0, 0, -40), kDestroyable}}, "11"},
        {"in the box, outside the sphere", 1.0f, {{P(0, 0, 60), kDestroyable}, {P(0, 0, 40), kDestroyable}}, "01"},
        {"a normal surface: no message", 1.0f, {{P(0, 0, 40), kNormal}}, "0"},
        {"world scale -2 doubles the radius", -2.0f, {{P(0, 0, 90), kDestroyable}, {P(0, 0, 110), kDestroyable}},
         "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Yard y;
        // Radius 50 times the frame's scale.
        tracescene::sphereUnder(y.frame(at(P(0, 0, 0), c.scale)), 50)->setName("ball");
        y.box();
        for (const auto& [p, surface] : c.crates)
            y.crate(p, surface);
        eRef<eSphereIsectGadget> g = begun<eSphereIsectGadget>(y, "ball");
        isectAll(g);
        EXPECT_EQ(y.heard(), c.heard);
    }
}

TEST(ThrowSmash, AMeshOfAnotherSurfaceIsNotEvenTested)
{
    Yard y;
    tracescene::sphereUnder(y.frame(at(P(0, 0, 0))), 50)->setName("ball");
    y.box();
    y.crate(P(0, 0, 10), kNormal);
    eRef<eSphereIsectGadget> g = begun<eSphereIsectGadget>(y, "ball");
    const unsigned walked = abstat.triBoxCountS + abstat.triBoxCountF + abstat.isectABBox;
    isectAll(g);
    EXPECT_EQ(abstat.triBoxCountS + abstat.triBoxCountF + abstat.isectABBox, walked);
    // A destroyable one in the same place is walked.
    y.crate(P(0, 0, 10), kDestroyable);
    isectAll(g);
    EXPECT_GT(abstat.triBoxCountS + abstat.triBoxCountF + abstat.isectABBox, walked);
    EXPECT_EQ(y.heard(), "01");
}

TEST(ThrowSmash, CollisionCylindersAreSmashedAndCollisionSpheresNever)
{
    Yard y;
    tracescene::sphereUnder(y.frame(at(P(0, 0, 0))), 50)->setName("ball");
    y.box();
    // A destroyable cylinder and a destroyable sphere node, each in a crate
    // of a normal surface, each shape's frame in its own box.
    eTransform* post = transform(y.crate(P(0, 60, 0), kNormal), at(P(0, 0, -50)));
    tracescene::cylinderUnder(post, 20, 100)->setMaterial(material(kDestroyable));
    new eALBox(post, eBox3(P(-20, 40, -50), P(20, 80, 50)));
    eTransform* ball = transform(y.crate(P(0, -60, 0), kNormal), at(P(0, 0, 0)));
    tracescene::sphereUnder(ball, 20)->setMaterial(material(kDestroyable));
    new eALBox(ball, eBox3(P(-20, -80, -20), P(20, -40, 20)));
    eRef<eSphereIsectGadget> g = begun<eSphereIsectGadget>(y, "ball");
    isectAll(g);
    EXPECT_EQ(y.heard(), "10");
}

TEST(ThrowSmash, TheCylinderStandsUprightOnItsFrameWhateverItsRotation)
{
    const eQuat tipped(ePoint3(1, 0, 0), 16384, true);
    const struct Case {
        const char* name;
        eQuat rotation;
        float scale;
        const char* heard; // crates at z 95 and 105, and one 60 aside at 50
    } cases[] = {
        {"height 100 covers 0 to 100", eQuat(0, 0, 0, 1), 1.0f, "100"},
        {"tipped over: still upright", tipped, 1.0f, "100"},
        {"world scale -2: height 200, radius 80", eQuat(0, 0, 0, 1), -2.0f, "111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Yard y;
        tracescene::cylinderUnder(y.frame(at(P(0, 0, 0), c.scale, c.rotation)), 40, 100)->setName("drum");
        y.box();
        y.crate(P(0, 0, 95));
        y.crate(P(0, 0, 105));
        y.crate(P(0, 75, 50));
        eRef<eCylinderIsectGadget> g = begun<eCylinderIsectGadget>(y, "drum");
        isectAll(g);
        EXPECT_EQ(y.heard(), c.heard);
    }
}

TEST(ThrowSmash, NothingHappensBeforeAShapeIsKnown)
{
    Yard y;
    eSphNode* ball = tracescene::sphereUnder(y.frame(at(P(0, 0, 0))), 50);
    ball->setName("ball");
    y.box();
    y.crate(P(0, 0, 40));
    eRef<eSphereIsectGadget> g = begun<eSphereIsectGadget>(y, "<none>");
    isectAll(g);
    EXPECT_EQ(y.heard(), "0");
    eRefMsg set("setSphere", ball);
    EXPECT_EQ(g->vhandler(&set), 1);
    isectAll(g);
    EXPECT_EQ(y.heard(), "1");
}

TEST(ThrowSmashDeathTest, BeginNeedsTheNamedShapeAndTheActorsBox)
{
    EXPECT_EXIT(
        {
            Yard y;
            y.box();
            begun<eCylinderIsectGadget>(y, "drum");
        },
        ExitedWithCode(1), " cant find eCylNode : drum ");
    EXPECT_EXIT(
        {
            Yard y;
            tracescene::sphereUnder(y.frame(at(P(0, 0, 0))), 50)->setName("ball");
            begun<eSphereIsectGadget>(y, "ball");
        },
        ExitedWithCode(1), " I need interactive albox.");
}
