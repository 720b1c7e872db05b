// eExtraAlbox: a second, very tall broad-phase box for the hero. The hero's
// own box lists only the colliders near its hull; the airborne mode's
// precipice check needs those anywhere below the hero. The gadget makes a
// hidden child actor ("+pim extra actor") that carries a 700 x 700 x 40,000
// box and keeps it centred on the hero while its state runs.
#pragma once

#include "collision/QueryShapes.h"
#include "core/Point.h"
#include "script/Gadget.h"

class eALBox;

class eExtraAlbox : public Gadget {
    E_TYPE(eExtraAlbox)
    E_HANDLER()
public:
    // Half the box's extent on each axis.
    static constexpr float kHalfWidth = 350.0f;
    static constexpr float kHalfHeight = 20000.0f;
    // The name of the hidden child actor; a second one on a hero is fatal.
    static constexpr const char* kActorName = "+pim extra actor";

    // The precipice check's query over the tall box's colliders: a plain
    // upright cylinder query of its own class.
    class PrecipiceIA : public eCylinderIsectAction {};

    enum { ENABLED = 1 };
    // Declared for scripts; nothing reads it.
    bool enabled = true;

    eExtraAlbox();
    ~eExtraAlbox() override;

    // Makes the hidden child actor and its box around the hero, once.
    void begin(Actor* actor, State* state) override;
    // Detaches and releases the child actor.
    void end(Actor* actor, State* state) override;
    // The box follows the hero.
    void update(eAnimate* animation) override;
    // The box is set again around the hero.
    void restart() override;

    // The tall box; null outside begin .. end.
    eALBox* getBox() const;
    Actor* getExtraActor() const { return extraActor; }

private:
    eRef<Actor> extraActor;
    ePoint3 heroPosition() const;
};

extern unsigned eExtraAlbox_ClassID;
