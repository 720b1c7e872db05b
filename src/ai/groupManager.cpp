/*
 * Keeps the members and the named flags of one group, both in plain lists searched from the front.
 * A dead member stays in the list as a null entry until a load rebuilds it, so each walk over the
 * members has to skip such entries. Loading replaces the members but leaves the flags as they
 * stand.
 */
#include "ai/groupManager.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eGroupManager, 0xfa9283, eRefCounter, &eObject::handler)

eGroupManager::~eGroupManager() = default;

void eGroupManager::serialize(eArchive& ar)
{
    serializeFor(ar, nullptr);
}

void eGroupManager::serializeFor(eArchive& ar, const char* owner)
{
    if (!ar.isLoading()) {
        // Members that died are gone from the group: only live ones are written.
        unsigned count = unsigned(getNumActors());
        // The count must equal the number of references written below: with three entries, one of
        // them dead, it is 2.
        ar.swap4(&count);
        for (const eWeakRef<Actor>& a : actors)
            if (Actor* p = a.get()) {
                eSerializable* s = p;
                ar.serializeObject(s);
            }
        return;
    }
    unsigned count = 0;
    ar.swap4(&count);
    // The count comes from the archive, so it passes checkCount before it sizes the reservation.
    count = ar.checkCount(count, 4);
    actors.clear();
    actors.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        eSerializable* s = nullptr;
        ar.serializeObject(s);
        auto* object = dynamic_cast<eObject*>(s);
        if (!object || !object->instanceOf(&Actor::_TypeInfo))
            errorf("%s: the group of walk map \"%s\" lists %s as member %u; members must be actors.", ar.name(),
                   owner ? owner : "?", object ? object->getType()->getName() : "nothing", i);
        actors.emplace_back(static_cast<Actor*>(object));
    }
}

void eGroupManager::registerActor(Actor* a)
{
    if (!a)
        return;
    // Since a is not null here, the entries of dead members cannot match it.
    for (const eWeakRef<Actor>& m : actors)
        if (m.get() == a)
            return;
    actors.emplace_back(a);
}

void eGroupManager::setSemaphore(eString name, bool state)
{
    for (Semaphore& s : semaphores)
        if (s.name == name) {
            s.state = state;
            return;
        }
    semaphores.push_back(Semaphore{name, state});
}

bool eGroupManager::getSemaphore(eString name)
{
    for (const Semaphore& s : semaphores)
        if (s.name == name)
            return s.state;
    errorf("Try to get semaphore %s state, but semaphore is not defined !", *name);
}

bool eGroupManager::meGet(Actor* a, eString state)
{
    // Membership is not checked; the answer is the actor's own state, and false for null.
    return a && a->isInState(*state);
}

bool eGroupManager::anyGet(eString state)
{
    return getActorByState(state) != nullptr;
}

Actor* eGroupManager::getActorByState(eString state)
{
    for (const eWeakRef<Actor>& m : actors)
        if (Actor* a = m.get(); a && a->isInState(*state))
            return a;
    return nullptr;
}

int eGroupManager::getNumActors() const
{
    int n = 0;
    for (const eWeakRef<Actor>& m : actors)
        if (m.get())
            ++n;
    return n;
}

Actor* eGroupManager::getActor(int i) const
{
    // The index counts down on live members only: with entries A, dead, B, index 1 gives B. The
    // index of a member therefore shifts when an earlier one dies.
    for (const eWeakRef<Actor>& m : actors)
        if (Actor* a = m.get(); a && i-- == 0)
            return a;
    return nullptr;
}
