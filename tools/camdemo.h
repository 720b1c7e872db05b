// What camdemo's runs share: the game started on the sample disc, the game
// camera, a point printed, and the developer key that moves the hero on to
// the next start point.
#pragma once

#include "demoRun.h"
#include "game/camera/GameCamera.h"
#include "game/pim2main.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace camdemo {

// The boot splash, the logo movies and the legal screen are over by then.
inline constexpr int kMoveFrame = 440;
// The game's developer key "next start point".
inline constexpr int kKeyNextStart = 4103;

inline eApplication* makeDemo()
{
    registerGameClasses();
    return new ePim2Gamelet;
}

inline eGameCamera* gameCamera(eApplication* app)
{
    eObserver* o = app->getObserver();
    return o && o->instanceOf(&eGameCamera::_TypeInfo) ? static_cast<eGameCamera*>(o) : nullptr;
}

inline void printPoint(const char* what, const ePoint3& p, int decimals = 2)
{
    std::printf(" %s %.*f %.*f %.*f", what, decimals, double(p.x), decimals, double(p.y), decimals, double(p.z));
}

// Moves the hero on to the next start point, which restarts the level there.
// The game shell ignores developer keys; the application beneath it handles
// them.
inline void nextStart(eApplication* app)
{
    static_cast<eGameApplication*>(app)->eGameApplication::onKey(kKeyNextStart);
}

// The innermost state of the scene's actor named actorName; empty before it
// has one or without such an actor.
inline std::string actorState(eApplication* app, const char* actorName)
{
    eScene* scene = app->getScene();
    eNode* node = scene ? scene->findNode(eString(actorName)) : nullptr;
    if (!node || !node->instanceOf(&Actor::_TypeInfo))
        return std::string();
    const Actor* actor = static_cast<const Actor*>(node);
    const int depth = actor->activePathLength;
    if (depth <= 0 || depth > kMaxStateDepth || !actor->_activePath[depth - 1])
        return std::string();
    return *actor->_activePath[depth - 1]->getName();
}

// Frames the path run plays after the move, by default.
inline constexpr int kPathFrames = 940;

// The square's path camera show (camdemo DISC path): see camdemoPath.cpp.
int pathRun(const char* disc, int frames, const std::filesystem::path& outDir);

// Frames the follow run plays after the move, by default.
inline constexpr int kFollowFrames = 940;

// The follow camera's course (camdemo DISC follow): see camdemoFollow.cpp.
int followRun(const char* disc, int frames, const std::filesystem::path& outDir);

// Frames the motorboat runs print by default: a lap and past the seam.
inline constexpr int kBoatFrames = 1900;
// The motorboat cameras round level 3's course (camdemo DISC boat|course): see camdemoBoat.cpp.
int boatRun(const char* disc, const char* mode, int frames, const std::filesystem::path& outDir);

// Frames the snow run prints, by default: a run down the slope under the
// roof, the jump back to the top and the ease of that rise.
inline constexpr int kSnowFrames = 560;
// The snow camera on the probe level's slope (camdemo DISC snow): see
// camdemoSnow.cpp.
int snowRun(const char* disc, int frames, const std::filesystem::path& outDir);

} // namespace camdemo
