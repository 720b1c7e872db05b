#include "collision/RollEdge.h"

int roll_edge_(ePoint3&, ePoint3&, const ePoint3&, const ePoint3&, const float&, const float&, float)
{
    return 0;
}
