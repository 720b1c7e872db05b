// Sound emitters: scene nodes from which sounds are heard. Only what the
// scene passes and the proxy loader use is here (the classes, so that
// emitters are recognised, and the ambient emitter the scene keeps); the
// sound keys, the playing sounds and the archive record come with the sound
// system.
#pragma once

#include "scene/Transform.h"

class eSndEmiter : public eTransform {
    E_TYPE(eSndEmiter)
public:
    // Fatal: the emitter's record comes with the sound system.
    void serialize(eArchive& ar) override;
};

// Heard everywhere at full volume: the scene's ambience.
class eSndEmiterAmb : public eSndEmiter {
    E_TYPE(eSndEmiterAmb)
};

extern unsigned eSndEmiter_ClassID;
extern unsigned eSndEmiterAmb_ClassID;
