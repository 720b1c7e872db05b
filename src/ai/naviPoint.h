// eNaviPoint: a named, placed marker among the first children of a walk map:
// a point an enemy or creature may be sent to, with the facing it may take on
// arrival. A plain placement node that the scene's drawing passes never draw.
#pragma once

#include "scene/Transform.h"

class eNaviPoint : public eTransform {
    E_TYPE(eNaviPoint)
public:
    eNaviPoint();
    eNaviPoint(const eString& name, eGroup* parent);
    eNaviPoint(eNaviPoint& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
};

extern unsigned eNaviPoint_ClassID;
