// What the effect gadgets' and weather tests share: a game whose hero a test
// names, a node placed as the scene's update would leave it, and the "enum"
// answer of a class written out as text.
#pragma once

#include "core/Application.h"
#include "core/messages.h"
#include "scene/Transform.h"

#include <string>

namespace effectsrig {

class HeroGame : public eApplication {
public:
    eRef<eTransform> hero;
    eNode* getHero() override { return hero; }
};

// Local and world placement at p, unturned, unscaled.
inline void placeAt(eTransform* t, const ePoint3& p)
{
    const eSRP at(eQuat(0, 0, 0, 1), p, 1.0f);
    t->setLocalSRP(at);
    t->setWorld(at);
}

// The "enum" answer as "kind name" entries joined by "; ".
struct Vocabulary : eEnumMsg {
    std::string text;
    void add(const std::string& entry) { text += (text.empty() ? "" : "; ") + entry; }
    void enumMsg(const char* name, const eTypeInfo* type) override
    {
        add(std::string("msg ") + name + (type ? std::string(" ") + type->name : ""));
    }
    void enumAutoBProp3(const char* name, int, bool def) override
    {
        add(std::string("bool ") + name + "=" + (def ? "true" : "false"));
    }
    void enumAutoFProp3(const char* name, int, float def) override
    {
        add(std::string("float ") + name + "=" + std::to_string(def));
    }
    void enumAutoIProp3(const char* name, int, int def) override
    {
        add(std::string("int ") + name + "=" + std::to_string(def));
    }
    void enumAutoSProp3(const char* name, int, const char* def) override
    {
        add(std::string("string ") + name + "=\"" + def + "\"");
    }
    void enumIConst(const char* name, int value) override
    {
        add(std::string("const ") + name + "=" + std::to_string(value));
    }
};

} // namespace effectsrig
