// Compiled scripts printed as defc prints them, against reviewed dumps of
// the fixture scripts beside them (tests/data/script/defc/), and the exact
// error of a script the compiler refuses.
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "scene/Factory.h"
#include "script/Parser.h"
#include "script/scriptTest.h"
#include "scriptdump/scriptDump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The fixtures' folder is the disc, its files named as they are.
class Defc : public testing::Test {
protected:
    eString common = eFS::_LocalCommonPath;
    // The anonymous node references are numbered from 0, as in a fresh run.
    int dummyRefs = emox_parser::Parser::_DummyNodeRefCount;

    void SetUp() override
    {
        DVDHostSetRoot(PIM2_TEST_DATA "/script/defc");
        eFS::_LocalCommonPath = "";
        theFactory.purge();
        emox_parser::Parser::_DummyNodeRefCount = 0;
    }
    void TearDown() override
    {
        theFactory.purge();
        eFS::_LocalCommonPath = common;
        emox_parser::Parser::_DummyNodeRefCount = dummyRefs;
    }
};

TEST_F(Defc, FixtureScriptsPrintAsReviewed)
{
    for (const char* name : {"watch", "runner", "keeper"}) {
        eRef<Namespace> ns = emox_parser::parseActor((std::string(name) + ".def").c_str());
        std::ostringstream out;
        dumpScript(ns, out);
        EXPECT_EQ(out.str(), scripttest::goldenText(("defc/" + std::string(name) + ".txt").c_str(), out.str()))
            << name;
    }
}

TEST_F(Defc, ARefusedScriptEndsWithTheCompilersMessage)
{
    EXPECT_EXIT(emox_parser::parseActor("unregistered.def"), testing::ExitedWithCode(1),
                "ParserError: Class NoSuchGadget is not registered.\nunregistered.def\\(6\\): NoSuchGadget");
}

} // namespace
