// The sample level's teller, built by mkscene: see mkscene_talk.cpp.
#pragma once

class eScene;

namespace mkscene {

// The picture the teller's subtitles show beside them, compiled into the
// disc's texture folder through the engine (the textures' own save path).
inline constexpr const char* kTellerIcon = "misc/talk/bubble.tga";

// West of the start, north of the jumping course's path: a zone where the
// hero meets the teller (scripts/teller.def), who shows himself, speaks a
// subtitled line, offers the attract movie and asks before the next level.
bool tellerCorner(eScene* scene);

} // namespace mkscene
