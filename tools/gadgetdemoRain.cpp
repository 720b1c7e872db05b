#include "gadgetdemoRain.h"

#include "labText.h"

#include "effects/rain.h"
#include "scene/Scene.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"

#include <strings.h>

std::string rainLine(eScene* scene, const char* node)
{
    // Its flakes' create names every weather node "Snow": the rain is found
    // by its class, and the line says the name the scenario gives it.
    eNode* found = scene ? scene->findNode(&eRain::_TypeInfo) : nullptr;
    if (!found || !found->instanceOf(&eRain::_TypeInfo))
        return std::string("rain ") + node + " none";
    auto* rain = static_cast<eRain*>(found);
    std::string sound = "-";
    if (eSndEmiter* emitter = rain->ambientEmitter)
        for (const eRef<eSound>& s : emitter->getSounds())
            if (s->getSample() && strcasecmp(*s->getSample()->getName(), "ambients\\\\rain.wav") == 0)
                sound = decimal(s->getGlobalVolume());
    return std::string("rain ") + node + ((rain->flags & NODE_ENABLED) ? " on" : " off") + " vis " +
           decimal(rain->visibility) + " target " + decimal(rain->targetVisibility) + " impacts " +
           std::to_string(rain->activeDrops.count) + " splashes " + std::to_string(rain->activeSplashes.count) +
           " sound " + sound;
}
