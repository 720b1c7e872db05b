/*
 * Registers the message and boxed-value classes, each with an id and a base class, and defines
 * their archive records and two helpers that read a parameter out of a message. A value message
 * serializes the eMsg fields first and its own parameter after them, so the order of calls in each
 * serialize is the record format. Both helpers check the runtime type before they cast.
 */
#include "core/messages.h"

#include "core/Archive.h"
#include "core/Cloner.h"

E_REGISTER_CLASS(eMsg, 0x1020F040, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eFloatMsg, 0x1020F041, eMsg, &eObject::handler)
E_REGISTER_CLASS(eStringMsg, 0x1020F042, eMsg, &eObject::handler)
E_REGISTER_ABSTRACT(eEnumMsg, 0x1020F043, eMsg, &eObject::handler)
E_REGISTER_CLASS(ePoint3Msg, 0x1020F044, eMsg, &eObject::handler)
E_REGISTER_CLASS(eBoolMsg, 0x1020F045, eMsg, &eObject::handler)
E_REGISTER_CLASS(eIntMsg, 0x1020F046, eMsg, &eObject::handler)
E_REGISTER_CLASS(eBoxMsg, 0x1020F047, eMsg, &eObject::handler)
E_REGISTER_CLASS(eQuatMsg, 0x1020F048, eMsg, &eObject::handler)
E_REGISTER_CLASS(eRefMsg, 0x1020F049, eMsg, &eObject::handler)
E_REGISTER_CLASS(eObjectMsg, 0x1020F050, eRefMsg, &eObject::handler)
E_REGISTER_CLASS(eRangeMsg, 0x1020F051, eMsg, &eObject::handler)
E_REGISTER_CLASS(eFloat, 0x1020F152, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eFloatPair, 0x1020F153, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eFloatTriple, 0x1020F154, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eString2, 0x1320F152, eRefCounter, &eObject::handler)

// ---- archive records

void eMsg::serialize(eArchive& ar)
{
    ar << name;
    ar.swap4(&word);
    // The sender is read as a plain pointer: it gains no count.
    ar.serializeObject(sender);
}

void eFloatMsg::serialize(eArchive& ar)
{
    // The base fields have to come first: reading param before them would take the start of the
    // name as the float.
    eMsg::serialize(ar);
    ar.swap4(&param);
}

void eStringMsg::serialize(eArchive& ar)
{
    eMsg::serialize(ar);
    ar << param;
}

void eBoolMsg::serialize(eArchive& ar)
{
    eMsg::serialize(ar);
    // One byte, not four: swap4 would touch memory past the bool and shift whatever follows in the
    // record.
    ar.swap1(&param);
}

void eIntMsg::serialize(eArchive& ar)
{
    eMsg::serialize(ar);
    ar.swap4(&param);
}

void eRefMsg::serialize(eArchive& ar)
{
    eMsg::serialize(ar);
    ar << param;
}

void eFloat::serialize(eArchive& ar)
{
    ar.swap4(&value);
}

void eFloatPair::serialize(eArchive& ar)
{
    ar.swap4(&first);
    ar.swap4(&second);
}

void eFloatTriple::serialize(eArchive& ar)
{
    ar.swap4(&x);
    ar.swap4(&y);
    ar.swap4(&z);
}

void eString2::serialize(eArchive& ar)
{
    ar << text;
}

const eString* optionOf(const eMsg* msg)
{
    if (msg->name != "parseOption" || !msg->instanceOf(&eRefMsg::_TypeInfo))
        return nullptr;
    eRefCounter* p = static_cast<const eRefMsg*>(msg)->param;
    // The result points into the eString2 the message refers to and is no copy, so it holds only
    // as long as that object and its text do.
    return p && p->instanceOf(&eString2::_TypeInfo) ? &static_cast<eString2*>(p)->text : nullptr;
}

// Leaves value untouched when it returns false, so a caller can preset a default. An eFloatMsg
// with 1.5 and an eRefMsg holding eFloat(1.5) both give 1.5.
bool getFloatParam(const eMsg* msg, float& value)
{
    if (msg->instanceOf(&eFloatMsg::_TypeInfo)) {
        value = static_cast<const eFloatMsg*>(msg)->param;
        return true;
    }
    if (msg->instanceOf(&eRefMsg::_TypeInfo)) {
        eRefCounter* p = static_cast<const eRefMsg*>(msg)->param;
        if (p && p->instanceOf(&eFloat::_TypeInfo)) {
            value = static_cast<eFloat*>(p)->value;
            return true;
        }
    }
    return false;
}
