/*
 * Loads an animated mask from an object archive, hangs it in the scene's eOrtho2D overlay and runs
 * its first track forward to show it and backward to hide it. begin has to fill frame first: show,
 * hide and update return quietly while it is null. show and hide set the rate and start the
 * animation, and update pauses it at the end it runs towards. A finished hide leaves the node
 * enabled; disable is what clears the flags.
 */
#include "game/camera/Binoculars.h"

#include "core/messages.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "ui/UI.h"

E_REGISTER_CLASS(eBinoculars, 0xca3e7a44, Gadget, &eBinoculars::handler)

static GadgetMembers binocularsMembers(&eBinoculars::_TypeInfo,
                                       {gadgetMember<&eBinoculars::archiveName>(eBinoculars::NAME)});

namespace {

constexpr unsigned kHiddenFlags = NODE_RESTART_ENABLED | NODE_ENABLED | NODE_VISIBLE | NODE_UPDATABLE;

class ConvertDrawPass1ToDrawPass2 : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        // The pass 1 bit is swapped for pass 2; other pass bits in the mask stay, and nodes
        // without pass 1 are left alone.
        if (node->flags & NODE_PASS1)
            node->setDrawPassMask(((node->flags & NODE_PASS_MASK) & ~NODE_PASS1) | NODE_PASS2);
        return 0;
    }
};

// The mask is seen from both sides: the overlay's y runs downwards, which
// turns its faces round.
class MakeMaterialsTwoSided : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        // The flag goes on the material itself, so other geometry sharing it turns two-sided as
        // well.
        if (node->instanceOf(&eGeometry::_TypeInfo))
            if (eMaterial* m = static_cast<eGeometry*>(node)->material)
                m->flags |= eMaterial::TWO_SIDED;
        return 0;
    }
};

} // namespace

void convertDrawPass1ToDrawPass2(eNode* root)
{
    ConvertDrawPass1ToDrawPass2 action;
    if (root)
        root->traverse(action);
}

eBinoculars::eBinoculars()
{
    name = "binoculars";
}

eBinoculars::~eBinoculars()
{
    if (frame && frame->getParent())
        frame->detach();
}

void eBinoculars::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    const eString file = archiveName + ".ar";
    eRef<eRefCounter> loaded = theFactory.clone(file, &loadObjectProxy);
    if (!loaded)
        error("no target.");
    if (!loaded->instanceOf(&ePivot::_TypeInfo))
        error("%s is not an ePivot.", *file);
    // A second begin without an end takes the earlier mask out of the overlay before its reference
    // is replaced.
    if (frame && frame->getParent())
        frame->detach();
    frame = static_cast<ePivot*>(static_cast<eRefCounter*>(loaded));
    turnCollisionOff(frame, false, false);

    eScene* scene = eScene::current();
    auto* overlay = scene ? static_cast<eGroup*>(scene->findNode(&eOrtho2D::_TypeInfo)) : nullptr;
    if (!overlay)
        error("eOrtho2D required.");
    // show plays track 0, so an archive without a track is reported here.
    if (frame->trackCount() < 1)
        error("One anim track required.");
    overlay->attachChild(frame, -1);
    frame->setName(getName());
    MakeMaterialsTwoSided twoSided;
    frame->traverse(twoSided);
}

void eBinoculars::end(Actor* actor, State* state)
{
    if (frame && frame->getParent())
        frame->detach();
    frame = nullptr;
    Gadget::end(actor, state);
}

void eBinoculars::show()
{
    if (!frame)
        return;
    // hide leaves NODE_ENABLED set, so the next show resumes from the time reached; once disable
    // has cleared it, the track is played afresh. The test has to come before the flags are set
    // below.
    if (frame->flags & NODE_ENABLED)
        frame->resume();
    else
        frame->play(0, 0.0f, 0.0f);
    frame->flags |= NODE_ENABLED | NODE_UPDATABLE | NODE_VISIBLE;
    frame->setRate(1.0f, 0.0f);
}

void eBinoculars::hide()
{
    if (!frame)
        return;
    frame->setRate(-1.0f, 0.0f);
    frame->resume();
}

void eBinoculars::disable()
{
    if (frame)
        frame->flags &= ~kHiddenFlags;
}

void eBinoculars::restart()
{
    disable();
}

void eBinoculars::update(eAnimate*)
{
    if (!frame || frame->paused)
        return;
    eAnimState* s = frame->headState();
    const eTrack* track = s ? frame->getTrack(s->aID) : nullptr;
    if (!track)
        return;
    // Only the end the animation runs towards stops it: a hide just after
    // the forward run stopped still finds the time at the track's length.
    const float length = track->interval.end - track->interval.start;
    const bool backward = frame->newRate < 0.0f;
    // On a track of length 2 the forward run pauses at time 2; a hide started there runs until the
    // time drops below 0.
    if (backward ? s->time < 0.0f : s->time >= length)
        frame->pause();
}

int eBinoculars::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoSProp3("name", NAME, "binoculars");
    return eObject::handler(self, msg);
}
