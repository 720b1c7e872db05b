// The actor-gadget tests' helpers: a gadget given the defaults its class
// publishes (as a script without those properties gets them), an actor under
// a scene root placed and settled as the scene's update would, a game whose
// hero a test names, and a gadget that notes the events its actor hears.
#pragma once

#include "core/Application.h"
#include "core/messages.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Gadget.h"

#include <string>
#include <vector>

namespace actorgadget {

inline ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// Writes every automatic property a class publishes, at its default, into
// the gadget through the class's member descriptors.
class PublishedDefaults : public eEnumMsg {
public:
    Gadget* gadget;
    explicit PublishedDefaults(Gadget* g) : gadget(g) {}
    void enumAutoBProp3(const char*, int key, bool def) override
    {
        GadgetMemberValue v;
        v.b = def;
        put(key, v);
    }
    void enumAutoFProp3(const char*, int key, float def) override
    {
        GadgetMemberValue v;
        v.f = def;
        put(key, v);
    }
    void enumAutoIProp3(const char*, int key, int def) override
    {
        GadgetMemberValue v;
        v.i = def;
        put(key, v);
    }
    void enumAutoSProp3(const char*, int key, const char* def) override
    {
        GadgetMemberValue v;
        v.s = def;
        put(key, v);
    }

private:
    void put(int key, const GadgetMemberValue& v)
    {
        if (const GadgetMember* m = GadgetMembers::find(gadget->getType(), key))
            m->set(gadget, v);
    }
};

template <class G>
G* withDefaults(G* g)
{
    PublishedDefaults d(g);
    g->getType()->handler(nullptr, &d);
    return g;
}

inline void place(eTransform* t, const ePoint3& p, const eQuat& r = eQuat(0, 0, 0, 1), float scale = 1.0f)
{
    const eSRP at(r, p, scale);
    t->setLocalSRP(at);
    t->setWorld(at);
    t->previousWorld = at;
}

// What the scene's update does between frames for a node under the root.
inline void settle(eTransform* t)
{
    t->previousWorld = t->getWorldSRP();
    eTransform* parent = t->getParentTransform();
    t->setWorld(parent ? t->getLocalSRP() + parent->getWorldSRP() : t->getLocalSRP());
}

class HeroApp : public eApplication {
public:
    eRef<eTransform> hero;
    eNode* getHero() override { return hero; }
};

// Notes the name of every message its actor routes to it and answers none.
class EventNotes : public Gadget {
    E_TYPE(EventNotes)
    E_HANDLER()
public:
    std::vector<std::string> heard;
    std::string take()
    {
        std::string text;
        for (const std::string& s : heard)
            text += (text.empty() ? "" : " ") + s;
        heard.clear();
        return text;
    }
};

// An actor whose messages reach the notes: it routes them itself.
class NotedActor : public Actor {
public:
    EventNotes* notes = nullptr;
    explicit NotedActor(const char* name) : Actor(name) {}
    int vhandler(eMsg* msg) override
    {
        if (notes && msg->name != "enum")
            notes->vhandler(msg);
        return Actor::vhandler(msg);
    }
};

} // namespace actorgadget
