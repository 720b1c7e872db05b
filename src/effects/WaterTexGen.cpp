#include "effects/WaterTexGen.h"

#include "core/CallLog.h"
#include "scene/Node.h"

void attachWaterModifiers(eNode* root)
{
    recordCall("attachWaterModifiers(%s)", root ? *root->getName() : "null");
}
