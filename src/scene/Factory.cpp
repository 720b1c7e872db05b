#include "scene/Factory.h"

#include "core/Cloner.h"

#include <cstdio>

eFactory theFactory;

eFactory::CacheEntry* eFactory::find(eString name, Loader loader)
{
    for (int i = 0; i < entries.count; ++i)
        if (entries[i].loader == loader && entries[i].name == name)
            return &entries[i];
    return nullptr;
}

eRef<eRefCounter> eFactory::get(eString name, Loader loader)
{
    if (CacheEntry* e = find(name, loader))
        return e->object;
    eRef<eRefCounter> loaded = loader(*name);
    add(name, loaded, loader);
    return loaded;
}

eRef<eRefCounter> eFactory::clone(eString name, Loader loader)
{
    if (CacheEntry* e = find(name, loader)) {
        if (e->object->getRefCount() == 1)
            return e->object;
        // Counted before copying: a copy's constructors may add entries,
        // after which e no longer points into the table.
        ++e->copies;
        eRef<eRefCounter> original(e->object);
        eCloner cloner(eCloner::ShareData);
        return eRef<eRefCounter>(static_cast<eRefCounter*>(cloner.cloneObject(original)));
    }
    eRef<eRefCounter> loaded = loader(*name);
    add(name, loaded, loader);
    return loaded;
}

void eFactory::add(eString name, eRefCounter* object, Loader loader)
{
    if (!object) {
        std::printf("WARNING: Cache::add(): null node.\n");
        return;
    }
    // Filled in place: a temporary entry would only copy the name twice.
    CacheEntry& e = entries[entries.add(CacheEntry())];
    e.name = name;
    e.loader = loader;
    e.object = object;
}

void eFactory::purge()
{
    // Emptied before the objects go: an object's destructor may ask the cache.
    eArray<CacheEntry> gone;
    for (int i = 0; i < entries.count; ++i)
        gone.add(entries[i]);
    entries.create(0, 0);
}
