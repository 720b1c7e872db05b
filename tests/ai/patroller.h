// An enemy built from script text whose default state "Patrol" declares a
// path finder and a random chooser over the points named "pt...", and then
// the lines given; it is made a child of a walk map, placed and begun.
#pragma once

#include "ai/enemyMap.h"
#include "script/Actor.h"

#include <string>

inline eRef<Actor> beginPatroller(eNPCMap* map, const ePoint3& at, const std::string& lines)
{
    eRef<Actor> a = Actor::load(("?actor patroller\n"
                                 "{\n"
                                 "    default state Patrol\n"
                                 "    {\n"
                                 "        gadget ePathFinder pf\n"
                                 "        gadget eRndNavi navi\n"
                                 "        prop navi.name = \"pt\"\n" +
                                 lines +
                                 "    }\n"
                                 "}\n")
                                    .c_str());
    if (!a)
        return a;
    map->attachChild(a, -1);
    const eSRP placed(eQuat(0, 0, 0, 1), at, 1.0f);
    a->setLocalSRP(placed);
    a->setWorld(placed);
    a->resume();
    a->begin();
    a->restart(a->getAnimate());
    return a;
}
