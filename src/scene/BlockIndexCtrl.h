// Block index controllers: a sequence of time blocks, each standing for one
// integer index, with linear transitions in the gaps between blocks. Asked
// for a frame they answer the index to use, the index to blend towards and
// the fraction. The multi-track form picks the block controller of the
// owning pivot's current animation track. The morph modifier follows them.
//
// Records: eBlockIndexCtrl: the block count, then per block the index, an
// unread word, the interval's low and high frame and an unread float (20
// bytes). eMultiBlockIndexCtrl: the table (count, then each entry in object
// form), then the pivot as an object reference; its owner writes it without
// a class id.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"

class ePivot;

class eBlockIndexCtrl : public eRefCounter {
    E_TYPE(eBlockIndexCtrl)
public:
    struct Block {
        int index = 0;
        unsigned unread = 0; // archived and written back unchanged
        eInterval interval{0.0f, 1.0f};
        float unreadFloat = 0.0f; // the same
    };
    // In increasing time; each interval ends before the next one begins.
    eArray<Block> blocks;

    ~eBlockIndexCtrl() override;
    void serialize(eArchive& ar) override;

    // The answer at time; false (outputs untouched) without blocks, or for a
    // time that no comparison places (not a number).
    bool update(int& from, int& to, float& fraction, float time) const;
    void addBlock(int index, float lo, float hi);
};

class eMultiBlockIndexCtrl : public eRefCounter {
    E_TYPE(eMultiBlockIndexCtrl)
public:
    // Not counted: the pivot owns, through its subtree, whoever owns this.
    // Weak, so a pivot that dies first leaves null behind.
    eWeakRef<ePivot> pivot;
    // The block controller of animation track i at index i; entries may be null.
    eArray<eRef<eBlockIndexCtrl>> ctrls;

    ~eMultiBlockIndexCtrl() override;
    void serialize(eArchive& ar) override;

    // The controller of the pivot's newest state's track, at that state's
    // in-track frame; false without a pivot, a state, a table entry for the
    // track or a controller there.
    bool update(int& from, int& to, float& fraction) const;
};

// The owner's form: the record alone, the class fixed by the field.
eArchive& operator<<(eArchive& ar, eMultiBlockIndexCtrl& ctrl);

extern unsigned eBlockIndexCtrl_ClassID;
extern unsigned eMultiBlockIndexCtrl_ClassID;
