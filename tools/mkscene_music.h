// Level 1's music actor (mkscene): when the hero or the free camera comes
// into its zone, high above the level's courses, scripts/music.def asks the
// music manager for the level's second song, starts a rain loop that fades
// out, plays a splash heard by its distance from him, and a while later
// raises the tempo.
#pragma once

class eScene;

namespace mkscene {

void levelMusic(eScene* scene);

} // namespace mkscene
