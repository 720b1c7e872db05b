// The static gadget pool: its registration rules, its calls to every member,
// references to members in archives, and the script package's registration.
#include "archiveBytes.h"
#include "script/StaticPool.h"
#include "script/gadgets.h"
#include "script/mox_pkg.h"
#include "script/scriptTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace scripttest;
using fixture::ArchiveWriter;
using testing::ExitedWithCode;

namespace {

// A gadget of a class of its own (a type record made here, not registered),
// recording what the pool tells it.
class PoolGadget : public Gadget {
public:
    // The type record is built from the member className, not from the parameter, so the
    // characters it is given live as long as the gadget itself.
    PoolGadget(const std::string& className, const std::string& gadgetName)
        : className(className), type(this->className.c_str(), 0, &Gadget::_TypeInfo, nullptr, nullptr, false)
    {
        setName(gadgetName.c_str());
    }
    // Each instance answers with its own record, so gadgets made with different class names count
    // as different classes. That lets one test class fill a pool that takes a single gadget per
    // class.
    const eTypeInfo* getType() const override { return &type; }
    void begin(Actor* actor, State* state) override
    {
        Gadget::begin(actor, state);
        record("begin", actor, state);
    }
    void end(Actor* actor, State* state) override
    {
        Gadget::end(actor, state);
        record("end", actor, state);
    }
    // Unlike begin and end, this only logs and does not call the base class.
    void restart() override { eventLog.push_back(std::string(*name) + ".restart"); }

private:
    // "(null, null)" is logged only when both pointers are null; one that is set is enough for
    // "(something)". The expected log therefore also shows that the pool passes neither an actor
    // nor a state.
    void record(const char* call, Actor* actor, State* state)
    {
        eventLog.push_back(std::string(*name) + "." + call + (actor || state ? "(something)" : "(null, null)"));
    }
    // Must stay declared before type: members are initialised in declaration order, and type's
    // initialiser reads className.c_str().
    std::string className;
    eTypeInfo type;
};

// A Log of another class: the pool matches classes exactly.
class LoudLog : public Log {
    E_TYPE(LoudLog)
};
// Puts a class into the type registry under Log without giving it a gadget in the pool. The last
// test needs exactly that: a known class id whose parent, but not itself, has a member.
E_REGISTER_CLASS(LoudLog, 0x7e570101, Log, &Log::handler)

} // namespace

TEST(StaticPool, MisuseIsFatal)
{
    struct Case {
        const char* message;
        std::function<void(StaticPool&)> misuse;
    };
    const Case cases[] = {
        // The object check comes before the name check.
        {"StaticPool: gadget log [Log] already registered (object duplication).",
         [](StaticPool& p) {
             // The second call repeats the object, its name and its class at once, so the text of
             // the message tells which check ran first.
             p.registerGadget(&theLog);
             p.registerGadget(&theLog);
         }},
        {"StaticPool: gadget log [Timer] already registered (name duplication).",
         [](StaticPool& p) {
             p.registerGadget(&theLog);
             // A Timer shares only the name with theLog, so neither the object nor the class check
             // can be what stops it.
             auto* timer = new Timer;
             timer->setName("log");
             p.registerGadget(timer);
         }},
        {"StaticPool: gadget dice [Rnd] already registered (type duplication).",
         [](StaticPool& p) {
             p.registerGadget(&theRnd);
             // Here only the class is shared: the name "dice" differs from "rnd".
             auto* dice = new Rnd;
             dice->setName("dice");
             p.registerGadget(dice);
         }},
        // Names compare case-sensitively: "Log" is not "log"; the class is.
        {"StaticPool: gadget Log [Log] already registered (type duplication).",
         [](StaticPool& p) {
             p.registerGadget(&theLog);
             auto* other = new Log;
             other->setName("Log");
             p.registerGadget(other);
         }},
        {"StaticPool: too many gadgets in pool [increase MAX_INSTANCES(16)]; gadget: g16 [C16]",
         [](StaticPool& p) {
             // The loop makes 17 gadgets: g0 to g15 fill the 16 places and g16 is the one refused.
             // Names and classes all differ, so no duplication check can fire earlier.
             for (int i = 0; i <= 16; ++i)
                 p.registerGadget(new PoolGadget("C" + std::to_string(i), "g" + std::to_string(i)));
         }},
        // A name far beyond any message buffer is cut, not overrun.
        {"StaticPool: gadget xxxxxxxxxx",
         [](StaticPool& p) {
             // Only the first ten letters are compared, which leaves open where the message is
             // cut.
             auto* g = new PoolGadget("Long", std::string(20000, 'x'));
             p.registerGadget(g);
             p.registerGadget(g);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The pool is built inside the statement, so it exists only in the child process and each
        // case starts with an empty one. The child must exit with code 1; one killed by a signal,
        // as after a bad memory access, fails the case.
        EXPECT_EXIT(
            {
                StaticPool pool;
                c.misuse(pool);
            },
            ExitedWithCode(1), testing::HasSubstr(c.message));
    }
}

TEST(StaticPool, BeginEndAndRestartReachEveryMemberInOrder)
{
    StaticPool pool;
    std::vector<std::unique_ptr<PoolGadget>> members;
    for (const char* n : {"a", "b", "c"}) {
        // Every member needs a class name of its own, or the second registration would be fatal as
        // a type duplication.
        members.emplace_back(new PoolGadget(std::string("Class_") + n, n));
        pool.registerGadget(members.back().get());
    }
    ASSERT_EQ(pool.getCount(), 3);
    // eventLog is shared by all gadgets and outlives a test, and the whole list is compared below,
    // so earlier entries must go first.
    eventLog.clear();
    pool.begin();
    pool.restart();
    pool.end();
    // Each call goes round all members before the next call starts, and end runs in registration
    // order too, not in reverse.
    EXPECT_EQ(eventLog, (std::vector<std::string>{"a.begin(null, null)", "b.begin(null, null)", "c.begin(null, null)",
                                                  "a.restart", "b.restart", "c.restart", "a.end(null, null)",
                                                  "b.end(null, null)", "c.end(null, null)"}));
}

TEST(StaticPool, PackageRegistersItsClassesAndStaticGadgets)
{
    scripttest::registerScriptPackage();
    // The indices 0 to 2 are read next, so a smaller pool has to stop the test here.
    ASSERT_GE(theStaticPool.getCount(), 3);
    EXPECT_EQ(theStaticPool.getGadget(0), &theLog);
    EXPECT_EQ(theStaticPool.getGadget(1), &theKey);
    EXPECT_EQ(theStaticPool.getGadget(2), &theRnd);
    EXPECT_EQ(std::string(*theLog.getName()), "log");
    EXPECT_EQ(std::string(*theKey.getName()), "key");
    EXPECT_EQ(std::string(*theRnd.getName()), "rnd");

    // The class records as archives know them; a shared class's copy is the
    // gadget itself, the others' a new gadget with the factory's name.
    struct Case {
        const char* name;
        unsigned uid;
        const char* parent;
        const char* defaultName;
        // True when cloning must give back the same pointer, even though the cloner below is told
        // to copy everything.
        bool shared;
    };
    const Case cases[] = {
        {"Timer", 0x20006, "Gadget", "timer", false}, {"Log", 0x20005, "Gadget", "log", true},
        {"Rnd", 0x20004, "Gadget", "rnd", true},      {"Key", 0x20003, "Gadget", "key", true},
        {"Float", 0x2000d, "Gadget", "", false},      {"SessionFloat", 0x2000e, "Float", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eTypeInfo* type = eTypeInfo::getTypeInfoByName(c.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->uid, c.uid);
        EXPECT_STREQ(type->parent->getName(), c.parent);
        // newObject is not typed as a gadget; the cast gives null for anything else, which the
        // next check catches before the name is read.
        eRef<Gadget> made(dynamic_cast<Gadget*>(type->newObject()));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(std::string(*made->getName()), c.defaultName);
        eCloner cloner(eCloner::CopyAll);
        eRef<Gadget> copy(dynamic_cast<Gadget*>(cloner.cloneObject(made)));
        EXPECT_EQ(copy == made, c.shared);
    }

    // Registering the package again would put its gadgets in twice.
    EXPECT_EXIT(moxRegistration(), ExitedWithCode(1), "gadget log \\[Log\\] already registered \\(object duplication\\)");
}

TEST(StaticPool, InstructionsNameStaticGadgetsByClass)
{
    scripttest::registerScriptPackage();
    eRef<BlockInstruction> code(new BlockInstruction);
    // The instructions point at the global gadgets. After saving and loading they must point at
    // those same objects again, so the checks below compare addresses.
    code->add(new StaticMsgInstruction(&theRnd, "chooseNumber", new eFloat(6.0f)));
    code->add(new IfInstruction(new StaticStatusInstruction(&theKey, "k", nullptr),
                                new StaticMsgInstruction(&theLog, "print", new eString2("k"))));
    const fixture::Bytes bytes = saveBytes(code);
    eRef<BlockInstruction> back = loadAs<BlockInstruction>(bytes);
    ASSERT_NE(back, nullptr);
    auto* choose = dynamic_cast<StaticMsgInstruction*>(back->statements[0].operator VoidInstruction*());
    ASSERT_NE(choose, nullptr);
    // Null will do as the argument, since a static instruction finds its gadget without being told
    // where to look.
    EXPECT_EQ(choose->getGadget(nullptr), &theRnd);
    auto* branch = dynamic_cast<IfInstruction*>(back->statements[1].operator VoidInstruction*());
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(static_cast<StaticStatusInstruction*>(branch->getCondition())->getGadget(nullptr), &theKey);
    EXPECT_EQ(static_cast<StaticMsgInstruction*>(branch->getStatement())->getGadget(nullptr), &theLog);

    // A class that is registered but has no member, or only a parent that is
    // one, is not found; a class id nobody registered stops in the archive.
    struct Case {
        // Written into the archive as the gadget's class. Id 0 gets as far as the pool, which
        // reports an empty class name, while 0x7e57dead already fails in the type lookup.
        unsigned uid;
        const char* message;
    };
    const Case cases[] = {
        {Timer_ClassID, "StaticPool: <memory>: static gadget \"Timer\" not found."},
        {LoudLog_ClassID, "StaticPool: <memory>: static gadget \"LoudLog\" not found."},
        {0, "StaticPool: <memory>: static gadget \"\" not found."},
        {0x7e57dead, "TypeInfo::getTypeInfo(): TypeInfo for Index 0x7E57DEAD not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Builds by hand what saving a StaticMsgInstruction would give: the object's class, the
        // gadget's class, the message name and a null for the absent parameter. Real instructions
        // cannot be used, because no gadget of these classes is in the pool.
        ArchiveWriter w;
        w.newObject(StaticMsgInstruction_ClassID);
        w.typeRef(c.uid);
        w.string("print");
        w.null();
        EXPECT_EXIT(loadBytes(w.bytes()), ExitedWithCode(1), testing::HasSubstr(c.message));
    }
}
