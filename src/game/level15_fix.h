// Corrections of animation data that the level files carry wrongly, run at
// the very end of a level load.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Node.h"

class eBitmap;
class eTexTransform;

// Reverses the scrolling of four known textures whose U offset is animated
// the wrong way; each texture transform at most once. The name is not used.
void checkTexTransforms(eString levelName);

// Level "15_wyspa": the rotation of "ramie01" loses its last of three keys.
void fixRamie01_level15();

// What the level load runs last: the fix of "15_wyspa" for that level only,
// then the texture-transform check for every level.
void fixLevelData(const eString& levelName);

// The walk of checkTexTransforms: the texture transforms met so far, each
// with the bitmap it was first met with.
class CheckTexTransforms : public eTraverseAction {
public:
    eArray<eTexTransform*> transforms;
    eArray<eBitmap*> bitmaps;

    int action(eNode* node) override;
    // The pair's index once recorded; -1 for nothing to record (no
    // transform or bitmap, or an offset that never moves); 0 for a transform
    // without an offset controller.
    int find(eBitmap* bitmap, eTexTransform* transform);
};
