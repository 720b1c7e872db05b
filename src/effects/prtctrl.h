// The particle controllers. For now the global controller holds only its
// master factors: the effect's clock and curves come with the particle sets
// that read them.
#pragma once

#include "core/lang.h"

// The effect's global controller, held by value in its emitter.
class eGlobalCtrl : public eRefCounter {
    E_TYPE(eGlobalCtrl)
public:
    float masterSize = 1.0f;
    float masterBlend = 1.0f;

    void setMasterBlend(float blend) { masterBlend = blend; }
    void setMasterSize(float size) { masterSize = size; }
};

extern unsigned eGlobalCtrl_ClassID;
