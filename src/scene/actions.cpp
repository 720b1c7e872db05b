#include "scene/actions.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/EventSys.h"
#include "scene/SceneLink.h"

E_REGISTER_CLASS(eActionTable, 0xfc00, eRefCounter, &eObject::handler)

eAction::eAction(eRefCounter* t, const eString& m, eRefCounter* p, float d, bool o)
    : target(t), msgName(m), param(p), delay(d), once(o)
{
}

void eAction::exec(eObject* sender, eObject*)
{
    if (!enabled)
        return;
    // A once-action is spent before its send: a send that fires the same table
    // again must not fire it a second time (that recursion never ends), and
    // nothing of this action is touched after a send that may end its table.
    if (once)
        enabled = false;
    if (eSceneLink* scene = eSceneLink::current())
        scene->getEventSys().schedule(this, sender, delay);
    else if (delay <= 0.0f)
        immediateExec(sender);
    else
        warningf("eAction::exec(): no scene to delay \"%s\" in.", *msgName);
}

void eAction::immediateExec(eObject* sender)
{
    if (!target)
        return;
    if (param) {
        eRefMsg msg(msgName, param);
        if (sender)
            sender->send(target, &msg);
        else
            target->vhandler(&msg);
    } else {
        eMsg msg(msgName);
        if (sender)
            sender->send(target, &msg);
        else
            target->vhandler(&msg);
    }
}

eActionTable::eActionTable(eActionTable& source, eCloner& cloner) : eRefCounter(source, cloner)
{
    cloneFrom(source, cloner);
}

void eActionTable::restart()
{
    for (eAction& a : actions)
        a.enabled = true;
}

void eActionTable::exec(eObject* sender, eObject* other)
{
    // A send may end the table's owner: a counted table stays until the loop
    // ends. By index: a send may add to the table.
    eRef<eActionTable> keep(getRefCount() > 0 ? this : nullptr);
    for (int i = 0; i < actions.count; ++i)
        actions[i].exec(sender, other);
}

void eActionTable::cloneFrom(eActionTable& source, eCloner& cloner)
{
    actions.create(0, 0);
    for (int i = 0; i < source.actions.count; ++i) {
        const eAction& s = source.actions[i];
        eAction copy;
        copy.target = cloner.clone(static_cast<eRefCounter*>(s.target));
        copy.param = cloner.clone(static_cast<eRefCounter*>(s.param));
        copy.msgName = s.msgName;
        copy.delay = s.delay;
        copy.once = s.once;
        copy.enabled = s.enabled;
        copy.targetName = s.targetName;
        actions.add(copy);
    }
}

void eActionTable::serialize(eArchive& ar)
{
    int count = actions.count;
    ar.swap4(&count);
    if (ar.isLoading()) {
        // Each action takes at least its three tags, the delay and two bytes.
        const unsigned n = ar.checkCount(unsigned(count), 18);
        actions.create(0, int(n));
        for (unsigned i = 0; i < n; ++i) {
            actions.add(eAction());
            eAction& a = actions[int(i)];
            ar << a.target;
            if (a.target)
                a.targetName = "";
            else if (ar.version() >= 104)
                ar << a.targetName;
            else
                a.targetName = "$observer";
            ar << a.msgName;
            ar << a.param;
            ar.swap4(&a.delay);
            ar.swap1(&a.once);
            ar.swap1(&a.enabled);
        }
        return;
    }
    for (eAction& a : actions) {
        ar << a.target;
        if (a.target)
            a.targetName = "";
        else if (ar.version() >= 104)
            ar << a.targetName;
        ar << a.msgName;
        ar << a.param;
        ar.swap4(&a.delay);
        ar.swap1(&a.once);
        ar.swap1(&a.enabled);
    }
}
