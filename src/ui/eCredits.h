// The credits' file. For now it holds only createRectangle, the maker of the
// coloured screen rectangles that the yes/no question draws its panel and
// highlight with.
#pragma once

#include "core/Point.h"
#include "render/egeo.h"

class eMaterial;

// A flat rectangle named "eAskYesNoBackground" facing z, with that material
// and size, one texture-coordinate array, no collision box, and every vertex
// the colour × 255, each component truncated to a byte.
egeo::Plane* createRectangle(eMaterial* material, const ePoint4& colour, float width, float height);
