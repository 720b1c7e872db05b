// The game's packages registered as the program registers them before it
// makes its application: the game's classes, the AI package (which puts the
// music manager into the static gadget pool, where level scripts reach it as
// "musicManager"), the particle package and the extra gadgets. Anything that
// loads the game's levels registers them the same way, or their scripts do
// not compile as they do in the game.
#pragma once

// Once per process, whoever asks first: a second registration of a package
// is fatal in the static pool.
void registerGamePackages();
