/*
 * Describes the copies under an actor's motion-blur gadget in one line: how many are shown, then
 * the alpha and heading of the newest and the oldest.
 */
#include "gadgetdemoOMB.h"

#include "labText.h"

#include "effects/OMB.h"
#include "scene/Transform.h"
#include "script/Actor.h"

namespace {

std::string copyText(eNode* copy)
{
    std::string text = " alpha " + decimal(copy->alpha);
    // A copy that is not a transform has no local rotation to read, so its text ends after the
    // alpha.
    if (copy->instanceOf(&eTransform::_TypeInfo)) {
        char yaw[32];
        std::snprintf(yaw, sizeof yaw, " yaw %.1f", yawDegrees(static_cast<eTransform*>(copy)->local.rotation));
        text += yaw;
    }
    return text;
}

} // namespace

std::string trailLine(Actor* actor, const std::string& who)
{
    auto* omb = static_cast<eOMB*>(actor->findGadget(&eOMB::_TypeInfo));
    if (!omb)
        return "";
    eGroup* root = omb->root;
    if (!root)
        return "trail " + who + " off";
    // Child 0 is left out of the count. newest ends as the highest shown index, and 0 means none
    // was shown; with child 1 alone shown, newest and oldest both describe it.
    int shownCount = 0, newest = 0;
    for (int i = 1; i < root->getNumChildren(); ++i)
        if (root->getIthChild(i)->flags & NODE_VISIBLE) {
            ++shownCount;
            newest = i;
        }
    std::string text =
        "trail " + who + " filled " + std::to_string(omb->filled) + " shown " + std::to_string(shownCount);
    if (newest > 0) {
        text += " newest" + copyText(root->getIthChild(newest));
        text += " oldest" + copyText(root->getIthChild(1));
    }
    return text;
}
