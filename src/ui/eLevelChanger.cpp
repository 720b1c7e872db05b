/*
 * Turns script messages about levels into messages for the application object, and answers status
 * questions from the game's level list and item totals. The handler sorts messages by whether they
 * carry a number: those without one are served first, then the float is read, truncated and sent
 * on as an int. The class holds no state, so the current level is asked for each time it is
 * needed. Level numbers count from 1 and list indices from 0, and much of the arithmetic here
 * converts between the two.
 */
#include "ui/eLevelChanger.h"

#include "core/Application.h"
#include "core/messages.h"
#include "game/GameApplication.h"
#include "game/LevelList.h"
#include "ui/hudSupport.h"

#include <cstdio>

E_REGISTER_CLASS(eLevelChanger, 0x3d2646a2, Gadget, &eLevelChanger::handler)

namespace {

// The hub is level number 2.
constexpr int kHubLevelNumber = 2;
// Item kinds of the level list's totals.
constexpr int kMedals = 0;
constexpr int kCrystals = 1;

// The number after n; the largest wraps as the console's adder does.
int following(int n)
{
    // Added as unsigned because signed overflow is undefined in C++. 2147483647 comes out as
    // -2147483648.
    return int(unsigned(n) + 1u);
}

// Messages whose float becomes an int of the same application message.
bool isForwarded(const eString& name)
{
    return name == "showLevelPanel" || name == "activateLevelByIdx" || name == "setBackToHubItem";
}

} // namespace

void eLevelChanger::tellApplication(const char* message)
{
    if (eApplication::_Current) {
        eMsg msg(message);
        send(eApplication::_Current, &msg);
    }
}

void eLevelChanger::tellApplication(const char* message, int value)
{
    if (eApplication::_Current) {
        eIntMsg msg(message, value);
        send(eApplication::_Current, &msg);
    }
}

// The message carries the answer back: the application writes the number into param while send()
// runs. It starts at 0, which is what remains if nobody answers.
int eLevelChanger::askCurrentLevel()
{
    eIntMsg ask("getCurrentLevel", 0);
    if (eApplication::_Current)
        send(eApplication::_Current, &ask);
    return ask.param;
}

int eLevelChanger::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isNextLevelAccessible") {
        // Level number n + 1 is list entry n; no level loaded reads as none next.
        const int n = askCurrentLevel();
        // With level 3 loaded, entry 3 is level 4. In a list of three entries that index is out of
        // range, so the last level has no next one and the answer is 0.
        if (n < 0 || n >= theGame.levels.length())
            return 0;
        return theGame.levels[n]->accessible;
    }
    // Both count questions share the code below and differ only in the total they read.
    const bool crystals = statusName == "isNumCristalsGE";
    if (!crystals && !(statusName == "isNumMedalGE"))
        return Gadget::getStatus(statusName, argument);
    // The type is checked first because the static_cast below does no check of its own.
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        error("status %s: argument of class %s, not eFloat", *statusName,
              argument ? argument->getType()->getName() : "<none>");
    const float x = static_cast<eFloat*>(argument)->value;
    // The total is compared as a float, so a fraction in the script counts: 5 items satisfy 5.0
    // but not 5.5.
    return float(theGame.numItems[crystals ? kCrystals : kMedals]) >= x;
}

int eLevelChanger::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("levels");
            e->enumMsg("nextLevel", nullptr);
            e->enumMsg("loadLevelByIdx", &eFloat::_TypeInfo);
            e->enumMsg("activateNextWorldAndBackToHub", nullptr);
            e->enumMsg("restartScene", nullptr);
            e->enumMsg("showLevelPanel", &eFloat::_TypeInfo);
            e->enumMsg("activateLevelByIdx", &eFloat::_TypeInfo);
            e->enumMsg("showLevelStatistic", &eFloat::_TypeInfo);
            e->enumMsg("setBackToHubItem", &eFloat::_TypeInfo);
            e->enumStatus("isNextLevelAccessible", nullptr);
            e->enumStatus("isNumCristalsGE", &eFloat::_TypeInfo);
            e->enumStatus("isNumMedalGE", &eFloat::_TypeInfo);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* changer = static_cast<eLevelChanger*>(self);
    if (!changer)
        return Gadget::_TypeInfo.handler(self, msg);
    const eString& name = msg->name;

    if (name == "nextLevel") {
        const int n = changer->askCurrentLevel();
        std::printf("Curent level%i\n", n);
        changer->tellApplication("loadLevel", following(n));
        return 1;
    }
    if (name == "activateNextWorldAndBackToHub") {
        changer->tellApplication("activateNextLevel");
        changer->tellApplication("loadLevel", kHubLevelNumber);
        return 1;
    }
    if (name == "restartScene") {
        // Served at the start of the next tick.
        if (auto* app = dynamic_cast<eGameApplication*>(eApplication::_Current))
            app->requestRestart();
        // Answered even when the application is not a game application, in which case nothing is
        // requested.
        return 1;
    }

    const bool takesFloat = name == "loadLevelByIdx" || name == "showLevelStatistic" || isForwarded(name);
    float param = 0.0f;
    // A known name without a usable float is treated like an unknown message and goes to the base
    // class.
    if (!takesFloat || !hudFloatArg(msg, param))
        return Gadget::_TypeInfo.handler(self, msg);
    const int value = hudTruncate(param);
    if (name == "loadLevelByIdx") {
        // Level numbers count from 1: list entry i is level i + 1.
        std::printf("Load level by index %i\n", value);
        changer->tellApplication("loadLevel", following(value));
    } else if (name == "showLevelStatistic") {
        // The level is done: the one after it opens, then its statistics show.
        changer->tellApplication("activateNextLevel");
        // The value goes out unchanged here, whereas "loadLevelByIdx" adds 1: index 4 loads level
        // 5, but statistics for 4 are asked for as 4.
        changer->tellApplication("showLevelStatistic", value);
    } else {
        changer->tellApplication(*name, value);
    }
    return 1;
}
