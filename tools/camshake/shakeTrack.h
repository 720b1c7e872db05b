// The sample disc's camera shake track, built in code: a group holding the
// transform "+Dummy01" whose placement controller combines a keyed
// translation, the shake offset, with nothing else. camart saves it as the
// disc's shaking_camera_offset.ar; the camera benchmark hands it to the
// object factory in place of the file.
#pragma once

#include "scene/Ctrl.h"
#include "scene/Group.h"
#include "scene/Transform.h"

namespace camshake {

// The offset in scene time units: a jolt that swings to and fro with the
// swings halving, still at 20 (a shake's length), held at zero to 40.
inline eGroup* build()
{
    static const struct {
        float time;
        float x, y, z;
    } kKeys[] = {
        {0, 0, 0, 0},    {2, 16, -14, 10}, {5, -12, 11, -8}, {8, 8, -7, 5},  {11, -5, 4, -3},
        {14, 3, -2, 2},  {17, -1, 1, -1},  {20, 0, 0, 0},    {40, 0, 0, 0},
    };
    auto* offset = new ePoint3LeafCtrl;
    for (const auto& k : kKeys)
        offset->addKey(eKey<ePoint3>(k.time, ePoint3(k.x, k.y, k.z), ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    auto* root = new eGroup("shaking_camera_offset", nullptr);
    auto* dummy = new eTransform("+Dummy01", root);
    dummy->ctrl = new eSRPCombineCtrl(offset, nullptr, nullptr);
    return root;
}

} // namespace camshake
