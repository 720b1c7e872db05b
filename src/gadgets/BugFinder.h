// Level-setup and developer diagnostic gadgets. ePlayerStart puts a hero start point into the scene
// from a script: a hero proxy named after the gadget, at a position and yaw,
// which the hero placement finds by name. ePim3L01BoxZoneCameraInstaller
// adapts one box trigger zone at run time: it widens the zone, keeps the path
// camera it switches to from letting go at the end of its path, and raises
// the hero's camera target while the hero is inside.
//
// The diagnostics print to the standard output and the log, or change what
// the level looks like; none affects play. eBugFinder prints one transform's
// local placement whenever it changes; eXformsContinuityChecker prints the
// animated transforms whose rotation jumps between two updates;
// eMtlConverter paints every geometry of one surface type with a
// checkerboard; eShowCMeshes does nothing of its own.
#pragma once

#include "core/SRP.h"
#include "core/String.h"
#include "scene/Node.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

#include <string>
#include <vector>

class eTexture;

class ePlayerStart : public Gadget {
    E_TYPE(ePlayerStart)
    E_HANDLER()
public:
    enum : int {
        POS_X_KEY = 1,
        POS_Y_KEY = 2,
        POS_Z_KEY = 3,
        YAW_KEY = 4,
    };

    float posX = 0.0f, posY = 0.0f, posZ = 0.0f;
    // Degrees about the vertical axis.
    float yaw = 0.0f;

    ePlayerStart();
    ~ePlayerStart() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;

    // The marker made at begin; null before and after.
    eProxy* getMarker() const { return marker; }

private:
    // The scene holds the marker; the gadget only takes it out again.
    eWeakRef<eProxy> marker;
};

class ePim3L01BoxZoneCameraInstaller : public Gadget {
    E_TYPE(ePim3L01BoxZoneCameraInstaller)
    E_HANDLER()
public:
    enum : int {
        Z_KEY = 1,
        NAME_KEY = 2,
    };

    // Height added to the hero's camera target inside the zone.
    float z = 256.0f;
    eString name = "BoxZone02";

    ePim3L01BoxZoneCameraInstaller();
    ~ePim3L01BoxZoneCameraInstaller() override;

    void begin(Actor* actor, State* state) override;
    // The whole work on the current scene's zone of that name. Each step
    // checks what it works on and is skipped when that is not there: a zone
    // that is not a box is not widened, a first enter action that does not
    // aim at a path-camera observer keeps its camera's flag.
    void setup(const char* zoneName);
};

// A post-update callback registered with one scene at most once, and taken
// out again at end or when its gadget goes, whichever comes first.
class eSceneHook : public ePostUpdateCallback {
public:
    void hook();
    void unhook();
    bool isHooked() const { return scene != nullptr; }

protected:
    ~eSceneHook() { unhook(); }

private:
    eWeakRef<eScene> scene;
};

// "P: (px, py, pz), R: ((ax, ay, az), a), S: s": the angle in degrees through
// whole angle units, the axis (0, 0, 1) for no turn.
std::string srpText(const eSRP& p);

class eBugFinder : public Gadget, public eSceneHook {
    E_TYPE(eBugFinder)
    E_HANDLER()
public:
    enum : int { XFORM_NAME_KEY = 1 };

    // Weak: the actor's transform may be removed while it is watched.
    eWeakRef<eTransform> watched;
    eString xformName;
    eSRP last{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

    eBugFinder();
    ~eBugFinder() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;
    void postUpdate() override;
    void check();
};

class eXformsContinuityChecker : public Gadget, public eSceneHook {
    E_TYPE(eXformsContinuityChecker)
    E_HANDLER()
public:
    static constexpr float kJump = 0.3f;

    // The animated transforms of the actor and their placements at the last
    // update.
    class Check : public eTraverseAction {
    public:
        struct Record {
            eWeakRef<eTransform> transform;
            eSRP previous;
        };
        std::vector<Record> records;

        int action(eNode* node) override;
        void check(int frame);
    };

    Check watched;
    int frame = 0;

    eXformsContinuityChecker();
    ~eXformsContinuityChecker() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override {}
    void postUpdate() override;
};

class eMtlConverter : public Gadget {
    E_TYPE(eMtlConverter)
    E_HANDLER()
public:
    enum : int { TYPE_KEY = 1 };
    static constexpr int kEarWalk = 3;

    eString type;

    eMtlConverter();
    ~eMtlConverter() override;

    void begin(Actor* actor, State* state) override;
    // The surface-type index of a name; -1 when no surface has it.
    static int surfaceIndex(const eString& name);
    // Paints the subtree's geometries whose surface word is index.
    static void paint(eNode* root, int index, eTexture* texture);
};

class eShowCMeshes : public Gadget {
    E_TYPE(eShowCMeshes)
public:
    eShowCMeshes();
    ~eShowCMeshes() override;
};

extern unsigned ePlayerStart_ClassID;
extern unsigned ePim3L01BoxZoneCameraInstaller_ClassID;
extern unsigned eBugFinder_ClassID;
extern unsigned eXformsContinuityChecker_ClassID;
extern unsigned eMtlConverter_ClassID;
extern unsigned eShowCMeshes_ClassID;
