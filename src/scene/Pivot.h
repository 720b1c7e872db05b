// ePivot: the animated transform. It carries its own animation playback (an
// eAnimate as second base) and applies its placement controller either as
// an absolute placement or as a per-step motion added to its placement (root
// motion). Flag bits decide whether its placement follows its parent's and
// whether its children play its own animate or the one passed down.
#pragma once

#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Transform.h"

// Pivot bits of the node flags word.
enum : unsigned {
    PIVOT_SRP_INHERIT = 0x1000,       // the world placement is local + the parent's
    PIVOT_ANIM_PASSTHROUGH = 0x4000,  // children play the animate passed down
    PIVOT_CTRL_APPLIED = 0x10000,     // update evaluates the placement controller
    PIVOT_CTRL_MOTION = 0x20000,      // ... as a delta added to the placement
    PIVOT_CTRL_BLENDED = 0x40000,     // ... taken from every playing state
    PIVOT_TERMINAL = 0x80000,         // "play" and restart leave the pivot alone
    PIVOT_DEFAULT_FLAGS = 0x71000,
};

class ePivot : public eTransform, public eAnimate {
    E_TYPE(ePivot)
    E_HANDLER()
public:
    using eAnimate::restart;

    // Stored, archived and copied with the pivot; not evaluated by it.
    eArray<eRef<eStrangeController>> attachedCtrls;
    // Set from the local placement when an archive is loaded; restart
    // returns to it.
    eSRP initialSRP{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

    ePivot();
    ePivot(const eString& name, eGroup* parent);
    // Children and placements as a transform; a fresh animate sharing the
    // source's tracks, playing track 0 with two or more tracks and running
    // free otherwise; attached controllers copied through the cloner.
    ePivot(ePivot& source, eCloner& cloner);
    ~ePivot() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    void dump(std::ostream& os, int indent) override;
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    int isect(eIsectAction& action) override;
    void recomputeSphBound() override;
    void commit() override;
    void begin() override;
    void restart(eAnimate* anim) override;
    void postLoadLocalSRP(eArchive& ar) override;
    void applyTransformToModelviewStack(eMatrixStack& stack) override;

    // Runs after the placement controller and before the world placement is
    // settled, when the own animate advanced; an actor runs its script here.
    virtual void updateCallBack(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved);
    // Becomes terminal when the animate has left its restart state.
    virtual void commitPivot();
    virtual void pause() { eAnimate::pause(); }
    virtual void resume() { eAnimate::resume(); }
    virtual void attachCtrl(eStrangeController* ctrl);
    // Removes the first entry equal to ctrl; the others keep their order.
    virtual void detachCtrl(eStrangeController* ctrl);

    const eSRP& getInitialSRP() const { return initialSRP; }
    void setInitialSRP(const eSRP& p) { initialSRP = p; }
    void terminalize() { flags |= PIVOT_TERMINAL; }
    bool isTerminal() const { return (flags & PIVOT_TERMINAL) != 0; }
    // The placement controller's delta for this step (identity without a
    // controller or a playing state).
    eSRP getSRPCtrlDelta();

    eAnimate* getAnimate() { return this; }
};

extern unsigned ePivot_ClassID;
