// eViewerFilter: limits how fast the eye may move round the point it looks
// at. It keeps the eye's distance, heading and pitch relative to that point
// and lets each change only by a bounded step per call: the distance by
// 40,000 × dt, the angles by 10 degrees per scene time unit, counted in
// 16-bit angle units and turning the short way round.
#pragma once

#include "core/Point.h"

class eViewerFilter {
public:
    // The next filter call takes its values as they are.
    bool firstCall = true;
    float distance = 0.0f;
    // Radians: atan2(y, x) of the eye seen from the centre, and its pitch.
    float yaw = 0.0f;
    float pitch = 0.0f;

    // The points are not read.
    void restart(const ePoint3& eye, const ePoint3& centre);
    // Writes to out the filtered eye for an eye looking at centre; the int
    // is not used.
    void filter(ePoint3& out, const ePoint3& eye, const ePoint3& centre, float dt, int);
};
