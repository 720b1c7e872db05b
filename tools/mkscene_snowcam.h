// The snow slope of the probe level (level 3), built with the probe scene:
// see mkscene_snowcam.cpp. Its places are here so that camdemo's snow run
// knows what it watches.
#pragma once

#include "core/Point.h"

class eScene;

namespace snowcam {

// The slope spans x in [kWest, kEast] and y in [kTop, kFoot], falling from
// kHigh at its top (y = kTop) to 0 at its foot along a smooth S-shaped
// profile, with a shallow trough across x about kMidX. Well west of the
// probe content (whose ground ends at x = -400).
inline constexpr float kWest = -3000, kEast = -2000, kMidX = -2500, kTop = -1000, kFoot = 1000, kHigh = 600;
// The rider's actor and the name of its snow camera gadget; its script
// (scripts/snowRider.def) makes the camera current on "snowCameraOn".
inline constexpr const char* kRider = "snowRider";
inline constexpr const char* kRiderScript = "scripts/snowRider.def";
// One run down the slope, then back to the top: the track loops.
inline constexpr float kRunSteps = 240;
// A short roof over the way, its node flagged 0x20 (a ceiling the snow
// camera does not search under), from y = kRoofY0 to kRoofY1, kRoofH over
// the surface.
inline constexpr float kRoofY0 = 300, kRoofY1 = 360, kRoofH = 260;

// The slope's height at (x, y) (its analytic surface; the mesh's vertices
// lie on it and its normals are this surface's).
float height(float x, float y);

// Adds the slope, the roof and the rider to the probe scene.
void build(eScene* scene);

} // namespace snowcam
