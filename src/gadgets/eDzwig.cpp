/*
 * Lets the player move an arm with the left stick, with two motor sounds and a coin count shown by
 * the interface node. begin must come first: it puts offset controllers on the two transforms and
 * prepares the sample and callbacks that start plays. From then on update runs fixed steps that
 * turn the stick into velocity, position, controller offsets and sound targets, and the sound
 * callbacks ease towards those targets. countMoney switches update over to counting the coins
 * down, and no steps run during that time.
 */
#include "gadgets/eDzwig.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/padgadget.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <cmath>

E_REGISTER_CLASS(eDzwig, 0x3bb66553, Gadget, &eDzwig::handler)
E_REGISTER_CLASS(eDzwigSoundCallback, 0x9983556, eSoundCallback, &eObject::handler)

static GadgetMembers dzwigMembers(&eDzwig::_TypeInfo,
                                  {
                                      gadgetMember<&eDzwig::dirXTransform>(eDzwig::DIR_X_TRANSFORM_KEY),
                                      gadgetMember<&eDzwig::dirYTransform>(eDzwig::DIR_Y_TRANSFORM_KEY),
                                      gadgetMember<&eDzwig::xRange>(eDzwig::X_RANGE_KEY),
                                      gadgetMember<&eDzwig::yRange>(eDzwig::Y_RANGE_KEY),
                                      gadgetMember<&eDzwig::xSpeed>(eDzwig::X_SPEED_KEY),
                                      gadgetMember<&eDzwig::ySpeed>(eDzwig::Y_SPEED_KEY),
                                  });

namespace {

// Within lo..hi; a range or value that is not a number gives the bound, never
// a NaN position.
float within(float v, float lo, float hi)
{
    // fmax and fmin return the operand that is a number, so a NaN v comes out as lo. std::clamp
    // would let it through.
    return std::fmin(std::fmax(v, lo), hi);
}

void setTargets(eDzwigSoundCallback* callback, float v, float pitchScale)
{
    if (!callback)
        return;
    callback->targetVolume = v;
    // Pitch runs from 0.5 at rest to 1 at full speed, before pitchScale is applied.
    callback->targetPitch = 0.5f + 0.5f * v;
    callback->pitchScale = pitchScale;
}

} // namespace

// Each call closes a tenth of the gap: from 0 towards 1 the volume goes 0.1, 0.19, 0.271. The
// sound is touched only while value and target differ, so a new pitchScale is heard only once the
// pitch moves.
bool eDzwigSoundCallback::update(eSound* sound, eAnimate*, float, float)
{
    if (targetVolume != volume) {
        volume = 0.9f * volume + 0.1f * targetVolume;
        sound->setGlobalVolume(0.35f * volume);
    }
    if (targetPitch != pitch) {
        pitch = 0.9f * pitch + 0.1f * targetPitch;
        sound->setGlobalPitch(pitch * pitchScale);
    }
    return true;
}

eDzwig::eDzwig() = default;

eDzwig::~eDzwig()
{
    stopSounds();
}

// Returns the offset controller of the named transform and stores the node found. A transform that
// already has one, as on a second begin, keeps it and is not wrapped twice.
eExtraPosMultiCtrl* eDzwig::takeTransform(const eString& transformName, eRef<eNode>& node)
{
    eNode* found = owner ? findNode(owner, transformName) : nullptr;
    if (!found)
        errorf("no transform named : '%s' in actor : '%s'", *transformName, owner ? *owner->getName() : "<none>");
    node = found;
    auto* t = dynamic_cast<eTransform*>(found);
    // A node that is not a transform gives null here and ends in the error below, so t can be used
    // without a test after it.
    eCtrl<eSRP>* current = t ? static_cast<eCtrl<eSRP>*>(t->ctrl) : nullptr;
    eExtraPosMultiCtrl* extra = dynamic_cast<eExtraPosMultiCtrl*>(current);
    if (!extra) {
        // Only keyframed tracks can be wrapped: any other controller (or
        // none) would leave the arm where the level put it.
        if (!dynamic_cast<eSRPMultiCtrl*>(current))
            error("transform '%s' is not driven by a multi-track placement controller", *transformName);
        extra = new eExtraPosMultiCtrl(current);
        extra->setPosScale(ePoint3(1, 1, 1));
        t->ctrl = extra;
    }
    extra->reference = found->getParentTransform();
    return extra;
}

void eDzwig::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    ui = scene ? findNode(scene, eString("UserInterfaceGadget")) : nullptr;
    xCtrl = takeTransform(dirXTransform, dirX);
    yCtrl = takeTransform(dirYTransform, dirY);
    for (eExtraPosMultiCtrl* c : {static_cast<eExtraPosMultiCtrl*>(xCtrl), static_cast<eExtraPosMultiCtrl*>(yCtrl)}) {
        c->scaleMode = false;
        c->offset = ePoint3(0, 0, 0);
    }
    pad = static_cast<ePadGadget*>(findGadget(state, &ePadGadget::_TypeInfo));
    if (!pad)
        error("'%s' needs ePadGadget!", "eDzwig");
    // Without a scene or an emitter this stays null, and start then runs the game without sound.
    soundEmitter = scene ? dynamic_cast<eSndEmiter*>(getSceneGlobalAmbSoundEmiter(scene)) : nullptr;
    armSample = createSmpl(kArmSample, false, false);
    xSoundCallback = new eDzwigSoundCallback;
    ySoundCallback = new eDzwigSoundCallback;
}

void eDzwig::end(Actor* actor, State* state)
{
    // Nothing of the game may go on sounding once it is over.
    stopSounds();
    Gadget::end(actor, state);
    // Released after stopSounds has ended the sounds that were started with them.
    xSoundCallback = nullptr;
    ySoundCallback = nullptr;
    armSample = nullptr;
}

// Clears each slot after stopping it, so a repeated call finds nothing to do.
void eDzwig::stopSounds()
{
    for (eRef<eSound>* s : {&xSound, &ySound}) {
        if (*s) {
            (*s)->stop();
            (*s)->remove();
        }
        *s = nullptr;
    }
}

void eDzwig::start()
{
    // Ends sounds from an earlier start first; overwriting the references below would leave no way
    // to stop them.
    stopSounds();
    eSndEmiter* emitter = soundEmitter;
    if (emitter && xSoundCallback && ySoundCallback) {
        xSound = emitter->play(armSample, xSoundCallback);
        ySound = emitter->play(armSample, ySoundCallback);
    }
    started = true;
    counting = false;
}

void eDzwig::countMoney()
{
    counting = true;
    // update adds to countAcc even while nothing is being counted. Without this reset the first
    // tick would take in all the time gathered since the last one.
    countAcc = 0.0f;
}

void eDzwig::addCoins()
{
    // Each message adds exactly one coin; the eFloat it is listed with is not read. Without a
    // display the coin still counts, but neither message below is sent.
    coins += 1.0f;
    eNode* display = ui;
    if (!display)
        return;
    eFloatMsg show("setSkarbs", coins);
    send(display, &show);
    // Holds for every further coin too, so "perfect" can be sent more than once.
    if (coins >= kPerfectCoins && owner) {
        eMsg perfect("perfect");
        send(owner, &perfect);
    }
}

// The axes cross over: posX moves the dirY transform along y, and posY moves the dirX transform
// along x.
void eDzwig::setOffsets()
{
    if (eExtraPosMultiCtrl* c = yCtrl)
        c->offset = ePoint3(0, posX, 0);
    if (eExtraPosMultiCtrl* c = xCtrl)
        c->offset = ePoint3(posY, 0, 0);
}

void eDzwig::step(float sx, float sy)
{
    const float gain = 1.0f - kInertia;
    // The two weights add up to 1, so a stick held at sx brings velX gradually to xSpeed * sx and
    // no further.
    velX = kInertia * velX + gain * xSpeed * sx;
    velY = kInertia * velY + gain * ySpeed * sy;
    posX -= velX;
    posY += velY;
    // A range of 10 allows -5 to 5, and the default of 0 holds the arm at its keyed place. Only
    // the position is limited: at the edge the velocity stays, and with it the motor sound.
    posX = within(posX, -0.5f * xRange, 0.5f * xRange);
    posY = within(posY, -0.5f * yRange, 0.5f * yRange);
    setOffsets();
    // The factor 1.4 brings the x motor to full volume at about 71% of xSpeed. With xSpeed 0 and
    // no velocity, 0/0 is a NaN, which within turns into 0.
    setTargets(xSoundCallback, within(1.4f * std::fabs(velX / xSpeed), 0.0f, 1.0f), 0.8f);
    setTargets(ySoundCallback, within(std::fabs(velY / ySpeed), 0.0f, 1.0f), 0.7f);
}

void eDzwig::update(eAnimate* animation)
{
    const float dt = animation ? animation->lastStep : 0.0f;
    countAcc += 1.5f * dt;
    if (counting) {
        eNode* display = ui;
        if (!display || !(countAcc > 1.0f))
            return;
        const float n = std::trunc(countAcc);
        countAcc = std::fmod(countAcc, 1.0f);
        // Example: countAcc 2.4 gives n 2, leaves 0.4 and adds 20 ticks. At one tick per frame
        // every fifth takes a coin; a step from 40 to 60 passes 50 by and takes none.
        countTicks += 10 * int(n);
        // Only a tick count landing on a multiple of 50 takes a treasure.
        if (countTicks % 50 != 0)
            return;
        coins -= 1.0f;
        eFloatMsg show("setSkarbs", coins);
        send(display, &show);
        if (!(coins > 0.0f)) {
            eMsg hide("hideUI");
            send(display, &hide);
            counting = false;
        }
        return;
    }
    // The limit keeps one long frame from causing a long run of catch-up steps. Time gathers
    // before start too, up to the same limit.
    stepAcc = std::fmin(stepAcc + dt, kMaxStepAcc);
    // Steps of fixed length make the smoothing in step independent of the frame rate. The
    // remainder waits for the next update.
    while (started && stepAcc >= kStep) {
        const ePoint3 stick = pad ? pad->getLeftStick() : ePoint3(0, 0, 0);
        step(stick.x, stick.y);
        stepAcc -= kStep;
    }
}

void eDzwig::restart()
{
    stopSounds();
    counting = false;
    started = false;
    countTicks = 0;
    posX = posY = velX = velY = 0.0f;
    coins = 0.0f;
    for (eDzwigSoundCallback* c : {static_cast<eDzwigSoundCallback*>(xSoundCallback),
                                   static_cast<eDzwigSoundCallback*>(ySoundCallback)})
        if (c) {
            // One step away from rest, so that the next sound update eases
            // once and sets its sound.
            c->targetVolume = 0.0f;
            c->targetPitch = 0.5f;
            c->volume = 0.01f;
            c->pitch = 0.51f;
        }
    stepAcc = 0.0f;
    // Puts the arm back at once; no step would do it before the next start.
    setOffsets();
}

int eDzwig::handler(eObject* self, eMsg* msg)
{
    // Does not return here: the listing goes on to the base handler, which adds its own entries.
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("start", nullptr);
            e->enumMsg("countMoney", nullptr);
            e->enumEvent("perfect", nullptr);
            e->enumAutoSProp3("dirXTransform", DIR_X_TRANSFORM_KEY, kNoTransform);
            e->enumAutoSProp3("dirYTransform", DIR_Y_TRANSFORM_KEY, kNoTransform);
            e->enumAutoFProp3("xRange", X_RANGE_KEY, 0.0f);
            e->enumAutoFProp3("yRange", Y_RANGE_KEY, 0.0f);
            e->enumAutoFProp3("xSpeed", X_SPEED_KEY, 4.0f);
            e->enumAutoFProp3("ySpeed", Y_SPEED_KEY, 4.0f);
            e->enumMsg("addCoins", &eFloat::_TypeInfo);
        }
    auto* crane = dynamic_cast<eDzwig*>(self);
    if (!crane)
        return Gadget::_TypeInfo.handler(self, msg);
    const eString& name = msg->name;
    if (name == "countMoney") {
        crane->countMoney();
        return 1;
    }
    if (name == "addCoins") {
        crane->addCoins();
        return 1;
    }
    if (name == "start") {
        crane->start();
        return 1;
    }
    // The controllers stay on the transforms found at begin.
    if (name == "setDirXTransform" || name == "setDirYTransform") {
        (name == "setDirXTransform" ? crane->dirX : crane->dirY) = refParam<eNode>(msg);
        return 1;
    }
    if (name == "getItemToCollectTypeTo") {
        // The answer is written into the message itself. A message of this name but another type
        // goes on to the base handler.
        if (auto* query = dynamic_cast<eIntMsg*>(msg)) {
            query->param = ITEM_TO_COLLECT;
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
