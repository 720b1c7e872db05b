// eSpeaking: makes a character talk. "say" hands it a speech sound gadget;
// it starts the line and, as the voice plays, reads the line's speech
// envelope at 2 entries a unit and swings up to two bones of the actor by an
// angle that follows the loudness with a random flapping. An attached
// subtitle writer gets its letters spread over the line's length and is told
// when the voice is stopped. The actor hears "finishSpeaking" when the line
// is over.
//
// Times are scene units of 1/30 s, angles degrees.
#pragma once

#include "core/Quat.h"
#include "script/Gadget.h"

class eExtraRotMultiCtrl;
class eSample;
class eSnd;
class eTextWriterEx;
class eTransform;

class eSpeaking : public Gadget {
    E_TYPE(eSpeaking)
    E_HANDLER()
public:
    enum : int {
        TEMPO_KEY = 1,
        BONE1_MIN_ANGLE_KEY,
        BONE1_MAX_ANGLE_KEY,
        BONE2_MIN_ANGLE_KEY,
        BONE2_MAX_ANGLE_KEY,
        SCALE_KEY,
        BONE1_NAME_KEY,
        BONE2_NAME_KEY,
        BONE1_AXIS_X_KEY,
        BONE1_AXIS_Y_KEY,
        BONE1_AXIS_Z_KEY,
        BONE2_AXIS_X_KEY,
        BONE2_AXIS_Y_KEY,
        BONE2_AXIS_Z_KEY,
        BONE1_OFFSET_KEY,
        BONE1_SCALE_KEY,
        BONE2_OFFSET_KEY,
        BONE2_SCALE_KEY,
        SPEAK_ANGLE_KEY,
        DISABLE_TEXT_WRITER_CONTROL_KEY,
    };
    // Envelope entries read per unit, and the wait after "stop".
    static constexpr float kEntriesPerUnit = 2.0f;
    static constexpr float kStopTime = 5.0f;
    // Envelope values: at least kLoud is full loudness, at least kSpeaking
    // 0.7, anything below closed; the last kClosedTail entries count closed.
    static constexpr unsigned kSpeaking = 512;
    static constexpr unsigned kLoud = 10000;
    static constexpr unsigned kClosedTail = 10;

    float flapTimer = 0.0f;
    // Installed on the bones, which hold them: weak.
    eWeakRef<eExtraRotMultiCtrl> ctrl[2];
    // Weak: the cache, the sound gadget and the writer may go first.
    eWeakRef<eSample> sample;
    eWeakRef<eSnd> sound;
    float envelopePos = 0.0f;
    eQuat restRotation[2] = {eQuat(0, 0, 0, 1), eQuat(0, 0, 0, 1)};
    float tempo = 5.0f;
    float bone1MinAngle = -10.0f, bone1MaxAngle = 90.0f;
    float bone2MinAngle = -10.0f, bone2MaxAngle = 90.0f;
    float scale = 1.0f;
    float stopCountdown = 0.0f;
    eString bone1Name, bone2Name;
    float lastEnvelopeValue = 0.0f;
    bool noSample = false;
    bool speaking = false;
    eWeakRef<eTextWriterEx> writer;
    float bone1AxisX = 0.0f, bone1AxisY = 0.0f, bone1AxisZ = 1.0f;
    float bone2AxisX = 0.0f, bone2AxisY = 0.0f, bone2AxisZ = 1.0f;
    float bone1Offset = -10.0f, bone1Scale = 1.0f;
    float bone2Offset = 0.0f, bone2Scale = -1.0f;
    float loudness = 0.0f;
    float speakAngle = 30.0f;
    float amplitude = 0.0f;
    bool disableTextWriterControl = false;

    eSpeaking();
    ~eSpeaking() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    void say(eSnd* snd);
    void stop();
    void setTextWriterEx(eTextWriterEx* w) { writer = w; }

    // The extra rotation by k 16-bit angle units (65,536 a turn, taken
    // modulo a turn) about the axis, normalised unless of length 0.
    static eQuat rotationOf(int k, float x, float y, float z);
    // The 16-bit angles of the two bones for the flap angle a: bone 1
    // truncates twice, bone 2 once.
    int bone1Units(float a) const;
    int bone2Units(float a) const;

    // Uses the bone's extra-rotation controller or installs one, wrapping
    // its placement controller or, without one, its local placement.
    static eExtraRotMultiCtrl* attachCtrl(eTransform* bone);

private:
    void finish();
};

extern unsigned eSpeaking_ClassID;
