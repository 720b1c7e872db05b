// eForrestFlakes: the snow system as forest flakes, tinted yellow-green and
// drifting on a wide, slow figure. The bubbles and the plankton derive from
// it.
#pragma once

#include "effects/snow.h"

class eForrestFlakes : public eSnow {
    E_TYPE(eForrestFlakes)
public:
    eForrestFlakes();
    ~eForrestFlakes() override;

    void ofsFunction(ePoint3& out, float t, int group) override;
    // The snow's create, then one colour draw a particle and sizes from 2
    // growing with the slot.
    void create(bool b) override;
    void setUpMaterial() override;
};

extern unsigned eForrestFlakes_ClassID;
