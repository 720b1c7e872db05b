/*
 * Returns an object's copy, cloning only when this pass has none yet.
 */
#include "core/Cloner.h"

#include "core/Logf.h"

eObject* eCloner::cloneObject(eObject* source)
{
    if (!source)
        return nullptr;
    if (eObject* copy = pairs.findPtr(source))
        return copy;
    // The pair is added during clone(), through addInstance, not here.
    eObject* copy = source->clone(*this);
    if (!copy)
        errorf("no clone in %s.", source->getType()->getName());
    return copy;
}
