// Being built: the observer.
#include "render/Observer.h"

#include "core/Logf.h"

E_REGISTER_CLASS(eObserver, 0x5000, eTransform, &eGroup::handler)
E_REGISTER_ABSTRACT(eCameraCtrl, 0x202122, eRefCounter, &eObject::handler)

float _Projection[4][4];

eObserver::eObserver() {}
eObserver::eObserver(const eString&, const ePoint3&, float, float) {}
eObserver::eObserver(eObserver& source, eCloner& cloner) : eTransform(source, cloner) {}
eObserver::~eObserver() = default;
