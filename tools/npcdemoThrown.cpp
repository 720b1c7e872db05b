/*
 * Finds the eggs that are out of their pools by comparing each egg's free flag with the one kept
 * from the frame before. The constructor takes the first flags and enters the eggs in the caller's
 * message map; print writes the lines and renews the flags, so it is called once per frame, after
 * the scene's update. The map is held by reference and must outlive the watch.
 */
#include "npcdemoThrown.h"

#include "labText.h"

#include "game/combat/eBombaExplodujaca.h"
#include "game/combat/eggFactory.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <algorithm>

namespace npcdemo {

State* innermostState(const Actor* actor)
{
    const int depth = actor->activePathLength;
    // The path is indexed from the outermost state, so a depth of 3 reads entry 2; a depth out of
    // range gives null instead of a read outside the array.
    if (depth <= 0 || depth > kMaxStateDepth)
        return nullptr;
    return actor->_activePath[depth - 1];
}

namespace {

// The crosshair of a bomb: its scale and alpha, and whether it is hidden.
std::string crosshairOf(Actor* egg)
{
    auto* bomb = static_cast<eBombaExplodujaca*>(egg->findGadget(&eBombaExplodujaca::_TypeInfo));
    if (!bomb || !bomb->crosshair)
        return "-";
    const eTransform* c = bomb->crosshair;
    char s[64];
    std::snprintf(s, sizeof s, "crosshair %.3f %.3f%s", shown(c->local.scale), shown(c->alpha),
                  c->flags & 1 ? "" : " hidden");
    return s;
}

} // namespace

ThrownWatch::ThrownWatch(const std::vector<eWeakRef<Actor>>& creatures, std::map<const Actor*, std::string>& told)
    : told(told)
{
    for (Actor* c : creatures) {
        auto* factory = c ? static_cast<eEggsFactory*>(c->findGadget(&eEggsFactory::_TypeInfo)) : nullptr;
        if (!factory)
            continue;
        Pool pool{eWeakRef<eEggsFactory>(factory), {}};
        for (int i = 0; i < factory->getEggCount(); ++i) {
            pool.wasFree.push_back(factory->isFree(i));
            // Indexing makes an empty entry; npcdemo's message trace drops messages to actors
            // without one.
            told[factory->getEgg(i)];
        }
        pools.push_back(pool);
    }
}

void ThrownWatch::print(FILE* csv, unsigned long frame, const std::string& heroTail)
{
    for (Pool& pool : pools) {
        eEggsFactory* factory = pool.factory;
        if (!factory)
            continue;
        // Should the egg count differ from the one at construction, the smaller bound keeps both
        // indices valid.
        const int n = std::min(factory->getEggCount(), int(pool.wasFree.size()));
        for (int i = 0; i < n; ++i) {
            Actor* egg = factory->getEgg(i);
            const bool isFree = factory->isFree(i), wasFree = pool.wasFree[i];
            pool.wasFree[i] = isFree;
            // An egg taken and returned between two calls is free in both and gets no line.
            if (isFree && wasFree)
                continue;
            std::string events = isFree ? "returned" : wasFree ? "taken" : "";
            const std::string& messages = told[egg];
            if (!messages.empty())
                events += (events.empty() ? "" : " ") + messages;
            const ePoint3 p = egg->world.position;
            const State* state = innermostState(egg);
            std::fprintf(csv, "%lu,%s,%.3f,%.3f,%.3f,%.3f,%s,%s,%s,%s\n", frame, *egg->name, shown(p.x), shown(p.y),
                         shown(p.z), yawDegrees(egg->world.rotation), state ? *state->getName() : "-",
                         crosshairOf(egg).c_str(), events.c_str(), heroTail.c_str());
        }
    }
}

} // namespace npcdemo
