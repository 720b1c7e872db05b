// eHistory: the hero's memory of its surroundings, shared by every movement
// mode. During their collision response the modes write into it what the
// hero stands on and what is above it, the dangerous or special surfaces it
// touched (environment flags), its velocity and the camera pivot; once per
// update sendEnviromentEvents compares this update's values with those
// committed at the last one, sends the hero's script one event per change,
// plays landing and water sounds, and commits. Scripts query the committed
// values through statuses.
//
// It also holds the hero's hull sizes and its water, ceiling and height
// settings as script properties, the vertical ground and ceiling check
// several modes use, and puts the hero back onto the ground after a teleport
// ("setPos") or a restart.
//
// The ground geometry, the actors above it, the sound emitter, the water
// point and the camera target can all die before the history does (a
// destroyed platform, a removed child): they are held weakly and read null
// from then on.
#pragma once

#include "core/Point.h"
#include "core/String.h"
#include "game/camera/CameraTarget.h"
#include "render/GeoEdge.h"
#include "render/Geometry.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "sound/SndEmiter.h"

class eArchive;
class eMaterial;
struct ePhysicProp;

class eHistory : public Gadget {
    E_TYPE(eHistory)
    E_HANDLER()
public:
    // Environment flags.
    enum : unsigned {
        ENV_UNDER_KILL_WATER = 0x1,    // the ceiling above the hero is KILL_WATER
        ENV_UNDER_GIRAFFE_WATER = 0x2, // the ceiling is GIRAFFE_WATER
        ENV_IN_WATER = 0x4,            // a KILL_WATER or GIRAFFE_WATER material was touched
        ENV_PRECIPICE = 0x8,
        ENV_EDGE = 0x20,
        ENV_CLIMB_WALL = 0x40,
        ENV_HURT_OBJECT = 0x200, // walls
        ENV_HURT_LAVA = 0x400,
        ENV_KILL_OBJECT = 0x800,
    };
    // Ground and ceiling types besides the surface-type words: nothing
    // found, and a slope the hull does not stand on.
    enum { TYPE_NONE = -1, TYPE_SLOPE = -5 };
    // Keys of the members properties write.
    enum {
        LANDING_SOUND_ID = 1,
        WATER_POINT_NAME,
        DETECT_WATER_START,
        DETECT_WATER_END,
        CEILING_HEIGHT,
        HERO_HEIGHT,
        MAX_SLOPE_TIME,
        SKIP_WATER,
        SKIP_HURT_OBJECT,
        PUT_ON_TRACE_POINT_ENABLED,
        LOWER_CONE_H,
        CYLIDER_H,
        UPPER_CONE_H,
        TRACE_H,
        SHAPE_R,
    };

    unsigned prevFlags = 0; // committed by the last sendEnviromentEvents
    unsigned flags = 0;     // raised during this update
    int groundType = 0;
    int prevGroundType = 0;
    // Hero position of the last response sub-step that had ground.
    ePoint3 lastGroundPos{0.0f, 0.0f, 0.0f};
    int ceilType = 0;
    int prevCeilType = 0;
    float slopeTime = 0.0f;
    float maxSlopeTime = 30.0f;
    bool slopeAgainst = false;
    eWeakRef<eNode> waterPoint; // the transform named waterPointName below the hero
    eString waterPointName;
    float detectWaterStart = 0.0f;
    float detectWaterEnd = 110.0f;
    bool skipWater = true;
    bool skipHurtObject = false;
    // Height above the vertical check's point that separates ceiling from
    // ground.
    float ceilingHeight = 70.0f;
    float heroHeight = 115.0f; // minimal free height above the hero
    float lowerConeH = 25.0f;
    float upperConeH = 20.0f;
    float cyliderH = 55.0f;
    float traceH = 15.0f;
    float shapeR = 30.0f;
    bool hold = false;
    bool acuteEdge = false;
    eWeakRef<eGeometry> geoParent;     // stood on this update
    eWeakRef<eGeometry> prevGeoParent; // the previous update's
    eWeakRef<Actor> parentActor;       // nearest actor above geoParent
    eWeakRef<Actor> prevParentActor;
    ePoint3 platformVelocity{0.0f, 0.0f, 0.0f};
    ePoint3 cameraPivot{0.0f, 0.0f, 0.0f};
    ePoint3 pivotCeiling{0.0f, 0.0f, 0.0f}; // 10,000 above the pivot unless a ceiling was found
    State* currentState = nullptr;          // the state last entered
    eWeakRef<eSndEmiter> soundEmitter;      // the first emitter below the hero
    // The material of the ground stood on, whose surface property the
    // footprints read; counted, as the ground may go first.
    eRef<eMaterial> groundMaterial;
    eString landingSounds[2];
    eString intoWaterFallingSound;
    int landingSoundID = -1; // index into landingSounds; others: no landing sound
    eWeakRef<eCameraTarget> cameraTarget;
    bool putOnTracePointEnabled = true;
    // Per frame step, from the last pad response; the modes read and write it.
    ePoint3 velocity{0.0f, 0.0f, 0.0f};
    // What the airborne mode's climb-wall detector found: point and
    // orientation.
    ePoint3 climbWall{0.0f, 0.0f, 0.0f};
    float climbWallRot[4] = {};
    // What the airborne mode's edge detector found, read by the ledge mode.
    // The points are in the space of the edge node's parent transform. The
    // node reads null once the ledge has died.
    struct EdgeRecord {
        ePoint3 normal{0.0f, 0.0f, 0.0f}; // world, horizontal, towards the hero
        ePoint3 grab{0.0f, 0.0f, 0.0f};
        ePoint3 start{0.0f, 0.0f, 0.0f};
        ePoint3 end{0.0f, 0.0f, 0.0f};
        eWeakRef<eGeoEdge> node;
    } edge;

    eHistory();
    ~eHistory() override;
    const char* getGadgetName() const { return "history"; }
    void swapState(eArchive&) {}

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override { currentState = state; }
    void leave(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    void toggleEnvFlagOn(int bits) { flags |= unsigned(bits); }
    bool wasEnvFlagToggledOn(int bits) const { return (flags & unsigned(bits)) && !(prevFlags & unsigned(bits)); }
    // DESTROYABLE ground counts as NORMAL.
    void setGroundType(int type);
    void setCeilType(int type) { ceilType = type; }
    // The surface property of the ground stood on; null without one.
    const ePhysicProp* getGroundProp() const;
    eGeometry* getGeoParent() const { return geoParent; }
    eGeometry* getPrevGeoParent() const { return prevGeoParent; }
    Actor* getParentActor() const { return parentActor; }
    Actor* getPrevParentActor() const { return prevParentActor; }
    // With null the parent actor goes too; otherwise it becomes the first
    // actor above the geometry (kept when there is none).
    void setParent(eGeometry* geometry);
    void setPrevParent(eGeometry* geometry);
    void setCameraPivotPoint(const ePoint3& p);
    ePoint3 getCameraPivotPoint() const { return cameraPivot; }
    // Places the water point (given in world units) and shows it.
    void setWaterPoint(const ePoint3& p);

    // The slide timer: 2 when not sliding, 1 down to 0 while sliding,
    // negative once the slide time has run out.
    void beginSlopeGround();
    void endSlopeGround();
    float getSlopeGroundTime() const { return slopeTime / maxSlopeTime; }

    // The nearest ceiling above and ground below pos + ceilingHeight, from
    // 600 above pos to 2,500 below it, through the colliders of the hero's
    // box; types -1 when nothing was found.
    void checkVerticalBounding(int& ceilingType, ePoint3& ceilingPoint, ePoint3& ceilingNormal, int& groundKind,
                               ePoint3& groundPoint, ePoint3& groundNormal, const ePoint3& pos, Actor* skip);
    // Puts the hero onto the ground below it, unless that was disabled.
    void putMeOnTracePoint();
    // The events of what changed since the last call, sounds, then commit.
    void sendEnviromentEvents();

private:
    void emitLandingSound(const eString& name);
    void event(const char* name);
};

extern unsigned eHistory_ClassID;
