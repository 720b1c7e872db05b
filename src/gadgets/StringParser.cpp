/*
 * Moves a cursor through a string of button letters at the request of scripts. The status "eq"
 * compares the letter under the cursor with a button number but never moves the cursor; a script
 * advances it with "getNext" after a match and returns to the first letter with "tryAgain".
 * Beginning and restarting the gadget also set the cursor to 0.
 */
#include "gadgets/StringParser.h"

#include "core/messages.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(ePadSeqeunce, 0x3f1a9115, Gadget, &ePadSeqeunce::handler)

static GadgetMembers padSequenceMembers(&ePadSeqeunce::_TypeInfo,
                                        {
                                            gadgetMember<&ePadSeqeunce::sequence>(ePadSeqeunce::STRING_KEY),
                                        });

ePadSeqeunce::ePadSeqeunce() = default;
ePadSeqeunce::~ePadSeqeunce() = default;

void ePadSeqeunce::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    position = 0;
}

void ePadSeqeunce::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void ePadSeqeunce::restart()
{
    position = 0;
}

char ePadSeqeunce::letterOf(int button)
{
    static const char letters[5] = {'x', 'q', 'o', 't', '.'};
    return button >= 1 && button <= 5 ? letters[button - 1] : 0;
}

void ePadSeqeunce::getNext()
{
    // The length is unsigned, so the empty case is tested first: length - 1 would wrap to a huge
    // number. With "xo" the first call moves the cursor from 0 to 1; the second finds 1 >= 1,
    // sends the event and leaves the cursor there, so a third call sends it again.
    const unsigned length = unsigned(sequence.length());
    // An empty sequence has nothing to get through: it is complete at once.
    if (length == 0 || position >= length - 1) {
        if (Actor* a = owner) {
            eMsg done("sequenceComplete");
            send(a, &done);
        }
        return;
    }
    ++position;
}

int ePadSeqeunce::getStatus(const eString& status, eObject* argument)
{
    if (status == "eq" && argument && argument->instanceOf(&eFloat::_TypeInfo)) {
        const float number = static_cast<eFloat*>(argument)->value;
        // The range test guards the cast, since converting a float too large for int is undefined,
        // and NaN fails it too. The cast truncates, so 1.9 asks about button 1.
        const char letter = std::fabs(number) < 6.0f ? letterOf(int(number)) : 0;
        if (letter) {
            const unsigned length = unsigned(sequence.length());
            return position < length && (*sequence)[position] == letter;
        }
    }
    return Gadget::getStatus(status, argument);
}

int ePadSeqeunce::handler(eObject* self, eMsg* msg)
{
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumAutoSProp3("string", STRING_KEY, " xotq.");
        e->enumMsg("getNext", nullptr);
        e->enumMsg("tryAgain", nullptr);
        e->enumStatus("eq", &eFloat::_TypeInfo);
        e->enumEvent("sequenceComplete", nullptr);
        e->enumFConst("cross", 1.0f);
        e->enumFConst("quad", 2.0f);
        e->enumFConst("circle", 3.0f);
        e->enumFConst("tri", 4.0f);
        return eObject::handler(self, msg);
    }
    auto* p = dynamic_cast<ePadSeqeunce*>(self);
    if (p && msg->name == "getNext") {
        p->getNext();
        return 1;
    }
    if (p && msg->name == "tryAgain") {
        p->position = 0;
        return 1;
    }
    return eObject::handler(self, msg);
}
