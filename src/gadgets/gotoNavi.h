// eGotoNavi: the hero's walk request. Another actor sends the hero "goto" or
// "run" with a marker node; the hero's walking mode walks (or runs) there
// instead of reading the stick and, on arrival, has this gadget tell the
// requester "heroNaviReached". The gadget only holds the request.
#pragma once

#include "scene/Transform.h"
#include "script/Gadget.h"

class eGotoNavi : public Gadget {
    E_TYPE(eGotoNavi)
    E_HANDLER()
public:
    eGotoNavi();
    ~eGotoNavi() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor*, State*) override {}
    void restart() override;

    // The marker to reach; null while no walk is requested (or once the
    // marker or the requester has gone).
    eTransform* getTarget() const { return target; }
    bool isRun() const { return run; }
    // Tells the requester "heroNaviReached" and drops the request.
    void notifyTargetReached();

private:
    // Both die independently of the hero: held so that they read null then.
    eWeakRef<eRefCounter> requester;
    eWeakRef<eTransform> target;
    bool run = false;
};

extern unsigned eGotoNavi_ClassID;
