// eAddPowerUp: a level object carrying a power-up item, loaded from the
// actor file powerUpName and hung under a node of the actor (child mode),
// under the shared "eAddPowerUp group" at the scene root (scene-root mode),
// or beside the actor in its parent's space, taking over the animation of a
// placeholder transform (reattach mode). In reattach mode the collision boxes
// of object and item merge into one group "#albox of <actor>", and the item
// can face the camera about the vertical axis each frame.
//
// Script use: gadget properties "nodeName", "powerUpName" (eString2); auto
// bool properties "reattachToParentSpace", "useXformScale",
// "attachToSceneRoot" (default false); messages "detach", "forward"
// eString2, "enableBillboarding", "disableBillboarding", "enableAtXform"
// eTransform; status "isTargetVisible". No events.
#pragma once

#include "script/Gadget.h"

class eGroup;
class eSRPCombineCtrl;

class eAddPowerUp : public Gadget {
    E_TYPE(eAddPowerUp)
    E_HANDLER()
public:
    enum : int {
        REATTACH_TO_PARENT_SPACE_KEY = 1,
        USE_XFORM_SCALE_KEY,
        ATTACH_TO_SCENE_ROOT_KEY,
    };

    eRef<Actor> powerUp;
    eRef<eNode> target;
    eRef<eSRPCombineCtrl> scaleSource;
    bool reattachToParentSpace = false;
    bool billboarding = false;
    bool useXformScale = false;
    bool attachToSceneRoot = false;
    // The shared group of scene-root mode; weak, the scene owns it.
    eWeakRef<eGroup> sceneGroup;

    eAddPowerUp();
    ~eAddPowerUp() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void update(eAnimate* animation) override;
    void restart() override;

private:
    void reattachToParentSpaceOf(eGroup* placeholder);
};

extern unsigned eAddPowerUp_ClassID;
