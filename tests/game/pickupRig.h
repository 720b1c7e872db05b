// A game application with a hero that carries the power-up manager, a
// head-up display node that notes what it is told, and collectables in the
// same scene. The level list's totals, persistent floats and cheats, and the
// debug keys, are put back when the rig goes.
#pragma once

#include "core/Trash.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/GameApplication.h"
#include "game/LevelList.h"
#include "game/combat/PowerUp.h"
#include "heroScript.h"
#include "scene/Scene.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pickuptest {

// An application whose hero is whatever the rig names.
struct PickupApp : eGameApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// The node "UserInterfaceGadget": notes each message as its name, followed
// by its number when it carries one.
class DisplaySpy : public eNode {
public:
    std::vector<std::string> said;
    int vhandler(eMsg* msg) override
    {
        std::string line = *msg->name;
        float v = 0.0f;
        if (getFloatParam(msg, v)) {
            char b[32];
            std::snprintf(b, sizeof b, " %g", double(v));
            line += b;
        }
        said.push_back(line);
        return 1;
    }
    // What was said since the last call, joined by ", ".
    std::string heard()
    {
        std::string text;
        for (const std::string& s : said)
            text += (text.empty() ? "" : ", ") + s;
        said.clear();
        return text;
    }
};

// What the level list and the debug keys held before a test.
struct GameStateScope {
    int items[E_MAX_ITEMS_TO_COLLECT];
    float floats[E_MAX_PERSISTENT_FLOATS];
    bool cheats[eCheatCode::NUM_CHEATS];
    unsigned char keys[256];
    bool trash = theTrash.enabled;
    GameStateScope()
    {
        std::memcpy(items, theGame.numItems, sizeof items);
        std::memcpy(floats, theGame.persistentFloats, sizeof floats);
        std::memcpy(cheats, theGame.cheatCode.flags, sizeof cheats);
        std::memcpy(keys, eApplication::_KeyToggleCount, sizeof keys);
        for (int i = 0; i < E_MAX_ITEMS_TO_COLLECT; i++)
            theGame.numItems[i] = 0;
        theGame.persistentFloats[ePowerUpManager::kStarRecordFloat] = 0.0f;
        for (bool& f : theGame.cheatCode.flags)
            f = false;
        std::memset(eApplication::_KeyToggleCount, 0, sizeof keys);
    }
    ~GameStateScope()
    {
        std::memcpy(theGame.numItems, items, sizeof items);
        std::memcpy(theGame.persistentFloats, floats, sizeof floats);
        std::memcpy(theGame.cheatCode.flags, cheats, sizeof cheats);
        std::memcpy(eApplication::_KeyToggleCount, keys, sizeof keys);
        theTrash.enabled = trash;
    }
};

// A collectable actor of one type, declared as "powerUp".
struct Item {
    herotest::ScriptedHero t;
    int gadget = -1;
    Item(eScene* scene, const char* name, const char* type) : t(name)
    {
        scene->attachChild(t.actor, -1);
        gadget = t.declare(t.ns, &ePowerUp::_TypeInfo, "powerUp");
        t.setString("powerUp", "type", type);
        t.start();
        t.heard();
    }
    ePowerUp* g() { return t.gadget<ePowerUp>(gadget); }
    // The reference message "touch" from the toucher, as the broad phase
    // sends it.
    int touchedBy(eNode* toucher)
    {
        eRefMsg touch("touch", toucher);
        return toucher->send(t.actor, &touch);
    }
};

struct Rig {
    GameStateScope kept;
    PickupApp app;
    eRef<DisplaySpy> display;
    herotest::ScriptedHero hero;
    int powerUps = -1;

    // withManager false: a hero whose script has no power-up manager.
    explicit Rig(bool withDisplay = true, bool withManager = true)
    {
        if (withDisplay) {
            display = new DisplaySpy;
            display->setName("UserInterfaceGadget");
            app.getScene()->attachChild(display, -1);
        }
        app.getScene()->attachChild(hero.actor, -1);
        app.hero = hero.actor;
        if (withManager)
            powerUps = hero.declare(hero.ns, &ePowerUpManager::_TypeInfo, "powerUps");
    }
    // Begins and restarts the hero; what that says is forgotten.
    void start()
    {
        hero.start();
        said();
        hero.heard();
    }
    ePowerUpManager* m() { return hero.gadget<ePowerUpManager>(powerUps); }
    std::string said() { return display ? display->heard() : std::string(); }
    // One update of the manager with that frame step and scene clock step.
    void update(float frameStep, float sceneStep)
    {
        hero.actor->lastStep = frameStep;
        app.getScene()->lastStep = sceneStep;
        m()->update(hero.actor->getAnimate());
    }
    int send(eMsg& msg) { return hero.actor->send(hero.actor, &msg); }
    int sendFloat(const char* name, float v)
    {
        eRef<eFloat> value(new eFloat(v));
        eRefMsg msg(name, value);
        return send(msg);
    }
};

} // namespace pickuptest
