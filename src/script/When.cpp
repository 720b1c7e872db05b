#include "script/When.h"

#include "core/Archive.h"
#include "core/messages.h"
#include "script/State.h"
#include "script/code.h"

#include <iostream>
#include <string>

E_REGISTER_ABSTRACT(When, 0x2200d, eRefCounter, &eObject::handler)

When::When() = default;

When::When(const eString& msgName, VoidInstruction* code) : msgName(msgName), code(code) {}

When::~When() = default;

void When::serialize(eArchive& ar)
{
    ar << msgName;
    ar << code;
}

void When::dump(Actor* actor, std::ostream& os, int indent)
{
    const std::string pad(size_t(indent > 0 ? indent : 0), ' ');
    os << pad << "when " << getSenderAsString(actor) << "." << msgName << std::endl;
    os << pad << "{" << std::endl;
    if (code)
        code->dump(actor, os, indent);
    os << pad << "}" << std::endl;
}

eString When::getSenderAsString(Actor*)
{
    return eString();
}

bool When::canConsumeMsg(eMsg* msg, Actor*)
{
    return msg->name == msgName;
}

void When::consume(eMsg*, State* state, ExecContext* ctx)
{
    if (!code) {
        std::cout << "when without code" << std::endl;
        return;
    }
    state->executeCode(code, ctx);
}
