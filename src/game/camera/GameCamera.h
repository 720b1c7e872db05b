// eGameCamera: the game's master camera, the one observer through which the
// level is seen. Until the cameras come it holds only what the game
// application calls on it, and follows the hero from a fixed offset behind
// and above so that a level with a hero can be watched.
#pragma once

#include "game/camera/camera.h"

class eGameCamera : public eCamera {
    E_TYPE(eGameCamera)
public:
    // The registry's: named "Observer".
    eGameCamera();
    explicit eGameCamera(const eString& cameraName);

    // The game camera drives itself: a controller given is not taken.
    void attachCtrl(eCameraCtrl* c) override;
    // Stands behind and above the application's hero, looking at it.
    int evalFrame(float dt, float t) override;

    // Before a level restart; after a quick load. Counted until the blends
    // and follow controllers come.
    virtual void preRestart();
    void postQuickSaveLoad();

    int preRestartCalls = 0;
    int postQuickSaveLoadCalls = 0;

    // The eye's offset from the hero in the hero's heading frame: behind
    // (the hero faces along its -y, so +y) and above; the look-at point's height above the hero.
    static const ePoint3 kFollowOffset;
    static constexpr float kLookAtHeight = 60.0f;
};

extern unsigned eGameCamera_ClassID;
