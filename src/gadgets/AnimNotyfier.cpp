/*
 * Watches animations from inside a script state. The first gadget works in update: it folds the
 * playing time into the track, compares it with the position kept from the update before and sends
 * its owner an event for a mark reached in between; enter resets that position. The second looks
 * up a shared scene once in begin, holds it weakly and reads its animation when a status is asked
 * for.
 */
#include "gadgets/AnimNotyfier.h"

#include "core/Logf.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "scene/XRef.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eAnimNotyfier, 0x3b272876, Gadget, &eAnimNotyfier::handler)
E_REGISTER_CLASS(eAskXRefAboutFrame, 0x87ef0123, Gadget, &eAskXRefAboutFrame::handler)

static GadgetMembers notifierMembers(&eAnimNotyfier::_TypeInfo,
                                     {
                                         gadgetMember<&eAnimNotyfier::frameA>(eAnimNotyfier::FRAME_A_KEY),
                                         gadgetMember<&eAnimNotyfier::frameB>(eAnimNotyfier::FRAME_B_KEY),
                                     });

eAnimNotyfier::eAnimNotyfier() = default;
eAnimNotyfier::~eAnimNotyfier() = default;

void eAnimNotyfier::enter(State*)
{
    lastFrame = 0.0f;
    entered = true;
}

void eAnimNotyfier::update(eAnimate* anim)
{
    eAnimState* state = anim ? anim->headState() : nullptr;
    eTrack* track = state ? anim->getTrack(state->aID) : nullptr;
    if (!track || !owner)
        return;
    const float length = track->interval.end - track->interval.start;
    // Written as a negation so that a NaN length is turned away too.
    if (!(length > 0.0f))
        return;
    const float cur = std::fmod(state->time, length);
    const struct {
        int frame;
        const char* event;
    } marks[] = {{frameA, "notifyFrameA"}, {frameB, "notifyFrameB"}};
    // Frame A is tested first, so if one update passes both marks its event goes out first, even
    // where its frame is the later one.
    for (const auto& m : marks) {
        // A frame the last update reached exactly was told then: moving on
        // from it tells it no more; standing on it tells it again.
        const float f = float(m.frame);
        // With a mark at 20, going from 15 to 22 tells it and going on from 22 to 25 does not. A
        // mark of -1 lies below a lastFrame of 0 or more and so fails here.
        const bool from = f > lastFrame || (f == lastFrame && (entered || cur == lastFrame));
        if (from && f <= cur) {
            eMsg event(m.event);
            send(owner, &event);
        }
    }
    lastFrame = cur;
    entered = false;
}

int eAnimNotyfier::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("notifyFrameA", nullptr);
            e->enumEvent("notifyFrameB", nullptr);
            e->enumAutoIProp3("frameA", FRAME_A_KEY, -1);
            e->enumAutoIProp3("frameB", FRAME_B_KEY, -1);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}

eAskXRefAboutFrame::eAskXRefAboutFrame() = default;
eAskXRefAboutFrame::~eAskXRefAboutFrame() = default;

void eAskXRefAboutFrame::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eXRefManager* manager = eXRefManager::getXRefManager();
    Namespace* ns = actor ? actor->getNamespace() : nullptr;
    // The lines below use ns, mesh and target unchecked, so they depend on error not returning.
    if (!ns || !ns->getBoolProp("misc.xref", false))
        error("must be misc.xref.");
    const char* mesh = ns->getStringProp("misc.mesh", nullptr);
    if (!mesh)
        error("no misc.mesh.");
    eXRefTarget* target = manager ? manager->findTarget(eFS::getBuildPath() + mesh + ".ar") : nullptr;
    if (!target || !target->root)
        error("xrefTarget not found.");
    target->root->dump(logStream(), 0);
    xrefScene = static_cast<eScene*>(target->root);
}

int eAskXRefAboutFrame::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "inRange") {
        eAnimate* anim = xrefAnimate();
        eAnimState* state = anim ? anim->headState() : nullptr;
        // A missing animation is an ordinary answer of 0 here, while a missing scene in begin is
        // an error.
        if (!state)
            return 0;
        std::printf("%f   %f\n", double(state->pitt), double(state->citt));
        return 1;
    }
    return Gadget::getStatus(statusName, argument);
}

int eAskXRefAboutFrame::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumStatus("inRange", nullptr);
    return Gadget::_TypeInfo.handler(self, msg);
}
