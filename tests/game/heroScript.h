// Hero actors for the probe and history tests: a script built in code whose
// root declares the gadgets a test names, and an ear gadget, declared last,
// that notes the name of every message the actor routes past the others (the
// events the gadgets send their actor).
#pragma once

#include "core/messages.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/Property.h"
#include "script/State.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace herotest {

// Notes every message it hears and answers none; a test may act on what it
// hears (as the hero's modes would).
class EventEar : public Gadget {
    E_TYPE(EventEar)
    E_HANDLER()
public:
    std::vector<std::string> heard;
    std::function<void(const std::string&)> onHear;
};

// A class's "enum" answer as "kind name [type] [default]" entries joined
// by "; ", in the order published.
std::string enumOf(const eTypeInfo* type);

struct ScriptedHero {
    eRef<Namespace> ns{new Namespace};
    eRef<Actor> actor;
    int count = 0;
    int ear = -1;

    explicit ScriptedHero(const char* name = "hero") : actor(new Actor(name))
    {
        ns->setName("Hero");
        ns->setDepth(0);
        actor->setScriptName("hero.def");
    }
    int declare(State* s, const eTypeInfo* type, const char* name)
    {
        s->addGadget(GadgetDesc(type, count, name));
        return count++;
    }
    // An automatic property of gadget i in the root.
    template <class T>
    void setProp(int i, const char* key, T value)
    {
        auto* p = new Property(key);
        if constexpr (std::is_same_v<T, bool>)
            p->setBoolValue(value);
        else if constexpr (std::is_same_v<T, int>)
            p->setIntValue(value);
        else if constexpr (std::is_convertible_v<T, const char*>)
            p->setStringValue(value);
        else
            p->setFloatValue(value);
        p->setGadgetIndex(i);
        ns->addProp(p);
    }
    void setString(const char* section, const char* key, const char* value)
    {
        ns->addStringProp(section, new StringProperty(key, value));
    }
    // The ear goes last, attaches and begins; the restart enters the root.
    void start()
    {
        ear = declare(ns, &EventEar::_TypeInfo, "ear");
        ns->setNumGadgets(count);
        ns->fixProperties();
        actor->setNamespace(ns);
        actor->begin();
        actor->restart(actor->getAnimate());
    }
    template <class G>
    G* gadget(int i)
    {
        return dynamic_cast<G*>(static_cast<Gadget*>(actor->gadgets[i]));
    }
    // The messages heard since the last call, joined by blanks.
    std::string heard()
    {
        auto& h = gadget<EventEar>(ear)->heard;
        std::string text;
        for (const std::string& m : h)
            text += (text.empty() ? "" : " ") + m;
        h.clear();
        return text;
    }
    int send(const char* name, eRefCounter* argument = nullptr)
    {
        if (!argument) {
            eMsg msg(name);
            return actor->send(actor, &msg);
        }
        eRefMsg msg(name, argument);
        return actor->send(actor, &msg);
    }
};

} // namespace herotest
