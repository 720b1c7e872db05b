// The sample level's follow-camera course, built by mkscene: see
// mkscene_follow.cpp.
#pragma once

class eGroup;
class eScene;

namespace mkscene {

// The start point of the course, where camdemo's follow run puts the hero.
inline constexpr const char* kFollowStart = "pimFollow";

// South-east of the terrain: a floor with a pillar, a directed camera zone,
// a corridor of walls, a zone whose camera collision is off, a camera
// deflector with invisible faces and a second camera target.
void followCourse(eScene* scene, eGroup* world);

} // namespace mkscene
