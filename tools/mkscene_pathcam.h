// The square's path cameras, built by mkscene: see mkscene_pathcam.cpp.
#pragma once

class eScene;

namespace mkscene {

// The start point the path camera show waits at.
inline constexpr const char* kPathStart = "pimPath";

} // namespace mkscene

// Adds to the square two level cameras whose eyes run along paths, a start
// point where they watch, a zone round it and the actor whose script shows
// them.
void pathCameras(eScene* scene);
