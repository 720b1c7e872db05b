#include "game/camera/GameCamera.h"

#include "core/Application.h"
#include "scene/Group.h"

E_REGISTER_CLASS(eGameCamera, 0xca4e7a2, eCamera, &eGroup::handler)

const ePoint3 eGameCamera::kFollowOffset(0.0f, 300.0f, 150.0f);

eGameCamera::eGameCamera() : eCamera(eString("Observer")) {}

eGameCamera::eGameCamera(const eString& cameraName) : eCamera(cameraName) {}

void eGameCamera::attachCtrl(eCameraCtrl*) {}

int eGameCamera::evalFrame(float, float)
{
    eApplication* app = eApplication::_Current;
    eNode* node = app ? app->getHero() : nullptr;
    if (!node || !node->getType()->isSpecializationOf(&eTransform::_TypeInfo))
        return 0;
    const eSRP& hero = static_cast<eTransform*>(node)->getWorldSRP();
    // The camera hangs in the scene root, so its local placement is its
    // world placement.
    const ePoint3 eye = hero.position + hero.rotation * kFollowOffset;
    const ePoint3 lookAt = hero.position + ePoint3(0.0f, 0.0f, kLookAtHeight);
    local.position = eye;
    setDir((lookAt - eye).normalize());
    return 0;
}

void eGameCamera::preRestart()
{
    ++preRestartCalls;
}

void eGameCamera::postQuickSaveLoad()
{
    ++postQuickSaveLoadCalls;
}
