// The script package's built-in gadgets: Timer, Log, Rnd, Key, Float and
// SessionFloat, run by script code and asked directly.
#include "archiveBytes.h"
#include "core/debugKeys.h"
#include "core/random.h"
#include "scene/Scene.h"
#include "script/Namespace.h"
#include "script/gadgets.h"
#include "script/scriptTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <string>

using namespace scripttest;
using testing::ExitedWithCode;

namespace {

// ---- script code

VoidInstruction* say(const std::string& text)
{
    // The text goes through theLog, so it is printed only while logging is on.
    return new StaticMsgInstruction(&theLog, "print", new eString2(text.c_str()));
}

VoidInstruction* to(int gadget, const char* name, eRefCounter* argument = nullptr)
{
    // The gadget is given by the index that Scripted::declare returned, which is looked up in the
    // table of the actor running the code.
    return new MsgInstruction(gadget, name, argument);
}

BoolInstruction* is(int gadget, const char* name, eRefCounter* argument = nullptr)
{
    return new StatusInstruction(gadget, name, argument);
}

BoolInstruction* is(Gadget* gadget, const char* name, eRefCounter* argument = nullptr)
{
    // Takes a pointer instead of an index, for theRnd and theKey, which the script under test does
    // not declare.
    return new StaticStatusInstruction(gadget, name, argument);
}

// Prints "<label>: yes" or "<label>: no" as the condition answers.
VoidInstruction* ask(BoolInstruction* condition, const std::string& label)
{
    // Both answers are built beforehand; running the instruction prints the one that the condition
    // selects.
    return new IfElseInstruction(condition, say(label + ": yes"), say(label + ": no"));
}

eFloat* num(float v)
{
    // Nobody holds the new object yet. A caller that passes it straight to getStatus needs an eRef
    // around it, as the tests below do.
    return new eFloat(v);
}

// Sends straight to a gadget, with an argument in an eRefMsg or without one.
int send(Gadget* g, const char* name, eRefCounter* argument = nullptr)
{
    // Holds the argument for the length of the call. A fresh object is released on return, while a
    // gadget that something else holds survives.
    eRef<eRefCounter> held(argument);
    if (argument) {
        eRefMsg msg(name, argument);
        return g->vhandler(&msg);
    }
    // Without an argument a plain eMsg is sent, not an eRefMsg holding null. Gadgets can tell the
    // two apart: Log reports the second as an unknown type and refuses the first silently.
    eMsg msg(name);
    return g->vhandler(&msg);
}

// Logging on for one test.
struct LoggingOn {
    LoggingOn() { Log::_IsLogEnabled = true; }
    ~LoggingOn()
    {
        // Both flags are static and would carry over into later tests. The second is cleared too
        // because the option "-loglogac" turns it on.
        Log::_IsLogEnabled = false;
        Log::_LogActorClass = false;
    }
};

// An actor running a script built here: the root declares the given
// gadgets in order; states are added under it before start.
struct Scripted {
    eRef<Namespace> ns{new Namespace};
    eRef<Actor> actor{new Actor("watcher")};
    // Must stay below actor: members are initialised in the order of declaration, and the context
    // is built from the actor.
    ExecContext ctx{actor};

    Scripted(const char* scriptName, std::initializer_list<std::pair<const eTypeInfo*, const char*>> gadgets)
    {
        ns->setName(scriptName);
        ns->setDepth(0);
        for (const auto& [type, name] : gadgets)
            declare(ns, type, name);
    }
    int declare(State* s, const eTypeInfo* type, const char* name)
    {
        // The index counts through the whole script, not per state, so a gadget declared in a
        // child state continues the root's numbers. Declare before the actor gets the namespace,
        // since its gadget table is sized then.
        const int i = ns->getNumGadgets();
        s->addGadget(GadgetDesc(type, i, name));
        ns->setNumGadgets(i + 1);
        return i;
    }
    // The gadgets are made, begun, and the states entered.
    void start()
    {
        // The order matters: setNamespace fills the table that gadget() reads, begin gives the
        // gadgets their owner, and restart builds the active path that innermost() and run() need.
        actor->setNamespace(ns);
        ns->begin(actor);
        ns->restart(actor);
    }
    // Needs a started script; with an empty path the index would be -1.
    State* innermost() const { return actor->_activePath[actor->activePathLength - 1]; }
    // The statements, as code of the innermost active state.
    void run(std::initializer_list<VoidInstruction*> statements)
    {
        // The block is held here while it runs, and its statements go with it afterwards.
        eRef<BlockInstruction> code(new BlockInstruction);
        for (VoidInstruction* s : statements)
            code->add(s);
        innermost()->executeCode(code, &ctx);
    }
    // A shift from the innermost active state.
    void shiftTo(State* target, State* owner) { run({new ShiftInstruction(target, owner)}); }
    void update(float step, int times)
    {
        // The step is written directly, so a test decides exactly how much time passes: a step of
        // 0.5 taken 3 times adds 1.5.
        actor->getAnimate()->lastStep = step;
        for (int i = 0; i < times; ++i)
            ns->update(actor->getAnimate(), &ctx);
    }
    template <class G>
    G* gadget(int i) const
    {
        // Gives null when the gadget at that index is of another class, so callers assert on the
        // result before using it.
        return dynamic_cast<G*>(State::gadgetOf(actor, i));
    }
};

} // namespace

TEST(BuiltInGadgets, ScriptRunMatchesGoldenLog)
{
    // Watch { timer, f, sf; default Idle; Busy { default Deep } }
    enum { TIMER, F, SF };
    // The list order must match the enum above, because the instructions address these gadgets by
    // index.
    Scripted w("Watch", {{&Timer::_TypeInfo, "timer"}, {&Float::_TypeInfo, "f"}, {&SessionFloat::_TypeInfo, "sf"}});
    addState(w.ns, "Idle", true);
    State* busy = addState(w.ns, "Busy");
    addState(busy, "Deep", true);
    State* idle = w.ns->getChild("Idle");
    State* deep = busy->getChild("Deep");

    // A fixed seed makes the draws, and with them the golden text, the same on each run.
    eRnd::randomSeed = 18;
    LoggingOn logging;
    testing::internal::CaptureStdout();
    w.start();

    std::cout << "-- timer" << std::endl;
    w.update(0.5f, 3);
    // The timer stands at 1.5 here. It has elapsed 1 but not 2, and since reaching the limit is
    // enough, it has also elapsed f, which is set to 1.5. "sooner" is no status of the timer and
    // answers no.
    w.run({to(TIMER, "print"), ask(is(TIMER, "elapsed", num(1.0f)), "elapsed 1"),
           ask(is(TIMER, "elapsed", num(2.0f)), "elapsed 2"), to(F, "set", num(1.5f)),
           ask(is(TIMER, "elapsed", new GadgetRef(F)), "elapsed f"), ask(is(TIMER, "sooner", num(0.0f)), "sooner")});
    // Entering Busy and Deep puts the timer back to 0, so the next update brings it to 0.5 and not
    // to 2. "set" then moves it to 4.
    w.shiftTo(deep, w.ns);
    w.run({to(TIMER, "print")});
    w.update(0.5f, 1);
    w.run({to(TIMER, "print"), to(TIMER, "set", num(4.0f)), to(TIMER, "print"),
           ask(is(TIMER, "elapsed", num(0.0f)), "elapsed 0")});
    // Leaving again discards the 4 that was set: the timer prints 0.
    w.shiftTo(idle, w.ns);
    w.run({to(TIMER, "print")});

    std::cout << "-- rnd" << std::endl;
    for (int i = 0; i < 5; ++i)
        w.run({new StaticMsgInstruction(&theRnd, "chooseNumber", num(6.0f)),
               new StaticMsgInstruction(&theRnd, "printChosenNumber", nullptr)});
    // A whole number, a fraction and the next whole number are held against the same choice, so
    // the log records how a fraction is compared.
    w.run({ask(is(&theRnd, "isChoosenNumber", num(2.0f)), "chosen 2"),
           ask(is(&theRnd, "isChoosenNumber", num(2.9f)), "chosen 2.9"),
           ask(is(&theRnd, "isChoosenNumber", num(3.0f)), "chosen 3")});
    for (int i = 0; i < 6; ++i)
        w.run({ask(is(&theRnd, "random", num(2.0f)), "one in two")});
    // With one number to choose from, the choice is 0 whatever is drawn.
    w.run({new StaticMsgInstruction(&theRnd, "chooseNumber", num(1.0f)),
           new StaticMsgInstruction(&theRnd, "printChosenNumber", nullptr)});

    std::cout << "-- key" << std::endl;
    // An odd count answers yes once and is then cleared, an even one answers no. So 1 and 3 give
    // yes then no, and 2 gives no twice.
    for (unsigned char count : {1, 2, 3}) {
        esetKeyToggleCount('k', count);
        w.run({say("toggled " + std::to_string(count)), ask(is(&theKey, "k"), "k"), ask(is(&theKey, "k"), "k again")});
    }

    std::cout << "-- float" << std::endl;
    // f goes 2, 5 (printed), 4, 8 (printed), then 8 / 7 = 1.142857 (printed), and two inc and one
    // dec make it 2.142857. It is then above 2, below sf's 7 and not 0.
    w.run({to(F, "set", num(2.0f)), to(F, "add", num(3.0f)), to(F, "print"), to(F, "sub", num(1.0f)),
           to(SF, "set", num(7.0f)), to(F, "mul", num(2.0f)), to(F, "print"), to(F, "div", new GadgetRef(SF)),
           to(F, "print"), to(F, "inc"), to(F, "inc"), to(F, "dec"), to(F, "print"),
           ask(is(F, "gt", num(2.0f)), "f > 2"), ask(is(F, "lt", new GadgetRef(SF)), "f < sf"),
           ask(is(F, "eq", num(0.0f)), "f == 0"), new StaticMsgInstruction(&theLog, "print", new GadgetRef(SF)),
           new StaticMsgInstruction(&theLog, "print", num(2.5f)),
           new StaticMsgInstruction(&theLog, "print", new eFloatPair(1.0f, 2.0f))});
    {
        // Creating the scene is enough for incT and decT to find it, and its reference ends with
        // this block. With a step of 0.25, f prints as 1.25 and then as 0.75.
        eRef<eScene> scene(new eScene);
        scene->lastStep = 0.25f;
        w.run({to(F, "set", num(1.0f)), to(F, "incT"), to(F, "print"), to(F, "decT"), to(F, "decT"), to(F, "print")});
    }

    std::cout << "-- restart" << std::endl;
    // The restart puts f back to 0, while sf keeps the 7 set above.
    w.ns->restart(w.actor);
    w.run({to(F, "print"), to(SF, "print"), to(TIMER, "print")});

    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, goldenText("gadgets_log.txt", out));
}

TEST(Timer, ReadsZeroAfterAnyStateChange)
{
    // Root { timer; default A { default A1 { default A11 }, A2 }, B }
    Scripted w("Root", {{&Timer::_TypeInfo, "timer"}});
    State* a = addState(w.ns, "A", true);
    State* a1 = addState(a, "A1", true);
    State* a11 = addState(a1, "A11", true);
    State* a2 = addState(a, "A2");
    State* b = addState(w.ns, "B");
    w.start();
    Timer* timer = w.gadget<Timer>(0);
    ASSERT_NE(timer, nullptr);

    // target and owner are what shiftTo takes; path is the active path expected afterwards, from
    // the root inwards.
    struct Case {
        State* target;
        State* owner;
        const char* path;
    };
    // The cases run in this order on one actor, each starting where the last one ended. Shifting
    // to A1 also enters its default A11, and going from B to A11 enters A and A1 on the way.
    const Case cases[] = {
        {a2, a, "Root A A2"},   // only states below A change
        {a1, a, "Root A A1 A11"},
        {b, w.ns, "Root B"},
        {a11, w.ns, "Root A A1 A11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        w.update(0.5f, 3);
        // Exactly 1.5 also shows that the case before left the timer at 0, for otherwise its time
        // would be added.
        EXPECT_EQ(timer->getElapsed(), 1.5f);
        w.shiftTo(c.target, c.owner);
        std::string path;
        for (int i = 0; i < w.actor->activePathLength; ++i)
            path += (i ? " " : "") + nameOf(w.actor->_activePath[i]);
        // Checks that the shift took place, so that the zero below is not read from an unchanged
        // path.
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(timer->getElapsed(), 0.0f);
    }
}

TEST(Timer, StatusesAndMessages)
{
    Scripted w("Root", {{&Timer::_TypeInfo, "timer"}, {&Float::_TypeInfo, "f"}});
    w.start();
    Timer* timer = w.gadget<Timer>(0);
    Float* f = w.gadget<Float>(1);
    ASSERT_TRUE(timer && f);
    EXPECT_TRUE(timer->isRunning());

    // At once, 0.0 has elapsed; other names are false, not fatal.
    eRef<eFloat> zero(num(0.0f)), two(num(2.0f));
    EXPECT_TRUE(timer->getStatus("elapsed", zero));
    EXPECT_FALSE(timer->getStatus("elapsed", two));
    EXPECT_FALSE(timer->getStatus("sooner", zero));
    f->setValue(2.0f);
    // Two steps of 1.0 give exactly 2.0, so both questions below test the limit itself, once as an
    // eFloat and once as a Float gadget.
    w.update(1.0f, 2);
    EXPECT_TRUE(timer->getStatus("elapsed", two));
    EXPECT_TRUE(timer->getStatus("elapsed", f));
    // A null animation adds nothing.
    timer->update(nullptr);
    EXPECT_EQ(timer->getElapsed(), 2.0f);

    // "set" takes an eFloat only; another argument leaves the timer alone.
    EXPECT_EQ(send(timer, "set", num(4.0f)), 1);
    EXPECT_EQ(timer->getElapsed(), 4.0f);
    EXPECT_EQ(send(timer, "set", new eString2("5")), -1);
    // "elapsed" accepts a Float gadget, but "set" does not.
    EXPECT_EQ(send(timer, "set", f), -1);
    EXPECT_EQ(send(timer, "set"), -1);
    EXPECT_EQ(timer->getElapsed(), 4.0f);

    // A timer made but never begun does not run until "set".
    eRef<Timer> idle(new Timer);
    eAnimate anim;
    anim.lastStep = 1.0f;
    idle->update(&anim);
    EXPECT_EQ(idle->getElapsed(), 0.0f);
    // "set" both stores 0.5 and starts the timer, so the same step of 1.0 that was ignored above
    // now gives 1.5.
    send(idle, "set", num(0.5f));
    idle->update(&anim);
    EXPECT_EQ(idle->getElapsed(), 1.5f);

    EXPECT_EXIT(send(timer, "disableTimer"), ExitedWithCode(1), "disableTimer");
    EXPECT_EXIT(send(timer, "enableTimer"), ExitedWithCode(1), "enableTimer");
    EXPECT_EXIT(timer->getStatus("elapsed", nullptr), ExitedWithCode(1),
                "Timer.elapsed: argument of class <none>, not eFloat or Float.");
    EXPECT_EXIT(
        {
            eRef<eFloatPair> pair(new eFloatPair(1.0f, 2.0f));
            timer->getStatus("elapsed", pair);
        },
        ExitedWithCode(1), "Timer.elapsed: argument of class eFloatPair, not eFloat or Float.");
}

TEST(BuiltInGadgets, PrintsOnlyWhileLoggingIsOn)
{
    eRef<Timer> timer(new Timer);
    eRef<Float> f(new Float);
    f->setName("f");
    // A choice among one number leaves 0, which fixes the text that printChosenNumber must give
    // below.
    send(&theRnd, "chooseNumber", num(1.0f));
    struct Case {
        Gadget* gadget;
        const char* msg;
        // Held by the case because it is sent twice; otherwise send would release the last
        // reference after the first round.
        eRef<eRefCounter> argument;
        // The answer while logging is off. Log then refuses the message with -1, whereas the other
        // gadgets still answer 1 and just print nothing. With logging on, each of them answers 1.
        int answer;
        const char* printed;
    };
    const Case cases[] = {
        {&theLog, "print", new eString2("hello"), -1, "** hello\n"},
        {timer, "print", nullptr, 1, "Timer::value : 0\n"},
        {&theRnd, "printChosenNumber", nullptr, 1, "Rnd::_choosenNumber : 0\n"},
        {f, "print", nullptr, 1, "Float::print: f: 0\n"},
    };
    for (bool on : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.msg) + (on ? " on" : " off"));
            Log::_IsLogEnabled = on;
            testing::internal::CaptureStdout();
            const int answer = send(c.gadget, c.msg, c.argument);
            // Switched off directly after the send, so the flag does not stay on for the checks or
            // for later tests.
            Log::_IsLogEnabled = false;
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(answer, on ? 1 : c.answer);
            EXPECT_EQ(out, on ? c.printed : "");
        }
    }
}

TEST(Log, OptionsAndPrefixes)
{
    // Wanted for its destructor, which resets both flags at the end. Its constructor turns logging
    // on, so the next line turns it off again for the first cases.
    LoggingOn restore;
    Log::_IsLogEnabled = false;
    struct Case {
        eRefCounter* option;
        int answer;
        bool enabled, actorClass;
    };
    // The order counts, since the flags are not reset between cases. The refused options come
    // first, while both flags are off, and "-loglogac" comes last because the prints below need
    // the actor's class on.
    const Case cases[] = {
        {new eString2("-log"), -1, false, false},    {new eFloat(1.0f), -1, false, false},
        {new eString2("-loglog"), 1, true, false},   {new eString2("-loglogac"), 1, true, true},
    };
    for (const Case& c : cases) {
        eRef<eRefCounter> held(c.option);
        eRefMsg msg("parseOption", c.option);
        // Options go to the class, with no gadget.
        EXPECT_EQ(Log::handler(nullptr, &msg), c.answer);
        EXPECT_EQ(Log::_IsLogEnabled, c.enabled);
        EXPECT_EQ(Log::_LogActorClass, c.actorClass);
    }

    // With the actor's class on, an actor's prints begin with its script.
    Scripted guard("Guard", {});
    guard.start();
    eRefMsg hello("print", new eString2("hello"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(guard.actor->send(&theLog, &hello), 1);
    EXPECT_EQ(theLog.vhandler(&hello), 1); // the sender is still the actor
    // Without a sender there is no script to name, so the "** " prefix returns although the
    // actor's class is still on.
    hello.sender = nullptr;
    EXPECT_EQ(theLog.vhandler(&hello), 1);
    // A print without an argument object is refused without a line of output; an eRefMsg holding
    // null is refused with one.
    eMsg bare("print");
    EXPECT_EQ(theLog.vhandler(&bare), -1);
    eRefMsg nothing("print", nullptr);
    EXPECT_EQ(theLog.vhandler(&nothing), -1);
    EXPECT_EQ(send(&theLog, "print", new eIntMsg("n", 3)), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Guard::hello\nGuard::hello\n** hello\n"
                                                      "log.print: unknown type: <none>\n"
                                                      "log.print: unknown type: eIntMsg\n");
}

TEST(Rnd, ChoicesAndChances)
{
    eRnd::randomSeed = 18;
    // Among one number the choice must be 0, and a chance of one in one must come true, whatever
    // the draw.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(send(&theRnd, "chooseNumber", num(1.0f)), 1);
        ASSERT_EQ(theRnd.getChosenNumber(), 0);
        eRef<eFloat> one(num(1.0f));
        ASSERT_TRUE(theRnd.getStatus("random", one));
    }

    // The state whose next draw is 0xFFFFFFFF, which single precision rounds
    // to 1.0: the choice among six is still at most 5.
    uint32_t inverse = 214013u;
    // Finds the inverse of 214013 modulo 2^32 by Newton's method. An odd number is its own inverse
    // modulo 8, so 3 bits are right at the start, and each step doubles them: 6, 12, 24, 48. Five
    // steps are more than the 32 bits need.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    // Solves seed * 214013 + 2531011 = 0xFFFFFFFF for the seed. Unsigned arithmetic wraps modulo
    // 2^32, which is what makes the inverse work.
    eRnd::randomSeed = (0xFFFFFFFFu - 2531011u) * inverse;
    ASSERT_EQ(eRnd::randomSeed * 214013u + 2531011u, 0xFFFFFFFFu);
    send(&theRnd, "chooseNumber", num(6.0f));
    // A draw rounded to 1.0 would give 1.0 * 6 = 6, one past the last choice.
    EXPECT_EQ(theRnd.getChosenNumber(), 5);

    // Choices beyond the range of a whole number saturate.
    struct Case {
        float n;
        int chosen;
    };
    for (const Case& c : {Case{1e30f, INT_MAX}, Case{-1e30f, INT_MIN}, Case{NAN, INT_MIN}}) {
        // Seeded anew so that the three cases scale the same draw.
        eRnd::randomSeed = 18;
        send(&theRnd, "chooseNumber", num(c.n));
        EXPECT_EQ(theRnd.getChosenNumber(), c.chosen);
    }
    eRef<eFloat> big(num(3e9f));
    // The last choice is still INT_MIN from the NaN case. 3e9 is above INT_MAX, and a conversion
    // that turned it into INT_MIN would wrongly answer yes.
    EXPECT_FALSE(theRnd.getStatus("isChoosenNumber", big));

    // An argument of another class is refused before anything is drawn.
    eRnd::randomSeed = 18;
    EXPECT_EQ(send(&theRnd, "chooseNumber", new eString2("6")), -1);
    EXPECT_EQ(send(&theRnd, "chooseNumber"), -1);
    // The unchanged seed proves that nothing was drawn, so a refused message does not shift later
    // random numbers.
    EXPECT_EQ(eRnd::randomSeed, 18u);

    struct Misuse {
        const char* status;
        // A function, not an object, so that the argument is made inside the child process that is
        // expected to exit.
        std::function<eRefCounter*()> argument;
    };
    const Misuse misuses[] = {
        {"random", [] { return nullptr; }},
        {"random", [] { return new Float; }},
        {"isChoosenNumber", [] { return new eString2("1"); }},
        {"often", [] { return new eFloat(2.0f); }},
    };
    for (const Misuse& m : misuses) {
        SCOPED_TRACE(m.status);
        EXPECT_EXIT(
            {
                eRef<eRefCounter> arg(m.argument());
                theRnd.getStatus(m.status, arg);
            },
            ExitedWithCode(1), std::string("Undefined status ") + m.status);
    }
}

TEST(Key, AToggleIsReadOnce)
{
    struct Case {
        unsigned char count;
        bool first;
        unsigned char after;
    };
    // An odd count reads as true and is cleared, so 3 goes to 0. An even count reads as false and
    // stays, so 2 remains 2. 255 is the highest value an 8-bit count can hold.
    const Case cases[] = {{0, false, 0}, {1, true, 0}, {2, false, 2}, {3, true, 0}, {255, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.count));
        esetKeyToggleCount('k', c.count);
        // A second key with a pending toggle, to show that reading k leaves other keys alone.
        esetKeyToggleCount('j', 1);
        EXPECT_EQ(theKey.getStatus("k", nullptr) != 0, c.first);
        EXPECT_EQ(egetKeyToggleCount('k'), c.after);
        // False in each case: the count is now 0 or still even.
        EXPECT_FALSE(theKey.getStatus("k", nullptr));
        EXPECT_EQ(egetKeyToggleCount('j'), 1);
    }
    // The counts are global, so j is cleared for later tests; the last case has already left k at
    // 0.
    esetKeyToggleCount('j', 0);
    // A status name must be a single character; a longer or an empty one is fatal.
    EXPECT_EXIT(theKey.getStatus("kk", nullptr), ExitedWithCode(1), "Undefined status kk");
    EXPECT_EXIT(theKey.getStatus("", nullptr), ExitedWithCode(1), "Undefined status");
}

TEST(Float, Arithmetic)
{
    Scripted w("Counter", {{&Float::_TypeInfo, "f"}, {&Float::_TypeInfo, "g"}});
    w.start();
    Float* f = w.gadget<Float>(0);
    Float* g = w.gadget<Float>(1);
    ASSERT_TRUE(f && g);
    // g is the operand of the two cases that pass a gadget: "set" gives 4, and 1 / 4 gives 0.25.
    g->setValue(4.0f);

    struct Case {
        float start;
        const char* msg;
        // Makes a new argument for each send. The cases that return g are safe to release again in
        // send, because the actor's table holds g.
        std::function<eRefCounter*()> argument;
        int answer;
        float value;
    };
    // A divisor of 1e-30 is tiny but not zero, so the division goes ahead. A refused message
    // answers -1 and leaves the starting value in place.
    const Case cases[] = {
        {1.0f, "inc", [] { return nullptr; }, 1, 2.0f},
        {1.0f, "dec", [] { return nullptr; }, 1, 0.0f},
        {1.0f, "set", [] { return new eFloat(6.0f); }, 1, 6.0f},
        {1.0f, "add", [] { return new eFloat(6.0f); }, 1, 7.0f},
        {1.0f, "sub", [] { return new eFloat(6.0f); }, 1, -5.0f},
        {1.5f, "mul", [] { return new eFloat(6.0f); }, 1, 9.0f},
        {3.0f, "div", [] { return new eFloat(6.0f); }, 1, 0.5f},
        {3.0f, "div", [] { return new eFloat(1e-30f); }, 1, 3.0f / 1e-30f},
        {1.0f, "set", [g] { return g; }, 1, 4.0f},
        {1.0f, "div", [g] { return g; }, 1, 0.25f},
        // Arguments of other classes, and names it does not know, are refused.
        {1.0f, "set", [] { return nullptr; }, -1, 1.0f},
        {1.0f, "add", [] { return new eString2("2"); }, -1, 1.0f},
        {1.0f, "mul", [] { return new eFloatPair(2.0f, 3.0f); }, -1, 1.0f},
        {1.0f, "pow", [] { return new eFloat(2.0f); }, -1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        // Set anew for each case, so that no result depends on the one before.
        f->setValue(c.start);
        EXPECT_EQ(send(f, c.msg, c.argument()), c.answer);
        EXPECT_EQ(f->getValue(), c.value);
    }

    // incT and decT follow the current scene's step; without a scene, none.
    f->setValue(1.0f);
    // Without a scene the message still counts as handled and answers 1; it just adds nothing.
    EXPECT_EQ(send(f, "incT"), 1);
    EXPECT_EQ(f->getValue(), 1.0f);
    {
        eRef<eScene> scene(new eScene);
        scene->lastStep = 0.5f;
        send(f, "incT");
        send(f, "incT");
        send(f, "decT");
        // 1 + 0.5 + 0.5 - 0.5 = 1.5.
        EXPECT_EQ(f->getValue(), 1.5f);
    }

    EXPECT_EXIT(send(f, "div", num(0.0f)), ExitedWithCode(1), "Division by zero: watcher / Float: f");
    // Negative zero compares equal to zero, so it is caught too.
    EXPECT_EXIT(send(f, "div", num(-0.0f)), ExitedWithCode(1), "Division by zero");
    g->setValue(0.0f);
    // The check looks at the operand's value, so a Float gadget holding 0 is as fatal as a plain
    // 0. The message names the actor and the gadget being divided.
    EXPECT_EXIT(send(f, "div", g), ExitedWithCode(1), "Division by zero: watcher / Float: f");
    eRef<Float> unowned(new Float);
    EXPECT_EXIT(send(unowned, "div", num(0.0f)), ExitedWithCode(1), "Division by zero: <none> / Float: ");
}

TEST(Float, Comparisons)
{
    eRef<Float> f(new Float), three(new Float);
    f->setValue(3.0f);
    three->setValue(3.0f);
    struct Case {
        const char* status;
        float x;
        bool result;
    };
    // f stays at 3 and is the left side: "lt" with 4 asks whether 3 < 4. The cases with x = 3 are
    // what separate "le" and "ge" from "lt" and "gt".
    const Case cases[] = {
        {"eq", 3.0f, true}, {"eq", 2.0f, false}, {"ne", 2.0f, true}, {"ne", 3.0f, false},
        {"lt", 4.0f, true}, {"lt", 3.0f, false}, {"gt", 2.0f, true}, {"gt", 3.0f, false},
        {"le", 3.0f, true}, {"le", 2.0f, false}, {"ge", 3.0f, true}, {"ge", 4.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.x));
        eRef<eFloat> x(num(c.x));
        EXPECT_EQ(f->getStatus(c.status, x) != 0, c.result);
        // The same number is asked again as a Float gadget, and both kinds of argument must give
        // the same answer.
        three->setValue(c.x);
        EXPECT_EQ(f->getStatus(c.status, three) != 0, c.result);
    }
    // A null argument, one of another class and an unknown name all end in the same message,
    // unlike Timer's "elapsed", which names the argument's class.
    EXPECT_EXIT(f->getStatus("eq", nullptr), ExitedWithCode(1), "Undefined status eq");
    EXPECT_EXIT(
        {
            eRef<eString2> text(new eString2("3"));
            f->getStatus("eq", text);
        },
        ExitedWithCode(1), "Undefined status eq");
    EXPECT_EXIT(f->getStatus("about", three), ExitedWithCode(1), "Undefined status about");
}

TEST(Float, SessionFloatSurvivesRestart)
{
    Scripted w("Counter", {{&Float::_TypeInfo, "f"}, {&SessionFloat::_TypeInfo, "sf"}});
    // Attached without start(), so that begin and restart can be called separately and their
    // effects told apart.
    w.actor->setNamespace(w.ns);
    Float* f = w.gadget<Float>(0);
    Float* sf = w.gadget<SessionFloat>(1);
    ASSERT_TRUE(f && sf);
    // Begin starts both at 0; a restart only the Float.
    f->setValue(5.0f);
    sf->setValue(5.0f);
    w.ns->begin(w.actor);
    EXPECT_EQ(f->getValue(), 0.0f);
    EXPECT_EQ(sf->getValue(), 0.0f);
    w.ns->restart(w.actor);
    // Set after the first restart, so that the second one has values to clear or keep: f falls
    // from 2 to 0, sf stays at 3.
    send(f, "set", num(2.0f));
    send(sf, "set", num(3.0f));
    w.ns->restart(w.actor);
    EXPECT_EQ(f->getValue(), 0.0f);
    EXPECT_EQ(sf->getValue(), 3.0f);
    // A copy has the name, not the value.
    eCloner cloner(eCloner::CopyAll);
    eRef<Float> copy(dynamic_cast<Float*>(cloner.cloneObject(sf)));
    ASSERT_NE(copy, nullptr);
    // The copy must be a SessionFloat again; a plain Float would lose its value at the next
    // restart.
    EXPECT_EQ(copy->getType(), &SessionFloat::_TypeInfo);
    EXPECT_EQ(std::string(*copy->getName()), "sf");
    EXPECT_EQ(copy->getValue(), 0.0f);
}

TEST(BuiltInGadgets, DeclaredGadgetsAcrossActorsAndStates)
{
    // Root { log, rnd, key, timer, f; default A; Never { t2, f2 } }: Never is
    // never entered.
    Scripted one("Root", {{&Log::_TypeInfo, "log"},
                          {&Rnd::_TypeInfo, "dice"},
                          {&Key::_TypeInfo, "key"},
                          {&Timer::_TypeInfo, "timer"},
                          {&Float::_TypeInfo, "f"}});
    addState(one.ns, "A", true);
    State* never = addState(one.ns, "Never");
    // The root took indexes 0 to 4, so these two become 5 and 6.
    const int t2 = one.declare(never, &Timer::_TypeInfo, "t2");
    const int f2 = one.declare(never, &Float::_TypeInfo, "f2");
    eRef<Actor> two(new Actor("second"));
    one.actor->setNamespace(one.ns);
    two->setNamespace(one.ns);

    // Log, Rnd and Key are shared by every actor running the script (and
    // are not the static gadgets); the others are each actor's own.
    for (int i = 0; i < one.ns->getNumGadgets(); ++i) {
        SCOPED_TRACE(i);
        Gadget* mine = State::gadgetOf(one.actor, i);
        Gadget* theirs = State::gadgetOf(two, i);
        ASSERT_TRUE(mine && theirs);
        // Indexes 0 to 2 are Log, Rnd and Key, in the order declared above.
        EXPECT_EQ(mine == theirs, i < 3);
        EXPECT_NE(mine, &theLog);
        EXPECT_NE(mine, &theRnd);
        EXPECT_NE(mine, &theKey);
    }
    Float* f2Gadget = one.gadget<Float>(f2);
    // Set before begin, so that the 0 read below shows that begin reached this gadget.
    send(f2Gadget, "set", num(5.0f));
    one.ns->begin(one.actor);
    one.ns->restart(one.actor);
    EXPECT_EQ(nameOf(one.actor->_activePath[1]), "A");
    // Gadgets of the state never entered have begun all the same.
    EXPECT_EQ(State::gadgetOf(one.actor, t2)->getOwner(), one.actor);
    EXPECT_TRUE(one.gadget<Timer>(t2)->isRunning());
    EXPECT_EQ(f2Gadget->getOwner(), one.actor);
    EXPECT_EQ(f2Gadget->getValue(), 0.0f);

    // What one actor's shared Rnd chose, the other's reads.
    two->getNamespace()->begin(two);
    eRnd::randomSeed = 18;
    // The range is wide so that a match by chance is unlikely, and yet small enough for a float to
    // hold the chosen number exactly.
    send(State::gadgetOf(one.actor, 1), "chooseNumber", num(1000.0f));
    const int chosen = one.gadget<Rnd>(1)->getChosenNumber();
    eRef<eFloat> x(num(float(chosen)));
    EXPECT_TRUE(State::gadgetOf(two, 1)->getStatus("isChoosenNumber", x));
}

TEST(BuiltInGadgets, RecordsRoundTrip)
{
    eRef<Timer> timer(new Timer);
    timer->setName("clock");
    // This also starts the timer, which has not begun, so the loaded one can run only if that was
    // saved with it.
    send(timer, "set", num(2.5f));
    eRef<Timer> timerBack = loadAs<Timer>(saveBytes(timer));
    ASSERT_NE(timerBack, nullptr);
    EXPECT_EQ(std::string(*timerBack->getName()), "clock");
    EXPECT_TRUE(timerBack->isRunning());
    EXPECT_EQ(timerBack->getElapsed(), 2.5f);

    for (const eTypeInfo* type : {&Float::_TypeInfo, &SessionFloat::_TypeInfo}) {
        SCOPED_TRACE(type->getName());
        // Made through the type, so one loop covers both classes; the type is compared after
        // loading because both can be held as a Float.
        eRef<Float> f(static_cast<Float*>(type->newObject()));
        f->setName("f");
        f->setValue(3.25f);
        eRef<Float> back = loadAs<Float>(saveBytes(f));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getType(), type);
        // A saved record keeps the value, whereas a clone starts at 0.
        EXPECT_EQ(back->getValue(), 3.25f);
    }
}

TEST(BuiltInGadgets, ScriptVocabulary)
{
    // What each class publishes on "enum", asked of the class.
    class Listing : public eEnumMsg {
    public:
        // Entries are joined as they arrive, so the comparison fixes their order as well as their
        // content.
        std::string text;
        void enumName(const char* n) override { text += std::string("name ") + n + "; "; }
        void enumStatus(const char* n, const eTypeInfo* t) override { add("status", n, t); }
        void enumMsg(const char* n, const eTypeInfo* t) override { add("msg", n, t); }

    private:
        void add(const char* kind, const char* n, const eTypeInfo* t)
        {
            // A null type means that no argument is taken and leaves the brackets empty.
            text += std::string(kind) + " " + n + "(" + (t ? t->getName() : "") + "); ";
        }
    };
    struct Case {
        const eTypeInfo* type;
        const char* listing;
    };
    // A name that accepts two argument classes is published once for each. SessionFloat gives the
    // arithmetic and comparisons of Float, and no name entry.
    const Case cases[] = {
        {&Timer::_TypeInfo, "name timer; msg disableTimer(); msg enableTimer(); msg set(eFloat); msg print(); "
                            "status elapsed(eFloat); status elapsed(Float); "},
        {&Log::_TypeInfo, "msg print(eFloat); msg print(eIntMsg); msg print(eString2); msg print(Gadget); "},
        {&Rnd::_TypeInfo, "name rnd; msg chooseNumber(eFloat); msg printChosenNumber(); status random(eFloat); "
                          "status isChoosenNumber(eFloat); "},
        {&SessionFloat::_TypeInfo,
         "msg inc(); msg dec(); msg incT(); msg decT(); msg print(); msg set(eFloat); msg set(Float); "
         "msg add(eFloat); msg add(Float); msg sub(eFloat); msg sub(Float); msg mul(eFloat); msg mul(Float); "
         "msg div(eFloat); msg div(Float); status eq(eFloat); status eq(Float); status ne(eFloat); "
         "status ne(Float); status lt(eFloat); status lt(Float); status gt(eFloat); status gt(Float); "
         "status le(eFloat); status le(Float); status ge(eFloat); status ge(Float); "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->getName());
        Listing listing;
        // The class is asked without a gadget. It answers -1, as for a message not handled,
        // although the listing has been filled.
        EXPECT_EQ(c.type->handler(nullptr, &listing), -1);
        EXPECT_EQ(listing.text, c.listing);
    }

    // The key: one status per character from 32 to 127.
    Listing keys;
    Key::_TypeInfo.handler(nullptr, &keys);
    std::string expected = "name key; ";
    // The upper bound is exclusive, so this makes 96 entries, with the space first and character
    // 127 last.
    for (int ch = 32; ch < 128; ++ch)
        expected += std::string("status ") + char(ch) + "(); ";
    EXPECT_EQ(keys.text, expected);
}
