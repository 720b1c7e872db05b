// eGiraffeNeck: lifts the hero's neck bone so that the head stays above a
// water surface. Here only the lift itself: the physics base sets the water
// top while the hero is under water and reads the lift back; placing the
// lift on the bone comes with the look-at controllers.
#pragma once

#include "core/Point.h"
#include "core/lang.h"
#include "script/Gadget.h"

class eNode;

class eGiraffeNeck : public Gadget {
    E_TYPE(eGiraffeNeck)
    E_HANDLER()
public:
    // The bone whose parent transform's world height the lift is measured
    // from; weak, as the bone may leave the actor first. Without one the
    // height is 0.
    eWeakRef<eNode> neckBone;
    // World offset of the neck bone.
    ePoint3 offset{0, 0, 0};

    // With on: (0, 0, max(top - the bone's height, 0)); else zero.
    void setWaterTop(float top, bool on);
    float getOffset() const { return offset.z; }
};

extern unsigned eGiraffeNeck_ClassID;
