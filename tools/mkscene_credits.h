// Level 3's credits, built with the probe scene: see mkscene_credits.cpp.
// The actor's name and what starts it are here so that the tools that show
// the credits know whom to tell.
#pragma once

class eScene;

namespace creditsscene {

// The actor (scripts/credits.def) rolls the credits on "rollCredits" and,
// once they are over, sends the player back to the hub.
inline constexpr const char* kActor = "credits";
inline constexpr const char* kScript = "scripts/credits.def";
inline constexpr const char* kStart = "rollCredits";

// Adds the actor and the zone that starts it to the probe scene.
void build(eScene* scene);

} // namespace creditsscene
