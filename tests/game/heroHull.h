// The hero's hull with the history's default sizes, and a hero query bound
// to it as initialize leaves one, for the query tests.
#pragma once

#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"

#include <cmath>

namespace herotest {

// Bottom offset 15, a lower cone 25 high opening to 30, a cylinder 55 high,
// an upper cone 20 high: slices from 15, 40 and 95, 115 in all.
inline eHShape* defaultHull()
{
    auto* h = new eHShape;
    h->beginEdit();
    h->setOffset(15, 0);
    h->setRH(0, 30, 25);
    h->setRH(1, 30, 55);
    h->setRH(2, 0, 20);
    h->endEdit();
    return h;
}

// Slope limit 30 degrees, water window 0 to 110, at the origin.
inline void bindQuery(eMurokIA& q, eHShape* hull)
{
    q.hull = hull;
    q.slopeLimit = std::cos(30.0f * 0.017453292f);
    q.setWaterDetect(0, 110);
    q.setPosition(ePoint3(0, 0, 0));
}

} // namespace herotest
