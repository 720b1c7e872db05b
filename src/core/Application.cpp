#include "core/Application.h"

#include "render/Observer.h"

eApplication* eApplication::_Current = nullptr;
int eApplication::_InstanceCount = 0;

eApplication::eApplication()
{
    _Current = this;
    ++_InstanceCount;
}

eApplication::~eApplication()
{
    _Current = nullptr;
    --_InstanceCount;
    observer = nullptr;
}

eObserver* eApplication::getObserver()
{
    return observer;
}

void eApplication::setObserver(eObserver* o)
{
    observer = o;
}
