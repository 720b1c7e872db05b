// eBubbleFlakes: small white bubbles that rise and barely sway.
#pragma once

#include "effects/forrestFlakes.h"

class eBubbleFlakes : public eForrestFlakes {
    E_TYPE(eBubbleFlakes)
public:
    eBubbleFlakes();
    ~eBubbleFlakes() override;

    void ofsFunction(ePoint3& out, float t, int group) override;
    // The forest flakes' create (its draws made), then white and sizes from
    // 0.5.
    void create(bool b) override;
    void setUpMaterial() override;
};

extern unsigned eBubbleFlakes_ClassID;
