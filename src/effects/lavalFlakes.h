// eLavaFlakes: red-orange sparks on the snow's own sway.
#pragma once

#include "effects/snow.h"

class eLavaFlakes : public eSnow {
    E_TYPE(eLavaFlakes)
public:
    eLavaFlakes();
    ~eLavaFlakes() override;

    // The snow's create, then three colour draws a particle and sizes from 1.
    void create(bool b) override;
    void setUpMaterial() override;
};

extern unsigned eLavaFlakes_ClassID;
