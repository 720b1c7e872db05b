// The sample level's torpedo chain, lift and windmill, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// Far below the terrain, north of the throwing yard: the torpedo chain's
// actor (its five torpedoes wait there until it is told "activate", then
// line up behind the hero wherever he swims), a lift platform riding a
// carrier that rises, falls and turns, and a windmill that spins about its
// upright axis until told "stopAtZero"; and the mark "chainStart" above
// the swimming pool. The torpedo's body file is saved too.
bool chainCorner(eGroup* world);

} // namespace mkscene
