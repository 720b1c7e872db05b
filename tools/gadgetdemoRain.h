// gadgetdemo's line of a rain node (tools/gadgetdemo): its switch and fade,
// its impacts and splashes in flight, and the rain sound's volume.
#pragma once

#include <string>

class eScene;

// "rain NODE on|off vis V target T impacts N splashes M sound VOLUME|-": the
// scene's first rain node (NODE only labels the line), whether it is enabled, its visibility and
// the visibility it moves to, the impacts and splashes in flight, and the
// global volume of its looped sound on the scene's ambient emitter ("-"
// while none plays). "rain NODE none" without a rain node.
std::string rainLine(eScene* scene, const char* node);
