/*
 * Writes one line each for two gadgets of an actor: the footprints it has laid and the stretch of
 * its spider rig. Both look the gadget up by type and return an empty string without it.
 */
#include "gadgetdemoRigs.h"

#include "labText.h"

#include "gadgets/FootPrints.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "gadgets/Spider.h"
#include "scene/Transform.h"
#include "script/Actor.h"

std::string printsLine(Actor* actor, const std::string& who)
{
    auto* feet = static_cast<eFootPrints*>(actor->findGadget(&eFootPrints::_TypeInfo));
    if (!feet)
        return "";
    int laid = 0;
    // A print counts as laid while it hangs under a parent; the others wait in the pool.
    for (const eRef<eTransform>& print : feet->prints)
        if (print->getParent())
            ++laid;
    std::string text = "prints " + who + " laid " + std::to_string(laid) + " next " + std::to_string(feet->nextPrint);
    const int count = int(feet->prints.size());
    // With 8 prints and nextPrint 0 the newest is (0 + 8 - 1) % 8 = 7; adding count keeps the
    // dividend from going below 0.
    if (laid && count) {
        // The newest: the one before the next, round the pool.
        // Laid prints are not updated, so their place is composed here from
        // the transform they hang under.
        const eTransform* newest = feet->prints[size_t((feet->nextPrint + count - 1) % count)];
        // This local placement stands as it is when the parent is no transform.
        eSRP at = newest->local;
        if (eNode* under = newest->getParent(); under && under->instanceOf(&eTransform::_TypeInfo))
            at = newest->local + static_cast<eTransform*>(under)->getWorldSRP();
        text += " newest " + point(at.position);
    }
    return text;
}

std::string spiderLine(Actor* actor, const std::string& who)
{
    auto* spider = static_cast<eSpider*>(actor->findGadget(&eSpider::_TypeInfo));
    if (!spider)
        return "";
    std::string text = "spider " + who + " r " + decimal(spider->stretch) + " rate " + decimal(actor->computeRate());
    const eExtraPosMultiCtrl* ctrl = spider->boneCtrl;
    text += " scale " + (ctrl ? point(ctrl->posScale) : std::string("none"));
    eNode* bone = spider->bone;
    // The body part is left out when there is no bone or it is not a transform, while a missing
    // controller still prints "none".
    if (bone && bone->instanceOf(&eTransform::_TypeInfo))
        text += " body " + point(static_cast<eTransform*>(bone)->getWorldSRP().position);
    return text + " amplitude " + decimal(spider->amplitude);
}
