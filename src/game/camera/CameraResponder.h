// eCameraResponder: the follow controller's second response stage, called
// after the deflectors with the wanted eye. It changes nothing in this game;
// the controller keeps it so that the stage stays where it belongs.
#pragma once

#include "core/Point.h"

class eALBox;

class eCameraResponder {
public:
    struct Info {
        ePoint3 position;
        float time;
    };

    // Left unset: nothing reads them.
    Info infos[3];
    float time = 0.0f;

    void restart();
    // Leaves the wanted eye as it is.
    void process(eALBox* box, float dt, ePoint3& wantedEye, const ePoint3& prevEye, const ePoint3& target,
                 const ePoint3& prevTarget, float cdrOffset);
};
