#include "scene/EventSys.h"

#include "core/messages.h"

#include <typeinfo>
#include <utility>

E_REGISTER_CLASS(eEventSys, 0xe7e42595, eObject, &eEventSys::handler)

bool eEventSys::_IsLogEnabled = false;

int eEventSys::handler(eObject* self, eMsg* msg)
{
    if (const eString* option = optionOf(msg); option && *option == "-noeslog") {
        _IsLogEnabled = false;
        return 1;
    }
    return eObject::handler(self, msg);
}

namespace {

// p as a counted object that some reference owns; null otherwise (a count
// taken and dropped on an object nobody owns yet would delete it).
template <class T>
eRefCounter* countedObject(T* p)
{
    auto* counted = dynamic_cast<eRefCounter*>(p);
    return counted && counted->getRefCount() > 0 ? counted : nullptr;
}

} // namespace

void eEventSys::run(LatentAction& entry)
{
    if (entry.executable)
        entry.executable->immediateExec(entry.sender);
    else
        entry.eAction::immediateExec(entry.sender);
}

void eEventSys::schedule(eExecable* executable, eObject* sender, float delay)
{
    // A delay that is not a number counts as none: queued, it would sit on
    // top of the heap for ever and hold back every later send.
    if (!(delay > 0.0f)) {
        executable->immediateExec(sender);
        return;
    }
    LatentAction entry;
    entry.dueTime = clock + delay;
    entry.sender = sender;
    entry.senderHold = countedObject(sender);
    eAction* action = dynamic_cast<eAction*>(executable);
    if (action && typeid(*action) == typeid(eAction))
        static_cast<eAction&>(entry) = *action;
    else
        entry.executable = executable;
    entry.executableHold = countedObject(executable);
    insert(std::move(entry));
}

void eEventSys::exchange(int i, int j)
{
    std::swap(queue[i - 1], queue[j - 1]);
}

void eEventSys::insert(LatentAction&& entry)
{
    queue.add(LatentAction());
    queue[queue.count - 1] = std::move(entry);
    int n = queue.count;
    while (n != 1) {
        const int p = n / 2;
        if (due(p) <= due(n))
            break;
        exchange(p, n);
        n = p;
    }
}

void eEventSys::removeTop()
{
    const int n = queue.count;
    if (n > 1)
        queue[0] = std::move(queue[n - 1]);
    queue.pop();
    const int count = queue.count;
    int i = 1;
    for (;;) {
        int c = 2 * i;
        if (c > count)
            break;
        if (c + 1 <= count && due(c + 1) < due(c))
            c = c + 1;
        if (due(i) <= due(c))
            break;
        exchange(i, c);
        i = c;
    }
}

void eEventSys::update(float dt)
{
    clock += dt;
    while (queue.count && due(1) < clock) {
        // The send runs from a copy: sends it makes may grow the queue.
        LatentAction running = queue[0];
        const unsigned before = restarts;
        run(running);
        // A restart during the send has already dropped the entry.
        if (restarts == before && queue.count)
            removeTop();
    }
}

void eEventSys::restart()
{
    clock = 0.0f;
    queue.create(0, 0);
    ++restarts;
}
