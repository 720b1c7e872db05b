#include "game/camera/camera.h"

#include "scene/Group.h"

E_REGISTER_CLASS(eCamera, 0xca4e7a1, eObserver, &eGroup::handler)

eCamera::eCamera(const eString& cameraName)
{
    name = cameraName;
}
