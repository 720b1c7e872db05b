// The textured screen quads of the mini-games' head-up displays (the frames
// behind their texts): one strip of four vertices in the 2D overlay, drawn
// blended and two-sided with a texture clamped both ways.
#pragma once

#include "core/Point.h"
#include "core/lang.h"

class Gadget;
class eGeoSet;
class eGroup;
class eTriMesh;

// A quad of width × height whose top-left corner is (corner.x, corner.y,
// corner.z) (w is not used): corners top left, top right, bottom left,
// bottom right; white, opaque; texture coordinates (0, 0) to (1, 1); one
// triangle strip.
eGeoSet* createHudQuadGeoSet(float width, float height, const ePoint4& corner);

// A visible, enabled mesh named meshName holding set, without a collision
// box, its material made from the bitmap textureFile (loaded once a level
// through the archive cache); attached to parent as its last child. A bitmap
// that is not on the disc is the gadget's error, naming the file.
eRef<eTriMesh> attachHudQuad(Gadget* gadget, const char* textureFile, const char* meshName, eGeoSet* set,
                             eGroup* parent);
