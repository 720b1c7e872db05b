// The level loader's view range, on its own so that it can be checked without
// loading a level.
#pragma once

#include "core/String.h"

class eObserver;

// The near and far planes of the loaded misc.ini ("nearPlane", default 16;
// "farPlane", default 110000) given to the observer. Planes that make no
// projection (near at or behind the eye, far not beyond near, or text that
// is no number) give the defaults and a "WARNING: " line naming the level.
void setLevelViewRange(eObserver* observer, const eString& level);
