// Test doubles for the game camera: a follow controller that is its own
// camera target and logs every call, a level-camera controller that places
// the observer and counts its evaluations, and the shake track written to a
// disc folder of the test's own through the engine's archive writer.
#pragma once

#include "core/Archive.h"
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "engineReady.h"
#include "game/camera/GameCamera.h"
#include "scene/Ctrl.h"
#include "scene/Factory.h"
#include "scene/Group.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

// Exact comparison of points: the tests compare copied or exactly
// representable placements.
static inline bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
static inline void PrintTo(const ePoint3& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace camrig {

// Points compared component by component within a tolerance.
inline void expectNear(const ePoint3& a, const ePoint3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A follow controller: its eye and look-at point are fixed, each call is
// appended to a log shared with the test, and the target's operations are
// counted rather than run.
class StubFollow : public eCameraTarget, public eCameraCtrl2 {
public:
    ePoint3 eye{0.0f, 0.0f, 0.0f};
    ePoint3 look{0.0f, 0.0f, 0.0f};
    bool lowPass = false;
    std::string* log = nullptr;
    const char* tag = "F";
    int evals = 0, preUpdates = 0, preEvals = 0, postUpdates = 0, resets = 0, applied = 0;
    eRefCounter* packet = nullptr;
    eTransform* zone = nullptr;
    float lastFrac = -1.0f;

    void note(const char* what)
    {
        if (log)
            *log += std::string(tag) + "." + what + " ";
    }

    // eCameraCtrl2
    void setCameraZonePacket(eRefCounter* p, eTransform* z) override
    {
        packet = p;
        zone = z;
        note("zone");
    }
    void blendTo(eObserver*) override { note("blendTo"); }
    void reset(eObserver*) override
    {
        ++resets;
        note("reset");
    }
    void resetTarget(eObserver*) override { note("resetTarget"); }
    void eval(eObserver* obs, float, float) override
    {
        ++evals;
        obs->local.position = eye;
    }
    bool canSteerX() override { return true; }
    bool canSteerY() override { return true; }
    bool isInSubjectiveView() override { return false; }
    bool canShowIcon() override { return true; }
    ePoint3 getFinalEye() override { return eye; }
    ePoint3 getLookAtPt() override { return look; }
    void notifyCutToOtherCamera(eCamera*) override { note("cutAway"); }
    eObject* queryInterface(const eTypeInfo* type) override
    {
        return getType()->isSpecializationOf(type) ? static_cast<eCameraTarget*>(this) : nullptr;
    }

    // eCameraTarget
    void preUpdate() override { ++preUpdates; }
    void preEval(float, float frac) override
    {
        ++preEvals;
        lastFrac = frac;
    }
    void postUpdate() override { ++postUpdates; }
    void applyLookAtPoint(eObserver* obs, ePoint3 lookAt) override
    {
        ++applied;
        obs->setDir((lookAt - obs->local.position).normalize());
    }
    bool isLowPassFilterEnabled() override { return lowPass; }
};

// A level camera's controller: puts the observer at a fixed eye.
class StubCameraCtrl : public eCameraCtrl {
public:
    ePoint3 eye{0.0f, 0.0f, 0.0f};
    int evals = 0;
    explicit StubCameraCtrl(const ePoint3& e) : eye(e) {}
    void eval(eObserver* obs, float, float) override
    {
        ++evals;
        obs->local.position = eye;
    }
    void setTarget(ePivot*) override {}
    void reset(eObserver*) override {}
};

// A level camera with a controller at eye; it does not follow the target
// unless asked.
inline eRef<eCamera> levelCamera(const char* name, const ePoint3& eye, bool follows = false)
{
    eRef<eCamera> c(new eCamera(eString(name)));
    c->attachCtrl(new StubCameraCtrl(eye));
    c->followsTarget = follows;
    return c;
}

inline StubCameraCtrl* stubCtrlOf(eCamera* c)
{
    return static_cast<StubCameraCtrl*>(static_cast<eCameraCtrl*>(c->cameraCtrl));
}

// How the shake archive is spoilt.
enum class ShakeFault { None, Missing, NoDummy, DummyNotTransform, NoCombineCtrl };

// The offset the shake track holds all the way.
inline const ePoint3 kShakeOffset(3.0f, 5.0f, -7.0f);

// Writes the shake archive into the current disc's build folder: a group
// with the "+Dummy01" transform whose combine controller's translation is
// one key, or spoilt as asked.
inline void writeShakeArchive(ShakeFault fault = ShakeFault::None)
{
    // Loading keeps the keys in the engine's arena.
    ensureEngine();
    theFactory.purge();
    if (fault == ShakeFault::Missing)
        return;
    eRef<eGroup> file(new eGroup);
    eNode* dummy = fault == ShakeFault::DummyNotTransform ? new eGroup : new eTransform;
    dummy->setName(fault == ShakeFault::NoDummy ? "+Dummy02" : eGameCamera::kShakeDummy);
    file->attachChild(dummy, -1);
    if (fault == ShakeFault::None) {
        auto* track = new eLeafCtrl<eKey<ePoint3>>;
        const ePoint3 flat(0.0f, 0.0f, 0.0f);
        track->addKey(eKey<ePoint3>(0.0f, kShakeOffset, flat, flat));
        static_cast<eTransform*>(dummy)->ctrl = new eSRPCombineCtrl(track, nullptr, nullptr);
    }
    eArchive::save(*(eFS::getBuildPath() + eGameCamera::kShakeArchive), file, eArchive::kCurrentVersion, false);
    theFactory.purge();
}

// A disc folder of the test's own holding the shake archive; the folder is
// the disc while it lives.
class ShakeDisc {
public:
    explicit ShakeDisc(ShakeFault fault = ShakeFault::None)
    {
        char pattern[] = "/tmp/camrigXXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/" + *eFS::getCommonPath() + *eFS::getBuildPath());
        DVDHostSetRoot(root);
        writeShakeArchive(fault);
    }
    ~ShakeDisc()
    {
        theFactory.purge();
        std::filesystem::remove_all(root);
    }

private:
    std::string root;
};

} // namespace camrig
