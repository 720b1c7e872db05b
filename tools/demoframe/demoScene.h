// The sample level's scene, loaded from the disc, updated once (billboards
// turn to the viewer) and drawn from a fixed viewpoint through the draw
// context: its two draw passes, opaque then blended.
#pragma once

#include "eightCases.h"

// After startDemoFrame, with the engine registered and the key-data arena
// set up.
DemoFrame drawDemoScene(const std::string& disc);
