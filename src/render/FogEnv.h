// eFogEnv: linear fog of an environment's scope.
#pragma once

#include "core/Point.h"
#include "core/lang.h"

class eFogEnv : public eRefCounter {
    E_TYPE(eFogEnv)
public:
    ePoint3 colour{1.0f, 0.0f, 1.0f};
    float start = -1.0f; // eye distance where the fog begins
    float end = -1.0f;   // and where it is full
    float factor = 1.0f; // kept within 0..1; not read by drawing

    void serialize(eArchive& ar) override;
};

extern unsigned eFogEnv_ClassID;
