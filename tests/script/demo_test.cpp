// A small script built in code, run through one actor's life: begin, restart,
// three updates, a routed "ping", a shift and end. Its event log and its dump
// are compared with the reviewed texts, for the tree as built and for the tree
// loaded back from an archive.
#include "archiveBytes.h"
#include "script/Namespace.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace scripttest;

namespace {

// Demo { default A { default A1, A2 }, B }: gRoot in Demo and gA1 in A1;
// gRoot's "value" set in A (1.5) and A1 (2.5); A1 answers "ping" with code;
// A1's update code runs every frame.
eRef<Namespace> buildDemo()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Demo");
    ns->setDepth(0);
    State* a = addState(ns, "A", true);
    State* a1 = addState(a, "A1", true);
    addState(a, "A2");
    addState(ns, "B");
    ns->setNumGadgets(2);
    ns->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 0, "gRoot"));
    a1->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 1, "gA1"));
    auto* inA = new Property("value");
    inA->setGadgetIndex(0);
    inA->setMemberOffset(RecGadget::VALUE);
    inA->setFloatValue(1.5f);
    a->addProp(inA);
    auto* inA1 = new Property("value");
    inA1->setGadgetIndex(0);
    inA1->setMemberOffset(RecGadget::VALUE);
    inA1->setFloatValue(2.5f);
    inA1->setParent(inA);
    a1->addProp(inA1);
    a1->addWhen(new TestWhen("ping", new LogCode));
    a1->setUpdateCode(new LogCode);
    return ns;
}

std::string runDemo(Namespace* ns)
{
    TestActor t;
    for (const char* n : {"gRoot", "gA1"})
        t.gadgets[t.addGadget(n)]->logValue = true;
    t.gadgets[0]->answers["pong"] = 3;
    std::ostringstream out;
    // The step with its answer and the path after it, then what it caused.
    auto flush = [&](const std::string& step) {
        out << "-- " << step << " [" << t.path() << "]\n";
        for (const std::string& line : eventLog)
            out << line << "\n";
        eventLog.clear();
    };
    eventLog.clear();
    ns->begin(t.actor);
    flush("begin");
    ns->restart(t.actor);
    flush("restart");
    for (int i = 0; i < 3; ++i) {
        const bool tookOver = ns->update(nullptr, &t.ctx);
        flush("update -> " + std::to_string(tookOver));
    }
    for (const char* name : {"ping", "pong", "nobody"}) {
        eMsg msg(name);
        const int answer = ns->routeMsg(&msg, &t.ctx);
        flush(std::string("route ") + name + " -> " + std::to_string(answer));
    }
    State* a1 = ns->getChild("A")->getChild("A1");
    eRef<LogCode> toB(new LogCode("shift", ns->getChild("B"), ns));
    const bool shifted = a1->executeCode(toB, &t.ctx);
    flush("shift A1 to B -> " + std::to_string(shifted));
    ns->end(t.actor);
    flush("end");
    return out.str();
}

// The tree's dump for an actor whose gadgets give the declarations' names.
std::string dumpDemo(Namespace* ns)
{
    TestActor t;
    for (const char* n : {"gRoot", "gA1"})
        t.addGadget(n);
    std::ostringstream out;
    ns->dump(t.actor, out, 0);
    return out.str();
}

} // namespace

TEST(ScriptDemo, EventLogAndDumpMatchTheReviewedTexts)
{
    eRef<Namespace> ns = buildDemo();
    const std::string ran = runDemo(ns);
    const std::string events = goldenText("demo_events.txt", ran);
    EXPECT_EQ(ran, events);
    const std::string dumped = dumpDemo(ns);
    const std::string dump = goldenText("demo_dump.txt", dumped);
    EXPECT_EQ(dumped, dump);

    // The tree is built here, not compiled: its loaded copy runs without the
    // compiler's completion, which would add the defaults the built one lacks.
    auto* const completer = Namespace::_PropertyCompleter;
    Namespace::_PropertyCompleter = nullptr;
    eRef<Namespace> loaded = loadAs<Namespace>(saveBytes(ns));
    ASSERT_TRUE(loaded);
    const std::string loadedRan = runDemo(loaded);
    Namespace::_PropertyCompleter = completer;
    EXPECT_EQ(loadedRan, events);
    // The run's begin has set the loaded properties' member keys again.
    EXPECT_EQ(dumpDemo(loaded), dump);
}
