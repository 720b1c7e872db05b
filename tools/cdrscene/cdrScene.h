// The camera collision scene of the sample disc, output/levels/cdr/cdr.ar:
// one station per obstacle layout, built by mkscene and read back by
// cdrprobe, which asks the camera collision query about each station.
//
// World z is up. Station s lies around its origin (kSpacing × s, 0, 0),
// far enough from the others that a query at one sees nothing of the rest.
// At every station the target point is 100 above the origin and the usual
// wanted eye 300 behind it along -y at the same height: the line of sight
// runs along +y, so the camera's side S (up × forward) is -x. The clip
// volume's face R lies 29 to the -x side of the line, face L 29 to the +x
// side; a station with "L" in its name is its partner mirrored in x.
#pragma once

#include "core/Point.h"

namespace cdrscene {

inline constexpr const char* kFile = "levels/cdr/cdr.ar";

enum Station {
    Open,        // nothing
    Water,       // a KILL_WATER sheet across the line of sight, just below it
    Pillar,      // a tall square pillar beside the line on the R side
    PillarL,
    LowWall,     // a wide low wall across the R half, its top just under the line
    LowWallL,
    Ceiling,     // a wide ceiling slab over the R half, just above the line
    CeilingL,
    Post,        // a narrow post on the R side, ending under the upper face
    PostL,
    SideSlabs,   // a wide ceiling slab over the L half and a narrow one on the R side
    SideSlabsL,
    CeilingWide, // one ceiling slab over the whole width
    Corridor,    // a floor, a ceiling and walls close around the line
    WallAcross,  // a tall wall across the line, halfway
    WallNear,    // the same wall 50 in front of the target point
    SepR,        // a wall across far from the target point, a pillar on the R side near it
    SepL,
    Shapes,      // a collision sphere up on the R side, a cylinder on the L side
    NearOnly,    // a wall across the line whose node has no-collision bit 0x10
    GadgetOff,   // an actor's collision mesh, a wall across, "heroResponse" off
    GadgetOn,    // the same with "heroResponse" on
    kStations,
};

inline constexpr const char* kStationNames[kStations] = {
    "open",       "water",   "pillar",  "pillarL",   "lowWall",  "lowWallL",   "ceiling",     "ceilingL",
    "post",       "postL",   "sideSlabs", "sideSlabsL", "ceilingWide", "corridor", "wallAcross", "wallNear",
    "sepR",       "sepL",    "shapes",  "nearOnly",  "gadgetOff", "gadgetOn",
};

inline constexpr float kSpacing = 1000, kTargetZ = 100, kEyeBack = 300;

inline ePoint3 origin(int station)
{
    return ePoint3(kSpacing * float(station), 0, 0);
}
inline ePoint3 target(int station)
{
    return origin(station) + ePoint3(0, 0, kTargetZ);
}
inline ePoint3 wantedEye(int station)
{
    return origin(station) + ePoint3(0, -kEyeBack, kTargetZ);
}

// Builds the scene and saves it to kFile under the disc folder set as the
// host root; the sample textures must be on the disc first. False, with a
// message, when the file was not saved.
bool save();

} // namespace cdrscene
