// The persistent float gadget: its value is the level list's, loaded before
// every message and status and stored after every handled message, so that
// gadgets with one ID agree at once; the ID checks; the "-setpf" option.
#include "game/PersistentFloatRef.h"

#include "core/Application.h"
#include "core/messages.h"
#include "game/LevelList.h"
#include "heroScript.h"

#include <gtest/gtest.h>

#include <string>

using herotest::ScriptedHero;
using testing::ExitedWithCode;

namespace {

class PersistentFloat : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        for (float& f : theGame.persistentFloats)
            f = 0.0f;
        for (float& f : theGame.defaultFloats)
            f = 0.0f;
    }
    // A hero whose root declares one persistent float gadget per id.
    struct Hero : ScriptedHero {
        explicit Hero(std::initializer_list<int> ids)
        {
            for (int id : ids)
                setProp(declare(ns, &ePersistentFloatRef::_TypeInfo, "pf"), "ID", id);
            start();
        }
        ePersistentFloatRef* pf(int i) { return gadget<ePersistentFloatRef>(i); }
    };
    static int status(Gadget* g, const char* name, float x)
    {
        eRef<eFloat> arg(new eFloat(x));
        return g->getStatus(name, arg);
    }
    static int message(Gadget* g, const char* name, eRefCounter* argument = nullptr)
    {
        eRefMsg msg(name, argument);
        return g->vhandler(&msg);
    }
};

// The answer of the class to the option broadcast, and what it printed.
int setpf(const char* option, std::string* printed = nullptr)
{
    eRefMsg msg("parseOption", new eString2(option));
    testing::internal::CaptureStdout();
    const int answer = ePersistentFloatRef::_TypeInfo.handler(nullptr, &msg);
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = out;
    return answer;
}

} // namespace

TEST_F(PersistentFloat, RegisteredUnderFloatWithItsIdFirst)
{
    EXPECT_EQ(ePersistentFloatRef_ClassID, 0xeeef70a7u);
    EXPECT_EQ(eTypeInfo::getTypeInfoByName("ePersistentFloatRef"), &ePersistentFloatRef::_TypeInfo);
    EXPECT_EQ(ePersistentFloatRef::_TypeInfo.parent, &Float::_TypeInfo);
    const std::string vocabulary = herotest::enumOf(&ePersistentFloatRef::_TypeInfo);
    EXPECT_EQ(vocabulary.rfind("prop ID int 0; msg inc;", 0), 0u) << vocabulary;
    EXPECT_NE(vocabulary.find("status ge Float"), std::string::npos) << vocabulary;
}

TEST_F(PersistentFloat, TwoGadgetsOneIdMirrorInTheSameFrame)
{
    Hero hero({3, 3, 4});
    ePersistentFloatRef *a = hero.pf(0), *b = hero.pf(1), *other = hero.pf(2);
    ASSERT_EQ(b->ID, 3);
    // The actor's "set" is answered by the first gadget: the level list and
    // the second gadget see it at once.
    EXPECT_EQ(hero.send("set", new eFloat(2.5f)), 1);
    EXPECT_EQ(theGame.getPersistentFloat(3), 2.5f);
    EXPECT_TRUE(status(b, "eq", 2.5f));
    EXPECT_TRUE(status(other, "eq", 0.0f));
    // And back: the second gadget's change reaches the first.
    EXPECT_EQ(message(b, "inc"), 1);
    EXPECT_TRUE(status(a, "gt", 3.0f));
    EXPECT_EQ(theGame.getPersistentFloat(3), 3.5f);

    // A gadget of another actor, with the same ID, sees the same number.
    Hero second({3});
    EXPECT_TRUE(status(second.pf(0), "eq", 3.5f));
    EXPECT_EQ(theGame.getPersistentFloat(4), 0.0f);
}

TEST_F(PersistentFloat, LoadedBeforeEveryUseStoredAfterHandledMessages)
{
    Hero hero({7});
    ePersistentFloatRef* g = hero.pf(0);
    // A change made through the level list (a load, another class) is the
    // starting point of the next message and status.
    theGame.setPersistentFloat(7, 10.0f);
    EXPECT_EQ(message(g, "add", new eFloat(1.0f)), 1);
    EXPECT_EQ(theGame.getPersistentFloat(7), 11.0f);
    theGame.setPersistentFloat(7, -1.0f);
    EXPECT_TRUE(status(g, "lt", 0.0f));
    EXPECT_EQ(message(g, "mul", new eFloat(4.0f)), 1);
    EXPECT_EQ(theGame.getPersistentFloat(7), -4.0f);

    // Messages Float does not take answer -1 and change nothing.
    EXPECT_EQ(message(g, "nonsense"), -1);
    EXPECT_EQ(message(g, "set", new eString2("5")), -1);
    EXPECT_EQ(theGame.getPersistentFloat(7), -4.0f);

    // A restart clears the working copy only.
    hero.actor->restart(hero.actor->getAnimate());
    EXPECT_EQ(theGame.getPersistentFloat(7), -4.0f);
    EXPECT_TRUE(status(g, "eq", -4.0f));
}

TEST_F(PersistentFloat, IdOutOfRangeIsFatalAtEveryUse)
{
    for (int id : {32, -1, 255}) {
        SCOPED_TRACE(id);
        Hero hero({id});
        ePersistentFloatRef* g = hero.pf(0);
        const std::string text = "ID <" + std::to_string(id) + "> out of range. Valid range is \\[0..32>";
        EXPECT_EXIT(message(g, "inc"), ExitedWithCode(1), text);
        EXPECT_EXIT(message(g, "nonsense"), ExitedWithCode(1), text);
        EXPECT_EXIT(status(g, "eq", 0.0f), ExitedWithCode(1), text);
    }
}

TEST_F(PersistentFloat, SetpfOption)
{
    const struct {
        const char* option;
        int id;
        float value;
        const char* printed;
    } good[] = {
        {"-setpf5=0.5", 5, 0.5f, "setpf #5 = 0.5\n"},
        {"-setpf0=-2", 0, -2.0f, "setpf #0 = -2\n"},
        {"-setpf31=1e3", 31, 1000.0f, "setpf #31 = 1000\n"},
        {"-setpf0x1f=3", 31, 3.0f, "setpf #31 = 3\n"}, // read as "%i" reads
        {"-setpf6=7junk", 6, 7.0f, "setpf #6 = 7\n"},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.option);
        std::string printed;
        EXPECT_EQ(setpf(c.option, &printed), 1);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(theGame.defaultFloats[c.id], c.value);
    }
    // The current floats wait for the next new game.
    EXPECT_EQ(theGame.getPersistentFloat(5), 0.0f);

    // Options of others are not claimed and print nothing.
    for (const char* other : {"-setp5=1", "-loglog", "setpf5=1", "-SETPF5=1"}) {
        std::string printed;
        EXPECT_EQ(setpf(other, &printed), -1) << other;
        EXPECT_EQ(printed, "") << other;
    }

    const struct {
        const char* option;
        const char* message;
    } bad[] = {
        {"-setpf5", "unable to parse -setpf5"},
        {"-setpf", "unable to parse -setpf"},
        {"-setpf=1", "unable to parse -setpf=1"},
        {"-setpf5=", "unable to parse -setpf5="},
        {"-setpf5:1", "unable to parse -setpf5:1"},
        {"-setpf5=nan", "unable to parse -setpf5=nan"},
        {"-setpf5=1e99", "unable to parse -setpf5=1e99"},
        {"-setpf32=1", "-setpf32=1: ID <32> out of range. Valid range is \\[0..32>"},
        {"-setpf-1=1", "-setpf-1=1: ID <-1> out of range"},
        {"-setpf4294967296=1", "ID <2147483647> out of range"},
        {"-setpf-99999999999999999999=1", "ID <-2147483648> out of range"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.option);
        EXPECT_EXIT(setpf(c.option), ExitedWithCode(1), c.message);
    }
}

TEST_F(PersistentFloat, SetpfThroughTheOptionBroadcast)
{
    eApplication app;
    char name[] = "pim2", option[] = "-setpf9=0.25";
    char* argv[] = {name, option};
    testing::internal::CaptureStdout();
    app.parseOptions(2, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "setpf #9 = 0.25\n");
    EXPECT_EQ(theGame.defaultFloats[9], 0.25f);
}
