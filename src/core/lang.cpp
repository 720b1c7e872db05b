/*
 * Keeps the type registry, the root classes' default behaviour and the lists of weak handles.
 * Static initialisers hand their records to registerTypeInfo, and lookups by name or uid scan that
 * array in order, while type tests follow parent pointers and need no registry. A message goes
 * from send through the target's vhandler to a static handler, where -1 means unhandled.
 */
#include "core/lang.h"

#include "core/Array.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"

#include <cstdio>
#include <cstring>

// Null before any dynamic initialiser runs, so whichever source file registers first can create
// the array.
eArray<eTypeInfo*>* eTypeInfo::_RegisteredTypeInfos = nullptr;

unsigned eTypeInfo::registerTypeInfo(eTypeInfo* info)
{
    if (!_RegisteredTypeInfos)
        _RegisteredTypeInfos = new eArray<eTypeInfo*>;
    for (eTypeInfo* e : *_RegisteredTypeInfos) {
        // Identity is tested before the name: a record met again would otherwise match itself
        // below and be fatal.
        if (e == info) {
            // Static initialisers may run twice; the record is already in.
            std::printf("Object::registerTypeInfo(): class/interface %s registered again.\n", info->name);
            return info->uid;
        }
        if (std::strcmp(e->name, info->name) == 0)
            errorf("Object::registerTypeInfo(): class/interface %s is duplicated.", info->name);
        if (info->uid != eNoUID && info->uid == e->uid)
            errorf("Object::registerTypeInfo(): class/interface %s has duplicated uid 0x%04X (see class/interface %s).",
                   info->name, info->uid, e->name);
    }
    _RegisteredTypeInfos->add(info);
    return info->uid;
}

eTypeInfo* eTypeInfo::getTypeInfoByName(const char* name)
{
    if (_RegisteredTypeInfos && name)
        for (eTypeInfo* e : *_RegisteredTypeInfos)
            if (std::strcmp(e->name, name) == 0)
                return e;
    return nullptr;
}

eTypeInfo* eTypeInfo::getTypeInfoByUID(unsigned uid)
{
    // Several records may share eNoUID; asking for it returns the first one registered.
    if (_RegisteredTypeInfos)
        for (eTypeInfo* e : *_RegisteredTypeInfos)
            if (e->uid == uid)
                return e;
    errorf("TypeInfo::getTypeInfo(): TypeInfo for Index 0x%08X not found.", uid);
}

bool eTypeInfo::isSpecializationOf(const eTypeInfo* other) const
{
    // The walk starts at this record, so a type specialises itself; a null other gives false.
    for (const eTypeInfo* t = this; t; t = t->parent)
        if (t == other)
            return true;
    return false;
}

// ---- root classes

namespace {
eObject* noObject()
{
    return nullptr;
}
} // namespace

constinit eTypeInfo eInterface::_TypeInfo("eInterface", 0x80000001, nullptr, &noObject, nullptr, true);
constinit eTypeInfo eSerializable::_TypeInfo("eSerializable", 0x80000002, nullptr, &noObject, nullptr, true);
// The parent is null, so instanceOf(&eSerializable::_TypeInfo) is false for an eObject although
// the C++ class derives from it.
constinit eTypeInfo eObject::_TypeInfo("eObject", 0x1, nullptr, &eObject::newObject, &eObject::handler, false);
constinit eTypeInfo eRefCounter::_TypeInfo("eRefCounter", 0x200D, &eObject::_TypeInfo, &eRefCounter::newObject,
                                           &eRefCounter::handler, false);

// These ids read 0 until this file's initialisers have run; another file's static initialiser
// should take the uid from the record.
unsigned eInterface_InterfaceID = eTypeInfo::registerTypeInfo(&eInterface::_TypeInfo);
unsigned eSerializable_InterfaceID = eTypeInfo::registerTypeInfo(&eSerializable::_TypeInfo);
unsigned eObject_ClassID = eTypeInfo::registerTypeInfo(&eObject::_TypeInfo);
unsigned eRefCounter_ClassID = eTypeInfo::registerTypeInfo(&eRefCounter::_TypeInfo);

const eTypeInfo* eInterface::getType() const
{
    return &_TypeInfo;
}

const eTypeInfo* eSerializable::getType() const
{
    return &_TypeInfo;
}

int eObject::_InstanceCount = 0;
unsigned eObject_SendCount = 0;

eObject::eObject()
{
    ++_InstanceCount;
}

eObject::eObject(const eObject& other) : eSerializable(other)
{
    ++_InstanceCount;
}

eObject::~eObject()
{
    --_InstanceCount;
}

const eTypeInfo* eObject::getType() const
{
    return &_TypeInfo;
}

int eObject::vhandler(eMsg* msg)
{
    // handler is static, so this call is bound to eObject's own; a class with another handler must
    // override vhandler, as E_HANDLER does.
    return handler(this, msg);
}

void eObject::serialize(eArchive&) {}

eObject* eObject::clone(eCloner&)
{
    return nullptr;
}

int eObject::send(eObject* target, eMsg* msg)
{
    ++eObject_SendCount;
    // Any earlier sender is overwritten, so a message passed on names its last sender.
    msg->sender = this;
    return target->vhandler(msg);
}

bool eObject::instanceOf(const eTypeInfo* type) const
{
    return getType()->isSpecializationOf(type);
}

int eObject::handler(eObject*, eMsg*)
{
    return -1;
}

eObject* eObject::newObject()
{
    return new eObject;
}

eObject* eRefCounter::newObject()
{
    return new eRefCounter;
}

int eRefCounter::handler(eObject* self, eMsg* msg)
{
    return eObject::handler(self, msg);
}

eRefCounter::eRefCounter(eRefCounter& source, eCloner& cloner)
{
    cloner.addInstance(&source, this);
}

eRefCounter::~eRefCounter()
{
    // Each link(nullptr) unhooks the head and moves weakLinks on, which ends the loop. Derived
    // destructors have already run by now, and during them weak handles still returned the object.
    while (weakLinks)
        weakLinks->link(nullptr);
}

void eWeakLink::link(eRefCounter* target)
{
    if (target == object)
        return;
    if (object) {
        // An entry without prev is the list's head, so the object's own pointer must move on
        // instead.
        if (prev)
            prev->next = next;
        else
            object->weakLinks = next;
        if (next)
            next->prev = prev;
        // The entry goes in at the head of the new list, where prev must be null; with a null
        // target both stay null.
        prev = next = nullptr;
    }
    object = target;
    if (target) {
        next = target->weakLinks;
        if (next)
            next->prev = this;
        target->weakLinks = this;
    }
}
