// eCamera: the level camera, an observer node that carries a camera
// controller. For now only the class itself, so that the game camera has its
// registry parent; the fields, the messages and the record come with the
// cameras.
#pragma once

#include "render/Observer.h"

class eCamera : public eObserver {
    E_TYPE(eCamera)
public:
    eCamera() = default;
    // Named after the argument, unlike the observer's constructor.
    explicit eCamera(const eString& cameraName);
};

extern unsigned eCamera_ClassID;
