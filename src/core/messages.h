// Messages: reference-counted objects carrying a name, the sender and, in the
// value messages, one parameter. A sender builds one (usually on its stack)
// and calls eObject::send; the target's handler compares the name and reads
// the parameter. Messages and the boxed values (eFloat, eFloatPair,
// eFloatTriple, eString2) handle no messages themselves.
//
// Archive record of every message class, in order: the name (string form),
// the word, the sender (object-reference tag form, read as a plain pointer
// that gains no count), then the parameter: eFloatMsg and eIntMsg one word,
// eBoolMsg one byte, eStringMsg a string, eRefMsg and eObjectMsg an object
// reference (the held object loses its count before loading and the object
// read gains one), the others nothing. eFloat's record is its float, eString2's
// its string, eFloatPair's and eFloatTriple's their floats in order.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/String.h"
#include "core/lang.h"

class eMsg : public eRefCounter {
    E_TYPE(eMsg)
public:
    void serialize(eArchive& ar) override;
    eString name;
    eObject* sender = nullptr; // not counted; every send overwrites it
    unsigned word = 0;         // stored and restored by the archive only

    eMsg() = default;
    explicit eMsg(const eString& name) : name(name) {}
    explicit eMsg(const char* name) : name(name) {}
};

// A message with one parameter, kept in the public field param.
template <class T>
class eValueMsg : public eMsg {
public:
    T param{};
    eValueMsg() = default;
    eValueMsg(const eString& name, const T& param) : eMsg(name), param(param) {}
};

// The point, box and rotation messages add one operation, getParam, which
// answers where the parameter lies inside the message. Their archive record
// holds no parameter.
template <class T>
class eParamMsg : public eValueMsg<T> {
public:
    using eValueMsg<T>::eValueMsg;
    virtual T* getParam() { return &this->param; }
};

class eFloatMsg : public eValueMsg<float> {
    E_TYPE(eFloatMsg)
public:
    using eValueMsg::eValueMsg;
    void serialize(eArchive& ar) override;
};

class eStringMsg : public eValueMsg<eString> {
    E_TYPE(eStringMsg)
public:
    using eValueMsg::eValueMsg;
    void serialize(eArchive& ar) override;
};

class ePoint3Msg : public eParamMsg<ePoint3> {
    E_TYPE(ePoint3Msg)
public:
    using eParamMsg::eParamMsg;
};

class eBoolMsg : public eValueMsg<bool> {
    E_TYPE(eBoolMsg)
public:
    using eValueMsg::eValueMsg;
    void serialize(eArchive& ar) override;
};

class eIntMsg : public eValueMsg<int> {
    E_TYPE(eIntMsg)
public:
    using eValueMsg::eValueMsg;
    void serialize(eArchive& ar) override;
};

class eBoxMsg : public eParamMsg<eBox3> {
    E_TYPE(eBoxMsg)
public:
    using eParamMsg::eParamMsg;
};

class eQuatMsg : public eParamMsg<eQuat> {
    E_TYPE(eQuatMsg)
public:
    using eParamMsg::eParamMsg;
};

class eRefMsg : public eMsg {
    E_TYPE(eRefMsg)
public:
    void serialize(eArchive& ar) override;
    eRef<eRefCounter> param;
    eRefMsg() = default;
    eRefMsg(const eString& name, eRefCounter* param) : eMsg(name), param(param) {}
};

// The object an eRefMsg carries when it is of class T, else null: scripts
// may send any message with anything in it.
template <class T>
T* refParam(eMsg* msg)
{
    if (!msg->instanceOf(&eRefMsg::_TypeInfo))
        return nullptr;
    eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
    return p && p->instanceOf(&T::_TypeInfo) ? static_cast<T*>(p) : nullptr;
}

class eObjectMsg : public eRefMsg {
    E_TYPE(eObjectMsg)
public:
    eObjectMsg() = default;
    eObjectMsg(const eString& name, eRefCounter* param) : eRefMsg(name, param) {}
};

class eRangeMsg : public eMsg {
    E_TYPE(eRangeMsg)
public:
    float from = 0.0f, to = 0.0f;
    eRangeMsg() = default;
    eRangeMsg(const eString& name, float from, float to) : eMsg(name), from(from), to(to) {}
};

// The reflection message "enum". A class handler answers it by publishing,
// through these operations, its script name, statuses, messages, events,
// properties, constants and shift parameters, then passes it to its base
// class's handler. The handler may be called with a null object when a class,
// not an instance, is asked. Every operation is empty here: a subclass hears
// only the calls it overrides. Never made from a record (null factory).
class eEnumMsg : public eMsg {
    E_TYPE(eEnumMsg)
public:
    eEnumMsg() : eMsg("enum") {}

    virtual void enumName(const char* /*name*/) {}
    virtual void enumStatus(const char* /*name*/, const eTypeInfo* /*paramType*/) {}
    virtual void enumMsg(const char* /*name*/, const eTypeInfo* /*paramType*/) {}
    virtual void enumEvent(const char* /*name*/, const eTypeInfo* /*paramType*/) {}
    virtual void enumProperty(const char* /*name*/, const eTypeInfo* /*type*/, bool /*qualified*/) {}
    virtual void enumAutoBProp3(const char* /*name*/, int /*member*/, bool /*def*/) {}
    virtual void enumAutoFProp3(const char* /*name*/, int /*member*/, float /*def*/) {}
    virtual void enumAutoIProp3(const char* /*name*/, int /*member*/, int /*def*/) {}
    virtual void enumAutoSProp3(const char* /*name*/, int /*member*/, const char* /*def*/) {}
    virtual void enumAutoNProp3(const char* /*name*/, int /*member*/, const eTypeInfo* /*type*/) {}
    virtual void enumAutoGProp3(const char* /*name*/, int /*member*/, const eTypeInfo* /*type*/) {}
    virtual void enumBProp2(const char* /*name*/, bool /*def*/) {}
    virtual void enumFProp2(const char* /*name*/, float /*def*/) {}
    virtual void enumIProp2(const char* /*name*/, int /*def*/) {}
    virtual void enumSProp2(const char* /*name*/, const char* /*def*/) {}
    virtual void enumNProp2(const char* /*name*/, const eTypeInfo* /*type*/) {}
    virtual void enumGProp2(const char* /*name*/, const eTypeInfo* /*type*/) {}
    virtual void enumFConst(const char* /*name*/, float /*value*/) {}
    virtual void enumIConst(const char* /*name*/, int /*value*/) {}
    virtual void enumShift(const eTypeInfo* /*type*/) {}
};

// A boxed, archivable float (script arguments).
class eFloat : public eRefCounter {
    E_TYPE(eFloat)
public:
    void serialize(eArchive& ar) override;
    float value = 0.0f;
    eFloat() = default;
    explicit eFloat(float value) : value(value) {}
    eFloat(eFloat& source, eCloner& cloner) : eRefCounter(source, cloner), value(source.value) {}
    eObject* clone(eCloner& cloner) override { return new eFloat(*this, cloner); }
};

// Two and three boxed, archivable floats (script arguments: a rate and a
// blend time, a point). Their records are the floats in order.
class eFloatPair : public eRefCounter {
    E_TYPE(eFloatPair)
public:
    void serialize(eArchive& ar) override;
    float first = 0.0f, second = 0.0f;
    eFloatPair() = default;
    eFloatPair(float first, float second) : first(first), second(second) {}
    eFloatPair(eFloatPair& source, eCloner& cloner)
        : eRefCounter(source, cloner), first(source.first), second(source.second)
    {
    }
    eObject* clone(eCloner& cloner) override { return new eFloatPair(*this, cloner); }
};

class eFloatTriple : public eRefCounter {
    E_TYPE(eFloatTriple)
public:
    void serialize(eArchive& ar) override;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    eFloatTriple() = default;
    eFloatTriple(float x, float y, float z) : x(x), y(y), z(z) {}
    eFloatTriple(eFloatTriple& source, eCloner& cloner)
        : eRefCounter(source, cloner), x(source.x), y(source.y), z(source.z)
    {
    }
    eObject* clone(eCloner& cloner) override { return new eFloatTriple(*this, cloner); }
    operator ePoint3() const { return ePoint3(x, y, z); }
};

// A string held as a counted object (the option of "parseOption", text
// arguments of script messages). It shares the buffer of the string it is
// made from and converts back to a string sharing it.
class eString2 : public eRefCounter {
    E_TYPE(eString2)
public:
    void serialize(eArchive& ar) override;
    eString text;
    eString2() = default;
    explicit eString2(const eString& text) : text(text) {}
    eString2(eString2& source, eCloner& cloner) : eRefCounter(source, cloner), text(source.text) {}
    eObject* clone(eCloner& cloner) override { return new eString2(*this, cloner); }
    operator eString() const { return text; }
};

extern unsigned eMsg_ClassID;
extern unsigned eFloatMsg_ClassID;
extern unsigned eStringMsg_ClassID;
extern unsigned eEnumMsg_ClassID;
extern unsigned ePoint3Msg_ClassID;
extern unsigned eBoolMsg_ClassID;
extern unsigned eIntMsg_ClassID;
extern unsigned eBoxMsg_ClassID;
extern unsigned eQuatMsg_ClassID;
// The float a message carries: a float message, or a message holding an
// eFloat object (senders use both). False for anything else.
bool getFloatParam(const eMsg* msg, float& value);
// The option text of a start-up "parseOption" message; null for any other
// message, or one that carries no text.
const eString* optionOf(const eMsg* msg);

extern unsigned eRefMsg_ClassID;
extern unsigned eObjectMsg_ClassID;
extern unsigned eRangeMsg_ClassID;
extern unsigned eFloat_ClassID;
extern unsigned eFloatPair_ClassID;
extern unsigned eFloatTriple_ClassID;
extern unsigned eString2_ClassID;
