/*
 * Traces an actor's animation states for a developer after scene updates. begin registers the
 * gadget with the current scene and makes one record per track; the scene then calls postUpdate,
 * which logs either each state in the animate's list with its changes since the previous frame, or
 * just a switch of the newest track. The records carry the values from one frame to the next. The
 * registration is taken back through unregister.
 */
#include "script/AnimDumper.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "script/Actor.h"

#include <iostream>
#include <ostream>

E_REGISTER_CLASS(AnimDumper, 0x20007, Gadget, &AnimDumper::handler)

static GadgetMembers animDumperMembers(&AnimDumper::_TypeInfo,
                                       {gadgetMember<&AnimDumper::tracedName>(AnimDumper::NAME),
                                        gadgetMember<&AnimDumper::perFrameLog>(AnimDumper::PER_FRAME_LOG)});

namespace {

const char* actorNameOf(const Actor* actor)
{
    return actor ? *actor->getName() : "";
}

} // namespace

// The scene was handed a pointer to this gadget, so the registration must go even if end was not
// called.
AnimDumper::~AnimDumper()
{
    unregister();
}

// Goes to the scene remembered at begin, since another may be current by now. Clearing it makes a
// repeated call do nothing.
void AnimDumper::unregister()
{
    if (eScene* s = scene)
        s->removePostUpdateCallback(this);
    scene = nullptr;
}

void AnimDumper::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    logStream() << "   registering AnimDumper/PostUpdateCallback for actor " << actorNameOf(actor) << "\n";
    // A second begin must not leave a second registration behind.
    unregister();
    if (eScene* s = eScene::current()) {
        s->addPostUpdateCallback(this);
        scene = s;
    }
    // Indexed by track number; without an actor there are no records.
    records.assign(size_t(actor ? actor->getAnimate()->trackCount() : 0), TrackRecord());
    frameCounter = 0;
}

void AnimDumper::end(Actor* actor, State* state)
{
    logStream() << " unregistering AnimDumper/PostUpdateCallback for actor " << actorNameOf(actor) << "\n";
    unregister();
    records.clear();
    records.shrink_to_fit();
    Gadget::end(actor, state);
}

// Lets the short log print the newest track again, even if it was the last one printed.
void AnimDumper::restart()
{
    lastTrack = -1;
}

void AnimDumper::postUpdate()
{
    if (!owner)
        return;
    // An empty name lets the owner through whatever it is called; otherwise the names must match.
    if (!tracedName.isEmpty() && !(tracedName == owner->getName()))
        return;
    eAnimate* anim = owner->getAnimate();

    // The short log compares track numbers, so a track started again while still the newest prints
    // nothing.
    if (!perFrameLog) {
        const eAnimState* newest = anim->headState();
        if (!newest || newest->aID == lastTrack)
            return;
        lastTrack = newest->aID;
        const eTrack* track = anim->getTrack(lastTrack);
        std::cout << "[AD]: " << owner->getName() << ": " << lastTrack << (track ? *track->name : "") << "\n";
        return;
    }

    ++frameCounter;
    bool first = true;
    for (auto* item = anim->states.head; item; item = item->next) {
        const eAnimState* s = item->value;
        if (first)
            dprintf("%10s -- ", *owner->getName());
        else
            dprintf("%10s  - ", "");
        first = false;
        // A track the records were not sized for (tracks added after begin,
        // a state of a damaged archive) is shown against zeros and kept
        // nowhere.
        TrackRecord scratch;
        const bool known = s->aID >= 0 && size_t(s->aID) < records.size();
        TrackRecord& r = known ? records[size_t(s->aID)] : scratch;
        // Differences count only against the frame just before. A track last seen in frame 7 and
        // back in frame 10 fails the test against 9, so its record is zeroed and the differences
        // show the full values.
        if (r.frame != frameCounter - 1)
            r = TrackRecord();
        r.frame = frameCounter;
        const eTrack* track = anim->getTrack(s->aID);
        dprintf("%2i[%15s]: t: %6.2f [%6.2f] --  i: %6.2f [%6.2f], %6.2f [%6.2f] --  o: %6.2f [%6.2f], %6.2f [%6.2f] ",
                s->aID, track ? *track->name : "", double(s->time), double(s->time - r.time), double(s->pitt),
                double(s->pitt - r.pitt), double(s->citt), double(s->citt - r.citt), double(s->pott),
                double(s->pott - r.pott), double(s->cott), double(s->cott - r.cott));
        // Stored after printing, as the line above needs the old values.
        r.pitt = s->pitt;
        r.citt = s->citt;
        r.pott = s->pott;
        r.cott = s->cott;
        r.time = s->time;
        r.w = s->w;
    }
}

int AnimDumper::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("name", NAME, "");
            e->enumAutoBProp3("perFrameLog", PER_FRAME_LOG, true);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
