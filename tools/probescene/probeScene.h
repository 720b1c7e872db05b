// The probe scene of the sample disc, output/levels/probe/probe.ar: surfaces
// laid out for the hero's collision probes, built by mkscene and read back by
// probedemo. Its places and heights are here so that the demonstration's
// segments aim at what the builder put there.
//
// World z is up. A ground at 0 under everything (vertices in world space, at
// the identity placement); over the stack at the origin a floor at 50, a
// KILL_WATER sheet at 80 over its half y < 0, and a ceiling at 300 facing
// down; a row of tiles at 20, one of each surface type; a tilted and scaled
// tile, a collision cylinder, a collision sphere and a crate actor on the
// row y = 400; a plain wall with a climbable wall behind it, and a turned
// climbable wall, on the row y = 600; ledge walls with their edge lists on
// the row y = -400.
#pragma once

#include "core/Point.h"

namespace probescene {

inline constexpr const char* kFile = "levels/probe/probe.ar";

inline constexpr float kGroundZ = 0, kFloorZ = 50, kWaterZ = 80, kCeilingZ = 300;
// The floor at 50 spans x and y in [-100, 100]; the water its half y < 0;
// the ceiling x and y in [-150, 150]; the ground x in [-400, 1400], y in
// [-500, 800].
inline constexpr float kFloorHalf = 100, kCeilingHalf = 150;

// Tile i (0 to 15: the surface types in table order) is 40 × 40 at height
// kTileZ, centred at (kTileX0 + kTileStep × i, 0).
inline constexpr float kTileX0 = 200, kTileStep = 60, kTileZ = 20;
inline constexpr int kTiles = 16;

// A 40 × 40 tile scaled by 2 and tilted about x so that its normal leans
// from +z by the angle whose cosine is 0.8; its centre at kTilted.
inline const ePoint3 kTilted(0, 400, 100);
// An upright cylinder, radius 20, height 60, standing on kCylinder.
inline const ePoint3 kCylinder(150, 400, 10);
// A sphere, radius 25, centred on kSphere.
inline const ePoint3 kSphere(300, 400, 100);
// A crate actor on the ground: a box of side 40 whose lid is at 40.
inline const ePoint3 kCrate(450, 400, 0);

// Walls 200 wide and 120 high in the x-z plane: the plain one at y = 600,
// the climbable one behind it at y = 620, both spanning x in [-100, 100];
// and a climbable wall turned 45 degrees about z, centred on (300, 600).
inline constexpr float kPlainWallY = 600, kClimbWallY = 620;
inline const ePoint3 kTurnedWall(300, 600, 0);

// Ledges at height 150: a wall 100 wide at y = -400 with the edge from x =
// -50 to 50 along its top and a short edge of 15 from x = 80 to 95; and the
// same ledge turned a quarter about z and drawn at half size under a scale
// of 2, at (300, -400).
inline constexpr float kLedgeY = -400, kLedgeZ = 150;
inline const ePoint3 kTurnedLedge(300, -400, 0);

// Builds the scene and saves it to kFile under the disc folder set as the
// host root; the sample textures must be on the disc first. False, with a
// message, when the file was not saved.
bool save();

} // namespace probescene
