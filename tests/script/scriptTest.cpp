/*
 * Turns what gadgets and code do during a script test into lines of one global log, and supplies
 * the state trees, actors and expected texts the tests compare with. A test builds its states from
 * the root down, adds gadgets through TestActor, declares them in states and enters the root; each
 * recorded call then appends to eventLog, so the log proves order as well as outcome. The log
 * outlives a single test, so a test clears it before the part it compares. The class handlers
 * answer enumeration messages with the properties and constants their class publishes, then pass
 * the message on to a base handler.
 */
#include "script/scriptTest.h"

#include "scene/Node.h"
#include "script/mox_pkg.h"
#include "scene/Zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace scripttest {

E_REGISTER_CLASS(RecGadget, 0x7e570001, Gadget, &RecGadget::classHandler)
E_REGISTER_CLASS(LogCode, 0x7e570002, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(TestWhen, 0x7e570003, When, &eObject::handler)

std::vector<std::string> eventLog;

void registerScriptPackage()
{
    // A function-local static is initialised once, on the first call, so later calls do not
    // register again. The comma expression runs the registration for its effect and yields true.
    static const bool done = (moxRegistration(), true);
    (void)done;
}

// The members properties may set, under keys 1 to 6.
static GadgetMembers recMembers(&RecGadget::_TypeInfo,
                                {gadgetMember<&RecGadget::flag>(RecGadget::FLAG),
                                 gadgetMember<&RecGadget::value>(RecGadget::VALUE),
                                 gadgetMember<&RecGadget::count>(RecGadget::COUNT),
                                 gadgetMember<&RecGadget::text>(RecGadget::TEXT),
                                 gadgetMember<&RecGadget::buddy>(RecGadget::BUDDY),
                                 gadgetMember<&RecGadget::node>(RecGadget::NODE)});

void RecGadget::begin(Actor* actor, State* state)
{
    // The base runs first, then the record is written, then the hook, so lines the hook causes
    // follow this one.
    Gadget::begin(actor, state);
    eventLog.push_back(std::string(*name) + ".begin(" + nameOf(state) + ")");
    if (onBegin)
        onBegin();
}

void RecGadget::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
    eventLog.push_back(std::string(*name) + ".end(" + nameOf(state) + ")");
}

void RecGadget::update(eAnimate*)
{
    // The record comes before the hook because the hook may shift states, which logs many lines of
    // its own.
    eventLog.push_back(std::string(*name) + ".update");
    if (onUpdate)
        onUpdate(this);
}

int RecGadget::vhandler(eMsg* msg)
{
    // The type check makes the static_cast below valid. A parameter that is no Property falls
    // through to the plain message record.
    if (msg->name == "propChanged" && msg->instanceOf(&eRefMsg::_TypeInfo)) {
        auto* p = dynamic_cast<Property*>(static_cast<eRefMsg*>(msg)->param.operator eRefCounter*());
        if (p) {
            eventLog.push_back(std::string(*name) + ".propChanged(" + *p->getKey() + "=" +
                               *p->valueToString(owner) + ")");
            return 1;
        }
    }
    eventLog.push_back(std::string(*name) + ".msg(" + *msg->name + ")");
    const auto it = answers.find(*msg->name);
    // Without a prepared answer the result is -1, meaning not handled; 0 is a real answer and
    // stops routing just as 7 would.
    return it == answers.end() ? -1 : it->second;
}

int RecGadget::classHandler(eObject* self, eMsg* msg)
{
    if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
        // These keys must agree with those in recMembers, which bind each key to the actual
        // member. "speed" has no key and no member, so it can only arrive by message.
        e->enumAutoBProp3("flag", FLAG, false);
        e->enumAutoFProp3("value", VALUE, 0.0f);
        e->enumAutoIProp3("count", COUNT, 0);
        e->enumAutoSProp3("text", TEXT, "");
        e->enumAutoGProp3("buddy", BUDDY, &Gadget::_TypeInfo);
        e->enumAutoNProp3("node", NODE, &eNode::_TypeInfo);
        e->enumFProp2("speed", 1.0f);
    }
    return eObject::handler(self, msg);
}

E_REGISTER_CLASS(PropGadget, 0x7e570201, Gadget, &PropGadget::classHandler)
E_REGISTER_CLASS(AliasPropGadget, 0x7e570202, PropGadget, &AliasPropGadget::classHandler)

int PropGadget::classHandler(eObject* self, eMsg* msg)
{
    if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
        e->enumAutoBProp3("on", 1, true);
        e->enumAutoFProp3("rate", 2, 1.5f);
        e->enumAutoIProp3("n", 3, 7);
        e->enumAutoSProp3("label", 4, "x");
        e->enumAutoGProp3("peer", 5, &PropGadget::_TypeInfo);
        e->enumAutoNProp3("target", 6, &eNode::_TypeInfo);
        e->enumAutoFProp3("speed.max", 7, 0.0f);
        e->enumBProp2("b2", false);
        e->enumFProp2("f2", 0.25f);
        e->enumIProp2("i2", -3);
        e->enumSProp2("s2", nullptr);
        e->enumGProp2("g2", &Gadget::_TypeInfo);
        e->enumNProp2("zone", &eZone::_TypeInfo);
        e->enumProperty("note", nullptr, true);
        e->enumProperty("global.tag", nullptr, false);
        e->enumIConst("ONE", 1);
        e->enumIConst("ZERO", 0);
        e->enumIConst("TWO", 2);
        e->enumFConst("HALF", 0.5f);
    }
    // The message goes on through the handler in Gadget's type info, so the base class can add to
    // the enumeration.
    return Gadget::_TypeInfo.handler(self, msg);
}

int AliasPropGadget::classHandler(eObject* self, eMsg* msg)
{
    // Only the extra name is added here; the properties come from the PropGadget handler called
    // next.
    if (auto* e = dynamic_cast<eEnumMsg*>(msg))
        e->enumName("alias");
    return PropGadget::classHandler(self, msg);
}

std::string goldenText(const char* file, const std::string& actual)
{
    const std::string path = std::string(PIM2_TEST_DATA "/script/") + file;
    const char* update = std::getenv("PIM2_UPDATE_GOLDEN");
    // An unset, empty or "0" variable leaves the file alone. Otherwise the temporary stream writes
    // actual and closes at the end of its statement, before the file is opened for reading.
    if (update && *update && std::strcmp(update, "0") != 0)
        std::ofstream(path, std::ios::binary) << actual;
    std::ifstream in(path, std::ios::binary);
    // A missing file fails the test but does not stop it; the function then returns an empty text.
    EXPECT_TRUE(in.good()) << "missing " << path << " (run with PIM2_UPDATE_GOLDEN=1 to write it)";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

State* addState(State* owner, const char* name, bool isDefault)
{
    auto* s = new State(name, nullptr);
    s->setDefault(isDefault);
    if (owner) {
        owner->addChild(s);
        // The depth is read from the owner, so the owner needs its own depth first: build trees
        // from the root down. Without an owner nothing holds the new state, and the caller must
        // keep it in an eRef.
        s->setDepth(owner->getDepth() + 1);
    } else {
        s->setDepth(0);
    }
    return s;
}

int TestActor::addGadget(const char* name)
{
    auto* g = new RecGadget;
    g->setName(name);
    gadgets.push_back(g);
    // The returned index is the one in the actor's table. TestActor::declare uses it for the
    // gadgets vector too, so both must grow together, through this function only.
    return actor->gadgets.add(eRef<Gadget>(g));
}

std::string TestActor::path() const
{
    std::string text;
    // An empty path gives an empty string.
    for (int i = 0; i < actor->activePathLength; ++i)
        text += (i ? " " : "") + nameOf(actor->_activePath[i]);
    return text;
}

} // namespace scripttest
