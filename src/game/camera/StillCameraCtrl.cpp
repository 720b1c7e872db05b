/*
 * Moves the observer it is evaluated on to a level camera's world position and gives it that
 * camera's view direction, reading both afresh on each eval through a weak reference.
 */
#include "game/camera/StillCameraCtrl.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"

E_REGISTER_CLASS(eStillCameraCtrl, 0xca4e7a60, eCameraCtrl, &eObject::handler)

eStillCameraCtrl::eStillCameraCtrl(eStillCameraCtrl& source, eCloner& cloner)
    : eCameraCtrl(source, cloner), camera(cloner.clone(source.camera.get()))
{
}

void eStillCameraCtrl::serialize(eArchive& ar)
{
    eSerializable* s = camera.get();
    // The reference travels through a local base pointer, so a loaded object reaches the camera
    // member only after the class check; a null one skips that check and clears the member.
    ar.serializeEarlierObject(s);
    if (!ar.isLoading())
        return;
    eObject* o = static_cast<eObject*>(s);
    if (o && !o->instanceOf(&eObserver::_TypeInfo))
        errorf("%s: eStillCameraCtrl: the camera is a %s, not an eObserver.", ar.name(), o->getType()->getName());
    camera = static_cast<eObserver*>(o);
}

eObject* eStillCameraCtrl::clone(eCloner& cloner)
{
    return new eStillCameraCtrl(*this, cloner);
}

void eStillCameraCtrl::eval(eObserver* observer, float, float)
{
    eObserver* c = camera.get();
    if (!c || !observer)
        return;
    // The game camera hangs in the scene root: its local placement is its
    // world placement.
    observer->local.position = c->getWorldSRP().position;
    observer->setDir(c->direction);
}
