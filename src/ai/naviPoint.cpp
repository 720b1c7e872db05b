/*
 * Builds marker nodes: both ordinary constructors add NODE_PASS3 to the flags, while the cloning
 * constructor, reached through clone, leaves its work to eTransform's.
 */
#include "ai/naviPoint.h"

#include "core/Cloner.h"

E_REGISTER_CLASS(eNaviPoint, 0xfaceface, eTransform, &eGroup::handler)

eNaviPoint::eNaviPoint()
{
    flags |= NODE_PASS3;
}

eNaviPoint::eNaviPoint(const eString& n, eGroup* p) : eTransform(n, p)
{
    flags |= NODE_PASS3;
}

eNaviPoint::eNaviPoint(eNaviPoint& source, eCloner& cloner) : eTransform(source, cloner) {}

eObject* eNaviPoint::clone(eCloner& cloner)
{
    return new eNaviPoint(*this, cloner);
}
