/*
 * Mirrors one of theGame's persistent floats in a script Float. Both getStatus and handler first
 * copy the stored float into value and then let the Float base class do the work; handler alone
 * writes value back, and only after a message was handled. State that must last is held by
 * theGame, so the ID has to be valid before each access. Without an object, handler serves the
 * class itself and takes the "-setpf" option.
 */
#include "game/PersistentFloatRef.h"

#include "core/messages.h"
#include "core/Logf.h"
#include "game/LevelList.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>

E_REGISTER_CLASS(ePersistentFloatRef, 0xeeef70a7, Float, &ePersistentFloatRef::handler)

static GadgetMembers persistentFloatRefMembers(&ePersistentFloatRef::_TypeInfo,
                                               {gadgetMember<&ePersistentFloatRef::ID>(ePersistentFloatRef::ID_KEY)});

void ePersistentFloatRef::checkID()
{
    if (ID < 0 || ID >= E_MAX_PERSISTENT_FLOATS)
        error("ID <%i> out of range. Valid range is [0..%i>", ID, E_MAX_PERSISTENT_FLOATS);
}

int ePersistentFloatRef::getStatus(const eString& statusName, eObject* argument)
{
    checkID();
    // The base class reads value, so it is refreshed first; another gadget with the same ID may
    // have stored a new number since the last call.
    value = theGame.getPersistentFloat(ID);
    return Float::getStatus(statusName, argument);
}

int ePersistentFloatRef::parseSetpf(const eString& option)
{
    // Read as "%i=%f" after "-setpf" would, but an id too long for an int is
    // out of range rather than wrapped, and a value that is not a finite
    // number is refused: a save holding one could not be loaded again.
    const char* text = *option + 6;
    // For "-setpf3=0.5" strtol reads 3 and stops at the equals sign, and strtof reads 0.5. Base 0
    // also takes hexadecimal and octal, so 0x10 is id 16. If end has not moved, no number was
    // there.
    char* end = nullptr;
    const long id = std::strtol(text, &end, 0);
    const bool idRead = end != text;
    float v = 0.0f;
    bool valueRead = false;
    if (idRead && *end == '=') {
        const char* valueText = end + 1;
        v = std::strtof(valueText, &end);
        valueRead = end != valueText && std::isfinite(v);
    }
    if (!valueRead)
        errorf("unable to parse %s", *option);
    // The range is tested on the long before it is narrowed; the clamp only serves the message,
    // whose format expects an int.
    if (id < 0 || id >= E_MAX_PERSISTENT_FLOATS)
        errorf("%s: ID <%i> out of range. Valid range is [0..%i>", *option, int(std::clamp<long>(id, INT_MIN, INT_MAX)),
               E_MAX_PERSISTENT_FLOATS);
    // Sets the default only, so the value comes into play with the next newGame.
    theGame.setDefaultFloat(int(id), v);
    std::cout << "setpf #" << id << " = " << v << std::endl;
    return 1;
}

int ePersistentFloatRef::handler(eObject* self, eMsg* msg)
{
    if (eEnumMsg* e = msg->name == "enum" ? dynamic_cast<eEnumMsg*>(msg) : nullptr)
        e->enumAutoIProp3("ID", ID_KEY, 0);
    // A null self means the message is for the class and not for a gadget. There is no ID to check
    // then, so options are dealt with before anything touches p.
    auto* p = static_cast<ePersistentFloatRef*>(self);
    if (!p) {
        if (const eString* option = optionOf(msg))
            return option->startsWith("-setpf") ? parseSetpf(*option) : -1;
        return Float::handler(self, msg);
    }
    p->checkID();
    p->value = theGame.getPersistentFloat(p->ID);
    const int answer = Float::handler(self, msg);
    // An unhandled message leaves the stored float as it was.
    if (answer == -1)
        return -1;
    // Checked again because the message may itself have written the ID property.
    p->checkID();
    theGame.setPersistentFloat(p->ID, p->value);
    return answer;
}
