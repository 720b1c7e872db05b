// Animation key data laid out in the virtual-memory arena at the end of a
// level load. Loading scatters the key arrays of the leaf controllers over the
// arena in load order; this pass copies them into one fresh region at the
// arena's top in animation order (pivot by pivot, track by track), so that
// playing one animation of one pivot reads keys lying together and touches
// few pages. Old copies are left where they are: the arena is emptied as a
// whole at the next level load.
#pragma once

#include "core/Array.h"
#include "scene/Ctrl.h"
#include "scene/sceneActions.h"

class eNode;

class eChangeCtrlsLayoutInVM : public eTraverseAction2 {
public:
    using eTraverseAction2::action;

    unsigned char* start;
    unsigned char* cursor;
    unsigned size;

    eChangeCtrlsLayoutInVM(void* regionStart, unsigned regionSize);

    int action(eNode* node) override;

    // The keys of the collected nodes' controllers, track by track: for track
    // i, each node's placement and then visibility controller of that track;
    // controllers that are not per track go with track 0.
    void changePivotCtrlsLayout(int trackCount, eArray<eNode*>& nodes);
    void processCtrl(eCtrlBase* ctrl);
    void processMultiCtrl(eMultiCtrl<eCtrl<float>>* ctrl, int track);
    void processMultiCtrl(eMultiCtrl<eCtrl<eSRP>>* ctrl, int track);
    void processKeyArray(eArray<eKey<float>>& keys);
    void processKeyArray(eArray<eKey<eQuat>>& keys);
    void processKeyArray(eArray<eKey<ePoint3>>& keys);

    unsigned used() const { return unsigned(cursor - start); }

private:
    template <class K> void moveKeys(eArray<K>& keys);
};

// Lists the nodes under one pivot that carry a placement controller
// (transforms) or a visibility controller, leaving nested pivots to their own
// visit.
class eCollectNodeWithCtrl : public eTraverseAction2 {
public:
    using eTraverseAction2::action;

    bool pivotMet = false;
    eArray<eNode*> nodes;

    int action(eNode* node) override;
};

// Lays out the key data of the current scene in the region vmallocKeyData
// gives, then prints the bytes used. Key data that would not fit is fatal.
void changeCtrlsLayoutInVM();
