/*
 * Turns an animation frame into a pair of block indices and a blend fraction. The multi-track form
 * takes the track number and in-track frame from the pivot's newest state and passes that frame to
 * the table entry of the same number. The search there compares the frame with neighbouring
 * interval bounds, so its answers hold only for blocks in increasing time.
 */
#include "scene/BlockIndexCtrl.h"

#include "core/Archive.h"
#include "scene/Pivot.h"

E_REGISTER_CLASS(eBlockIndexCtrl, 0x7007, eRefCounter, &eObject::handler)
// Written by its owner without a class id, so it needs no uid of its own.
E_REGISTER_CLASS(eMultiBlockIndexCtrl, eNoUID, eRefCounter, &eObject::handler)

eBlockIndexCtrl::~eBlockIndexCtrl()
{
    blocks.create(0, 0);
}

void eBlockIndexCtrl::addBlock(int index, float lo, float hi)
{
    Block b;
    b.index = index;
    b.interval = eInterval(lo, hi);
    blocks.add(b);
}

void eBlockIndexCtrl::serialize(eArchive& ar)
{
    serializeArrayCount(ar, blocks, 20);
    for (Block& b : blocks) {
        ar.swap4(&b.index);
        ar.swap4(&b.unread);
        ar.swap4(&b.interval.start);
        ar.swap4(&b.interval.end);
        ar.swap4(&b.unreadFloat);
    }
}

bool eBlockIndexCtrl::update(int& from, int& to, float& fraction, float time) const
{
    const int n = blocks.count;
    if (n == 0)
        return false;
    const Block* b = blocks.data;
    if (time < b[0].interval.start) {
        // Index 0 itself, not the first block's.
        from = to = 0;
        fraction = 0.0f;
        return true;
    }
    if (time >= b[n - 1].interval.start) {
        from = to = b[n - 1].index;
        fraction = 0.0f;
        return true;
    }
    // With block 3 over 0..10 and block 7 over 20..30, frame 5 answers 3, 3 and 0. Frame 15 lies
    // in the gap and answers 3, 7 and (15 - 10) / (20 - 10) = 0.5.
    for (int i = 1; i < n; ++i) {
        if (time < b[i - 1].interval.end) {
            from = to = b[i - 1].index;
            fraction = 0.0f;
            return true;
        }
        if (time < b[i].interval.start) {
            from = b[i - 1].index;
            to = b[i].index;
            // The frame is at or past the previous end and before this start, so the divisor is
            // above zero.
            fraction = (time - b[i - 1].interval.end) / (b[i].interval.start - b[i - 1].interval.end);
            return true;
        }
    }
    return false;
}

eMultiBlockIndexCtrl::~eMultiBlockIndexCtrl()
{
    ctrls.create(0, 0);
}

void eMultiBlockIndexCtrl::serialize(eArchive& ar)
{
    serializeRefArray(ar, ctrls);
    ePivot* p = pivot;
    ar.serializeObject(p);
    if (ar.isLoading())
        pivot = p;
}

bool eMultiBlockIndexCtrl::update(int& from, int& to, float& fraction) const
{
    const ePivot* p = pivot;
    const eAnimState* state = p ? p->headState() : nullptr;
    // A track the table does not cover answers nothing, like a null entry.
    if (!state || state->aID < 0 || state->aID >= ctrls.count)
        return false;
    const eBlockIndexCtrl* c = ctrls.data[state->aID];
    return c && c->update(from, to, fraction, state->citt);
}

eArchive& operator<<(eArchive& ar, eMultiBlockIndexCtrl& ctrl)
{
    ctrl.serialize(ar);
    return ar;
}
