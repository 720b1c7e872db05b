/*
 * Keeps a fixed table of program-wide gadgets, filled by registerGadget and walked in registration
 * order by begin, end and restart. Archives store a member's class in place of its contents, so a
 * gadget must be registered before an archive that refers to it is loaded.
 */
#include "script/StaticPool.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "script/Gadget.h"

// Its members have constant initial values, so the pool is ready before any constructor of a
// global object runs and can register a gadget.
StaticPool theStaticPool;

void StaticPool::registerGadget(Gadget* gadget)
{
    const char* name = *gadget->getName();
    const char* className = gadget->getType()->getName();
    // The object is checked first: a repeated object would also match by name and class, and the
    // message would then give the wrong cause.
    for (int i = 0; i < count; ++i)
        if (gadgets[i] == gadget)
            errorf("StaticPool: gadget %s [%s] already registered (object duplication).", name, className);
    for (int i = 0; i < count; ++i)
        if (gadgets[i]->getName() == gadget->getName())
            errorf("StaticPool: gadget %s [%s] already registered (name duplication).", name, className);
    for (int i = 0; i < count; ++i)
        if (gadgets[i]->getType() == gadget->getType())
            errorf("StaticPool: gadget %s [%s] already registered (type duplication).", name, className);
    if (count >= MAX_INSTANCES)
        errorf("StaticPool: too many gadgets in pool [increase MAX_INSTANCES(%i)]; gadget: %s [%s]", MAX_INSTANCES,
               name, className);
    gadgets[count++] = gadget;
}

void StaticPool::begin()
{
    for (int i = 0; i < count; ++i)
        gadgets[i]->begin(nullptr, nullptr);
}

void StaticPool::end()
{
    for (int i = 0; i < count; ++i)
        gadgets[i]->end(nullptr, nullptr);
}

void StaticPool::restart()
{
    for (int i = 0; i < count; ++i)
        gadgets[i]->restart();
}

void StaticPool::serializeGadget(eArchive& archive, Gadget*& gadget)
{
    const eTypeInfo* type = gadget ? gadget->getType() : nullptr;
    archive << type;
    if (!archive.isLoading())
        return;
    // The class itself: one of its subclasses is another static gadget.
    for (int i = 0; i < count; ++i) {
        if (gadgets[i]->getType() == type) {
            gadget = gadgets[i];
            return;
        }
    }
    errorf("StaticPool: %s: static gadget \"%s\" not found.", archive.name(), type ? type->getName() : "");
}
