// The gadget base: finding sibling gadgets, the diagnostic texts, the copy.
#include "core/Cloner.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

using namespace scripttest;
using testing::ExitedWithCode;

// The three gadgets are of one class, so the pointer returned shows whose declarations were
// searched first: those of A itself, of the state it inherits from, or of the root.
TEST(Gadget, FindGadgetSearchOrder)
{
    // Root { A extends BaseA }: A declares g0, BaseA g1, Root g2.
    TestActor t;
    eRef<State> root(addState(nullptr, "Root"));
    State* a = addState(root, "A", true);
    // BaseA hangs under no parent. Only setInherited links it to A, so the test holds its own
    // reference.
    eRef<State> baseA(addState(nullptr, "BaseA"));
    a->setInherited(baseA);
    for (const char* n : {"g0", "g1", "g2"})
        t.addGadget(n);
    t.declare(a, 0);
    t.declare(baseA, 1);
    t.declare(root, 2);
    RecGadget* asker = t.gadgets[2];
    // findGadget ends the program when it meets a gadget that has not begun, so the lookups below
    // need these calls first.
    for (RecGadget* g : t.gadgets)
        g->begin(t.actor, root);

    EXPECT_EQ(asker->findGadget(a, &RecGadget::_TypeInfo), t.gadgets[0]);
    EXPECT_EQ(asker->findGadget(baseA, &RecGadget::_TypeInfo), t.gadgets[1]);
    EXPECT_EQ(asker->findGadget(root, &RecGadget::_TypeInfo), t.gadgets[2]);
    EXPECT_EQ(asker->findGadget(a, &Gadget::_TypeInfo), t.gadgets[0]);
    EXPECT_EQ(asker->findGadget(a, &State::_TypeInfo), nullptr);

    // Once g0 has ended, the search still stops at it and exits; it does not go on to g1 or g2.
    t.gadgets[0]->end(t.actor, a);
    EXPECT_EXIT(asker->findGadget(a, &RecGadget::_TypeInfo), ExitedWithCode(1),
                "Gadget not initialize correctly. Check hierarchy! State: Root::A  Gadget: RecGadget.");
}

TEST(Gadget, DiagnosticTexts)
{
    TestActor t;
    t.actor->setScriptName("hero.def");
    RecGadget* g = t.gadgets[t.addGadget("walk")];

    // Without an owner (static pool gadgets) the actor lines say so.
    testing::internal::CaptureStdout();
    g->info("speed %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " ------------------------ \nINFO: speed 3\n\nactor:  <none>\nscript: <none>\ngadget: RecGadget walk\n"
              " ------------------------ \n");

    g->begin(t.actor, nullptr);
    testing::internal::CaptureStdout();
    g->warn("%s", "never formatted");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // EXPECT_EXIT runs its statement in a child process, so g can still be used below.
    EXPECT_EXIT(g->error("bad %s", "thing"), ExitedWithCode(1),
                "bad thing\n\nactor:  actor\nscript: hero.def\ngadget: RecGadget walk");
    EXPECT_EXIT(g->getStatus("isFlying", nullptr), ExitedWithCode(1), "Undefined status isFlying");

    // A long text is cut; the buffer's 1,040 bytes hold the gadget lines.
    const std::string longText(3000, 'x');
    testing::internal::CaptureStdout();
    g->info("%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string tail = "\n\nactor:  actor\nscript: hero.def\ngadget: RecGadget walk\n";
    EXPECT_NE(out.find(tail), std::string::npos);
    // After "INFO: " come 1,039 characters, the buffer less its terminator, and a newline. The
    // tail takes 56 of these 1,040, so 984 of the 3,000 x's are kept.
    EXPECT_EQ(out.find("INFO: ") + 6 + 1039 + 1, out.find(tail) + tail.size());
}

TEST(Gadget, CloneCopiesTheNameOnly)
{
    TestActor t;
    RecGadget* g = t.gadgets[t.addGadget("walk")];
    // Value and owner are both set before the copy, so that a clone carrying either over would
    // show.
    g->value = 5.0f;
    g->begin(t.actor, nullptr);
    eCloner cloner(eCloner::CopyAll);
    eRef<RecGadget> copy(cloner.clone(g));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, g);
    EXPECT_EQ(std::string(*copy->getName()), "walk");
    EXPECT_EQ(copy->value, 0.0f);
    EXPECT_EQ(copy->getOwner(), nullptr);
    // The cloner remembers what it has copied: the same source gives the same copy again.
    EXPECT_EQ(cloner.clone(g), copy);
}
