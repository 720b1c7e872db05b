// eBombaExplodujaca: the balloon bomb an enemy (its eagle) launches at the
// hero. A script message picks a landing point on the ground: near the
// hero on the eagle's walk map ("flyToMap"), at the navigation point nearest
// the hero's lead that lies well in front of the camera ("flyToNavi"), at a
// named navigation point ("flyToNamedNavi") or at a transform ("flyTo").
// The bomb then flies there along an arc whose time and height follow from
// the distance, tumbling or turning along its path, while a crosshair lies
// on the ground at the landing point, shrinking and fading. On arrival it
// raises "targetReached"; between flights it eases to its rest rotation.
//
// The bomb writes world coordinates into its actor's local placement: its
// actor does not inherit its parent's placement, or hangs under the root.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/String.h"
#include "script/Gadget.h"

class eNPCMap;
class eNode;
class eTransform;

class eBombaExplodujaca : public Gadget {
    E_TYPE(eBombaExplodujaca)
    E_HANDLER()
public:
    enum {
        FLY_TIME_KEY = 1,
        PREDICTION_DIST_KEY,
        MAX_HEIGHT_KEY,
        ENABLE_ROTATION_KEY,
        ENABLE_CELOWNIK_KEY,
        ALLOW_REQUIRED_ROT_KEY,
        ENABLE_FOLLOW_KEY,
    };
    // The no-collision bit the camera's collision skips.
    static constexpr unsigned NO_CAMERA = 0x10;
    // The crosshair scene every bomb copies.
    static constexpr const char* kCrosshairFile = "bomba_celownik.ar";

    eQuat restRotation{0.0f, 0.0f, 0.0f, 1.0f};
    ePoint3 target{0.0f, 0.0f, 0.0f};
    ePoint3 start{0.0f, 0.0f, 0.0f};
    float flyTime = 0.0f;
    // The launching enemy; weak, as it may die while the bomb flies.
    eWeakRef<eNode> eagle;
    float distance = 0.0f;
    float speed = 0.0f;
    float arcHeight = 0.0f;
    float progress = 0.0f;
    float predictionDist = 0.0f;
    bool flying = false;
    eRef<eTransform> crosshair;
    eQuat targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // The map of the map target choice; weak for the eagle's reason.
    eWeakRef<eNPCMap> map;
    bool enableRotation = false;
    bool enableCelownik = false;
    float maxHeight = 0.0f;
    eString naviTargetName;
    bool allowRequiredRot = false;
    bool enableFollow = false;
    eQuat orientation{0.0f, 0.0f, 0.0f, 1.0f};

    eBombaExplodujaca();
    ~eBombaExplodujaca() override;

    // NO_CAMERA on the actor, the crosshair under the scene's
    // "celownikGroup", the navi target name "undefined".
    void begin(Actor* actor, State* state) override;
    // "isNearBomb" (eTransform): less than 512 from the target.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    // The target choices: true when a target was found.
    bool generateMapTarget();
    void generateNaviTarget();
    void generateNamedNaviTarget();
    // Starts the flight to the target from where the actor is.
    void generateFlyParams();
    // The rest rotation along the ground under the actor.
    void align();
    static eQuat computeFollowRotation(const ePoint3& v);

private:
    void raise(const char* event);
    // The hero's world position led by lead along his facing (negative is
    // ahead).
    static ePoint3 heroCandidate(eTransform* hero, float lead);
    // He moved at least 5 in the last frame.
    static bool heroMoves(eTransform* hero);
    // The walk map of a navigation choice: the eagle's parent (fatal when
    // it is none), with at least one navigation point.
    eNPCMap* naviMap();
};

extern unsigned eBombaExplodujaca_ClassID;
