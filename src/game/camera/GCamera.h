// The small camera gadgets scripts use on the game camera. For now the
// shaker: a gadget whose "shake" goes on to the application's observer,
// the game camera, so that an actor's script can shake the view without
// naming the camera.
#pragma once

#include "script/Gadget.h"

class eCameraShaker : public Gadget {
    E_TYPE(eCameraShaker)
    E_HANDLER()
};

extern unsigned eCameraShaker_ClassID;
