// Level 1's music actor (mkscene): scripts/music.def starts a rain loop as
// the level begins; when the hero leaves the zone round his start it asks
// the music manager for the level's second song, fades the rain out, plays
// a splash heard by its distance from him, and a while later raises the
// tempo.
#pragma once

class eScene;

namespace mkscene {

void levelMusic(eScene* scene);

} // namespace mkscene
