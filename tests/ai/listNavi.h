// A navi controller for tests: hands out its points in turn, the last one
// again and again, and counts the calls.
#pragma once

#include "ai/naviCtrl.h"

#include <algorithm>
#include <vector>

class ListNavi : public eNaviCtrl {
public:
    std::vector<eNaviPoint*> points;
    int asked = 0;
    eNaviPoint* generateTarget() override
    {
        eNaviPoint* p = points.empty() ? nullptr : points[std::min(size_t(asked), points.size() - 1)];
        ++asked;
        return p;
    }
};
