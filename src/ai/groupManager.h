// eGroupManager: the group of the creatures that move on one walk map. It
// keeps the members that registered, in order of registration, and a table
// of named semaphores, boolean flags shared by the whole group.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <vector>

class Actor;

class eGroupManager : public eRefCounter {
    E_TYPE(eGroupManager)
public:
    struct Semaphore {
        eString name;
        bool state = false;
    };

    // Members are held weakly: a member whose node dies leaves the group
    // (its entry reads null and is skipped) instead of dangling.
    std::vector<eWeakRef<Actor>> actors;
    std::vector<Semaphore> semaphores;

    eGroupManager() = default;
    ~eGroupManager() override;

    // The members only: a count, then one object reference each. On load
    // every entry must be an Actor; anything else is a fatal data error
    // naming owner (the map that embeds the group, or null).
    void serialize(eArchive& ar) override;
    void serializeFor(eArchive& ar, const char* owner);

    // Appends a unless it is already a member.
    void registerActor(Actor* a);
    // Sets the state of the semaphore of that name, appending it when new.
    void setSemaphore(eString name, bool state);
    // The state of the semaphore of that name; fatal when it was never set.
    bool getSemaphore(eString name);
    bool meGet(Actor* a, eString state);
    bool anyGet(eString state);
    // The first member, in registration order, in that state; null if none.
    Actor* getActorByState(eString state);

    // Live members, in registration order.
    int getNumActors() const;
    Actor* getActor(int i) const;
};

extern unsigned eGroupManager_ClassID;
