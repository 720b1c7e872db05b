// eCameraDeflector: a circular zone about a level actor under which the
// follow camera has to stay below a ceiling, high near the centre (h1 within
// r1) and changing by h12 towards the rim r2. While the followed target is
// inside, the ceiling may be exceeded by an extra height that starts at the
// eye's height above it on entry and eases down to zero, so that a camera
// caught above it comes down smoothly; and the two "!invisibleface" nodes
// next to the actor stop blocking the camera (no-collision bit 0x08).
//
// The follow controller (responseDeflector) decides inside and outside; the
// gadget keeps the ease-down state. It registers with the game camera at
// begin.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eNode;

class eCameraDeflector : public Gadget {
    E_TYPE(eCameraDeflector)
    E_HANDLER()
public:
    enum : int { R1 = 1, H1, H12, R2, H2 }; // property keys

    // Marks an outside deflector (float bits 0xff7d87d7).
    static constexpr float kOutside = -3.37e38f;
    // The no-collision bit the camera query skips.
    static constexpr unsigned kCameraNoCollide = 0x08;
    static constexpr const char* kWoodFacesName = "!invisibleface / !invisibleface_wood";
    static constexpr const char* kFacesName = "!invisibleface / !invisibleface";

    float r1 = 470.0f;
    float h1 = 180.0f;
    float h12 = -30.0f;
    float r2 = 750.0f;
    // Published for scripts; nothing reads it.
    float h2 = 500.0f;
    // Time since the target came in; kOutside while it is out.
    float _insideTime = kOutside;
    float _extraHeight = 0.0f;
    float _easeTime = 15.0f;
    // Found at begin in the owner's parent group; they may go first.
    eWeakRef<eNode> _woodFaces;
    eWeakRef<eNode> _faces;

    // Gives the faces back to camera collision.
    ~eCameraDeflector() override;

    // Registers with the game camera and looks the faces up. Equal radii
    // are reported: the ceiling then steps at r1 instead of sloping.
    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Developer drawing; nothing on this console.
    void debugDraw();
    // On entry starts the ease of h down to 0 and frees the faces; every
    // call advances the clock by dt.
    void targetIsInside(float dt, float h);
    // Ends the ease; with restoreCollision the faces block the camera again.
    void targetIsOutside(bool restoreCollision);
    // What is left of the extra height; 0 outside.
    float getExtraHeight() const;
    bool isInside() const { return _insideTime != kOutside; }

    // The owner's world position; the origin without an owner.
    ePoint3 ownerPosition() const;

private:
    void setFacesCollision(bool collide);
};

extern unsigned eCameraDeflector_ClassID;
