#include "effects/shadows.h"

#include "core/CallLog.h"

eShadowManager* eShadowManager::_Current = nullptr;

void eShadowManager::postBegin()
{
    recordCall("eShadowManager::postBegin");
}
