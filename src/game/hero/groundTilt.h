// Laying a flat thing on sloping ground.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"

// turn followed by the tilt onto ground of this normal (turned up when it
// points down): about y by -atan2(n.x, n.z), then about x by
// atan2(n.y, n.z), each through whole angle units. Blob shadows and
// footprints lie on slopes so.
eQuat tiltToGround(const eQuat& turn, ePoint3 normal);
