#include "game/ctrlsLayoutInVM.h"

#include "core/Logf.h"
#include "platform/vmuser.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"

#include <iostream>
#include <new>

eChangeCtrlsLayoutInVM::eChangeCtrlsLayoutInVM(void* regionStart, unsigned regionSize)
    : start(static_cast<unsigned char*>(regionStart)), cursor(start), size(regionSize)
{
}

int eChangeCtrlsLayoutInVM::action(eNode* node)
{
    eTraverseAction2::action(node);
    if (node->instanceOf(&ePivot::_TypeInfo) && !node->instanceOf(&eScene::_TypeInfo)) {
        auto* pivot = static_cast<ePivot*>(node);
        eCollectNodeWithCtrl collect;
        pivot->traverse(collect);
        changePivotCtrlsLayout(pivot->trackCount(), collect.nodes);
    }
    return 0;
}

void eChangeCtrlsLayoutInVM::changePivotCtrlsLayout(int trackCount, eArray<eNode*>& nodes)
{
    for (int i = 0; i < trackCount; ++i) {
        for (eNode* node : nodes) {
            if (node->instanceOf(&eTransform::_TypeInfo)) {
                eCtrl<eSRP>* c = static_cast<eTransform*>(node)->ctrl;
                if (c && c->instanceOf(&eMultiCtrl<eCtrl<eSRP>>::_TypeInfo))
                    processMultiCtrl(static_cast<eMultiCtrl<eCtrl<eSRP>>*>(c), i);
                else if (i == 0)
                    processCtrl(c);
            }
            eCtrl<float>* v = node->visCtrl;
            if (v && v->instanceOf(&eMultiCtrl<eCtrl<float>>::_TypeInfo))
                processMultiCtrl(static_cast<eMultiCtrl<eCtrl<float>>*>(v), i);
            else if (i == 0)
                processCtrl(v);
        }
    }
}

void eChangeCtrlsLayoutInVM::processMultiCtrl(eMultiCtrl<eCtrl<float>>* ctrl, int track)
{
    if (track < ctrl->tracks.count)
        processCtrl(ctrl->tracks[track]);
}

void eChangeCtrlsLayoutInVM::processMultiCtrl(eMultiCtrl<eCtrl<eSRP>>* ctrl, int track)
{
    if (track < ctrl->tracks.count)
        processCtrl(ctrl->tracks[track]);
}

void eChangeCtrlsLayoutInVM::processCtrl(eCtrlBase* ctrl)
{
    if (!ctrl)
        return;
    if (ctrl->instanceOf(&eSRPCombineCtrl::_TypeInfo)) {
        auto* c = static_cast<eSRPCombineCtrl*>(ctrl);
        processCtrl(c->getPosCtrl());
        processCtrl(c->getRotCtrl());
        processCtrl(c->getSclCtrl());
    } else if (ctrl->instanceOf(&eXYZPoint3Ctrl::_TypeInfo)) {
        auto* c = static_cast<eXYZPoint3Ctrl*>(ctrl);
        processCtrl(c->getXCtrl());
        processCtrl(c->getYCtrl());
        processCtrl(c->getZCtrl());
    } else if (ctrl->instanceOf(&eXYZEulerRotation::_TypeInfo)) {
        auto* c = static_cast<eXYZEulerRotation*>(ctrl);
        processCtrl(c->getXCtrl());
        processCtrl(c->getYCtrl());
        processCtrl(c->getZCtrl());
    } else if (ctrl->instanceOf(eFloatLeafCtrl::getClassType())) {
        processKeyArray(static_cast<eFloatLeafCtrl*>(ctrl)->getKeyArray());
    } else if (ctrl->instanceOf(eRotationLeafCtrl::getClassType())) {
        processKeyArray(static_cast<eRotationLeafCtrl*>(ctrl)->getKeyArray());
    } else if (ctrl->instanceOf(ePoint3LeafCtrl::getClassType())) {
        processKeyArray(static_cast<ePoint3LeafCtrl*>(ctrl)->getKeyArray());
    }
}

void eChangeCtrlsLayoutInVM::processKeyArray(eArray<eKey<float>>& keys)
{
    moveKeys(keys);
}

void eChangeCtrlsLayoutInVM::processKeyArray(eArray<eKey<eQuat>>& keys)
{
    moveKeys(keys);
}

void eChangeCtrlsLayoutInVM::processKeyArray(eArray<eKey<ePoint3>>& keys)
{
    moveKeys(keys);
}

template <class K> void eChangeCtrlsLayoutInVM::moveKeys(eArray<K>& keys)
{
    const auto* storage = reinterpret_cast<const unsigned char*>(keys.data);
    // A controller reached twice (shared by nodes or tracks) moves once.
    if (storage >= start && storage < start + size)
        return;
    const int n = keys.count;
    const unsigned long bytes = (unsigned long)n * sizeof(K);
    if (bytes > size - used())
        errorf("No memory for key data (used %6.2f kB, avail %6.2f kB).", (used() + bytes) / 1024.0, size / 1024.0);
    K* from = keys.data;
    K* to = reinterpret_cast<K*>(cursor);
    for (int i = 0; i < n; ++i)
        new (to + i) K(from[i]);
    if (vmIsArenaPointer(from)) {
        // The arena is emptied as a whole at the next load; only the keys go.
        for (int i = 0; i < n; ++i)
            from[i].~K();
        keys.data = nullptr;
        keys.count = keys.capacity = 0;
    } else {
        // Keys of a copied controller live on the heap.
        keys.create(0, 0);
    }
    // An empty array takes the cursor too, unless that is the region's end,
    // which no range check could tell from heap storage.
    keys.data = cursor < start + size ? to : nullptr;
    keys.count = keys.capacity = n;
    cursor += bytes;
}

int eCollectNodeWithCtrl::action(eNode* node)
{
    if (node->instanceOf(&ePivot::_TypeInfo)) {
        // A nested pivot lays out its own subtree with its own tracks.
        if (pivotMet)
            return 1;
        pivotMet = true;
    }
    eTraverseAction2::action(node);
    if ((node->instanceOf(&eTransform::_TypeInfo) && static_cast<eTransform*>(node)->ctrl) || node->visCtrl)
        nodes.add(node);
    return 0;
}

void changeCtrlsLayoutInVM()
{
    unsigned long size = 0;
    void* region = vmallocKeyData(size);
    if (!region)
        return;
    eChangeCtrlsLayoutInVM layout(region, unsigned(size));
    if (eScene* scene = eScene::current())
        scene->traverse(layout);
    std::cout << "total used in key data: " << float(layout.used()) / 1024.0f << " kB\n";
}
