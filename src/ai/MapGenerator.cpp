#include "ai/MapGenerator.h"

#include "core/CallLog.h"
#include "scene/Node.h"

void regenerateNPCMaps(eNode* root)
{
    recordCall("regenerateNPCMaps(%s)", root ? *root->getName() : "null");
}
