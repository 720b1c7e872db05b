// The hero and its enemies for the combat tests: a hero (script "Hero")
// with a message spy, its power-up manager, a parent listener and its attack
// state; enemies (script "Enemy") with a hit resolver, standing where a test
// puts them.
#pragma once

#include "core/messages.h"
#include "gadgets/ParentListener.h"
#include "script/Anim.h"
#include "game/combat/combat.h"
#include "pickupRig.h"
#include "probeScene.h"

#include <string>
#include <vector>

namespace combattest {

// Notes every message its actor routes past it as "name" or "name value",
// and answers none: declared before the gadgets that answer, it hears what
// they are sent.
class MsgSpy : public Gadget {
    E_TYPE(MsgSpy)
    E_HANDLER()
public:
    std::vector<std::string> heard;
    std::string said()
    {
        std::string text;
        for (const std::string& s : heard)
            text += (text.empty() ? "" : ", ") + s;
        heard.clear();
        return text;
    }
};

inline eSRP at(const ePoint3& p)
{
    return eSRP(eQuat(0, 0, 0, 1), p, 1);
}

// An enemy: a script "Enemy" with a hit resolver, standing at a point.
struct Enemy {
    herotest::ScriptedHero t;
    int pim = -1;
    ePoint3 where;
    Enemy(eScene* scene, const ePoint3& where, bool withResolver = true) : t("enemy"), where(where)
    {
        t.ns->setName("Enemy");
        t.actor->setScriptName("enemy.def");
        scene->attachChild(t.actor, -1);
        if (withResolver)
            pim = t.declare(t.ns, &ePimKiller::_TypeInfo, "pim");
    }
    void start()
    {
        t.start();
        // The restart put the actor back where its script would.
        t.actor->setLocalSRP(at(where));
        t.actor->setWorld(at(where));
        t.actor->setNoCollisionFlags(0);
        t.heard();
    }
    ePimKiller* g() { return t.gadget<ePimKiller>(pim); }
    int hear(eMsg& msg, eNode* from) { return from->send(t.actor, &msg); }
};

// The hero (script "Hero") with its power-up manager, a message spy ahead
// of it, and its attack state; the application names it the hero.
struct Fight {
    pickuptest::GameStateScope kept;
    pickuptest::PickupApp app;
    herotest::ScriptedHero hero;
    int spy = -1, powerUps = -1, killer = -1, listener = -1;

    explicit Fight(bool withKiller = true)
    {
        app.getScene()->attachChild(hero.actor, -1);
        app.hero = hero.actor;
        spy = hero.declare(hero.ns, &MsgSpy::_TypeInfo, "spy");
        powerUps = hero.declare(hero.ns, &ePowerUpManager::_TypeInfo, "powerUps");
        // The listener plays the rider's animations through his own.
        hero.declare(hero.ns, &Anim::_TypeInfo, "anim");
        listener = hero.declare(hero.ns, &eParentListener::_TypeInfo, "parent");
        if (withKiller)
            killer = hero.declare(hero.ns, &eEnemyKiller::_TypeInfo, "killer");
    }
    eScene* scene() { return app.getScene(); }
    void start()
    {
        hero.start();
        hero.heard();
        said();
    }
    eEnemyKiller* k() { return hero.gadget<eEnemyKiller>(killer); }
    ePowerUpManager* m() { return hero.gadget<ePowerUpManager>(powerUps); }
    std::string said() { return hero.gadget<MsgSpy>(spy)->said(); }
    // The killer enters a state of that attack kind.
    void attack(int type)
    {
        k()->attackType = type;
        k()->enter(nullptr);
    }
    void update(float step = 1.0f)
    {
        hero.actor->lastStep = step;
        k()->update(hero.actor->getAnimate());
    }
};

// The hero and one enemy in front of it, both begun.
struct Duel {
    Fight f;
    Enemy e{f.scene(), ePoint3(0.0f, -50.0f, 0.0f)};
    Duel()
    {
        f.start();
        e.start();
    }
};

} // namespace combattest
