/*
 * Zeroes a clock on restart; process leaves its arguments untouched.
 */
#include "game/camera/CameraResponder.h"

void eCameraResponder::restart()
{
    time = 0.0f;
}

void eCameraResponder::process(eALBox*, float, ePoint3&, const ePoint3&, const ePoint3&, const ePoint3&, float) {}
