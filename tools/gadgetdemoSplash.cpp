/*
 * Describes an actor's water splash gadget in one line, reading the ring counts and the model from
 * arrays that eWaterCircles shares between its groups.
 */
#include "gadgetdemoSplash.h"

#include "effects/WaterCircles.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

std::string splashLine(Actor* actor, const std::string& who)
{
    auto* splash = actor ? dynamic_cast<eWaterCircles*>(actor->findGadget(&eWaterCircles::_TypeInfo)) : nullptr;
    if (!splash)
        return "";
    const int g = splash->groupIndex;
    std::string text = "splash " + who + " group " + (g < 0 ? std::string("-") : std::to_string(g));
    // The group indexes the static arrays below, so it must lie in 0 to kGroups - 1; a number past
    // the end is still printed, but nothing after it.
    if (g < 0 || g >= eWaterCircles::kGroups)
        return text;
    const ePivot* model = eWaterCircles::splashPivot[g];
    return text + (splash->isOn ? " on" : " off") + " main " +
           std::to_string(eWaterCircles::circles[g].livingCount()) + " small " +
           std::to_string(eWaterCircles::smallCircles[g].livingCount()) + " big " +
           std::to_string(eWaterCircles::bigCircles[g].livingCount()) + " model " +
           (model && (model->flags & NODE_ENABLED) ? "shown" : "hidden");
}
