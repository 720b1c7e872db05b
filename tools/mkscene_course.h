// The motorboat course on the probe level (level 3), east of the probes:
// a closed course line round a lake, its two borders, its two direction
// paths, three rocks beside it and a boat that rides round it, carrying the
// two motorboat cameras (scripts/courseBoat.def). When the hero comes to the
// lake's west shore, the director (scripts/courseCameras.def) makes them
// current in turn, then the snow rider's camera, and the shore's zone gives
// the view back to the hero when the round is over.
//
// Every path is a circle about kCentre under an identity placement (the
// paths' own coordinates are world coordinates), running counter-clockwise
// from its point due east, so the course's left is the lake's inside.
#pragma once

#include "core/Point.h"

class eScene;

namespace coursescene {

inline const ePoint3 kCentre(4000, 150, 0);
// The course line, its left (inner) and right (outer) borders, and the left
// and right direction paths.
inline constexpr float kCourseR = 1500, kLeftR = 800, kRightR = 2200, kDirLR = 1450, kDirRR = 1550;
// The lake's floor spans kCentre ± kLakeHalf in x and y.
inline constexpr float kLakeHalf = 2300;
// The rocks: angle about kCentre from due east (degrees), distance from it,
// half side of the square outline.
struct Rock {
    float degrees, radius, half;
};
inline constexpr Rock kRocks[3] = {{45, 1280, 80}, {160, 1720, 80}, {270, 1300, 90}};
// The zone that starts the camera round stands on the lake's west shore.
inline const ePoint3 kShore(2000, 150, 0);
// The round's length in scene steps (1/30 s), as scripts/courseCameras.def
// times it: the tracker camera, the course camera, the snow rider's camera.
inline constexpr float kRoundSteps = 360 + 360 + 240;
// The boat goes round once in this many scene steps (track "ride").
inline constexpr float kLap = 900;

// Adds the course, the rocks, the lake's floor, the boat and the director to
// the scene.
void build(eScene* scene);

} // namespace coursescene
