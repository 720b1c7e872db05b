// ePlanktonFlakes: pale plankton specks, blended, that drift and also move
// up and down.
#pragma once

#include "effects/forrestFlakes.h"

class ePlanktonFlakes : public eForrestFlakes {
    E_TYPE(ePlanktonFlakes)
public:
    ePlanktonFlakes();
    ~ePlanktonFlakes() override;

    void ofsFunction(ePoint3& out, float t, int group) override;
    // The forest flakes' create (its draws made), then three colour draws a
    // particle, opaque, sizes from 3.5; the material's alpha test goes off.
    void create(bool b) override;
    void setUpMaterial() override;
};

extern unsigned ePlanktonFlakes_ClassID;
