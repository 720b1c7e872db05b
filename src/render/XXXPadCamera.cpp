#include "render/XXXPadCamera.h"

E_REGISTER_CLASS(eXXXPadCamera, 0x202126, eCameraCtrl, &eObject::handler)

eXXXPadCamera::PadState eXXXPadCamera::readPad()
{
    return PadState();
}

float eXXXPadCamera::deadZone(float s)
{
    return s;
}

void eXXXPadCamera::eval(eObserver* observer, float, float)
{
    step(observer, readPad());
}

void eXXXPadCamera::step(eObserver*, const PadState&) {}
