// The square's actor-gadget yard (level 2), east of the square and far below
// it (tools/mkscene_actorgadgets.cpp).
#pragma once

class eScene;

namespace mkscene {

// The yard's floor, its start mark "agStart" and its actors.
void actorGadgetYard(eScene* square);

} // namespace mkscene
