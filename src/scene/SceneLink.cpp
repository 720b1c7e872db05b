/*
 * Keeps the pointer to the current scene link and cross-casts nodes to it; a null node gives null.
 */
#include "scene/SceneLink.h"

#include "scene/Node.h"

eSceneLink* eSceneLink::_Current = nullptr;

eSceneLink* eSceneLink::of(eNode* node)
{
    return dynamic_cast<eSceneLink*>(node);
}
