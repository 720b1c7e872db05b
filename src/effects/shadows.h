// The shadow manager of a level. For now only the level load's call exists;
// the manager node, its casters and the shadow pass come with the effects.
#pragma once

class eShadowManager {
public:
    // The level's manager; null when the level has none.
    static eShadowManager* _Current;

    // Configures the current manager after the scene has begun (recorded).
    static void postBegin();
};
