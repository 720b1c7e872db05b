// Visibility sets, built from node names once a level's scene is loaded.
// Pieces of the scene that can be switched off are nodes named "VS-…"; box
// zones named "SW:…" (a doorway), "ZS:…" (the region the hero starts in) and
// "MF:…" (a region inside which parts are shown) list which parts they show.
// createVS turns those lists into ordinary "enable" and "disable" enter and
// leave actions of the zones; at play time only the zones run.
//
// A zone's item list is its name from the fourth character on: items split
// at ";", white space skipped only right after each ";". "*" is every part,
// "-name" the node "VS-name" negated, "name" the node "VS-name".
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Node.h"

class eBoxZone;
class eScene;

class ePim2VS : public eTraverseAction {
public:
    // The "VS-" nodes, in traversal order.
    eArray<eRef<eNode>> vzones;
    eArray<eRef<eBoxZone>> startZones;
    eArray<eRef<eBoxZone>> switches;
    eArray<eRef<eBoxZone>> forwarders;

    ePim2VS() = default;
    ePim2VS(const ePim2VS&) = delete;
    ePim2VS& operator=(const ePim2VS&) = delete;
    ~ePim2VS() override = default;

    // Collects parts and zones; 1 skips the child of a wrapping group.
    int action(eNode* node) override;
    virtual void begin() {}
    // Turns what was collected into actions (nothing without parts or
    // without a start zone).
    virtual void end();
    // Splits the doorway into an enabling and a disabling slab.
    virtual void processSwitch(eBoxZone* sw);
    virtual void processStartZone(eBoxZone* zone);
    virtual void processForwarder(eBoxZone* zone);
    // Adds the enable/disable pair for node to a and b (either may be null;
    // a == b is a forwarder).
    virtual void addActions(eBoxZone* a, eBoxZone* b, eNode* node, bool negated);
    // Walks the item list of source's name and adds each item's actions.
    virtual void processNames(eBoxZone* a, eBoxZone* b, eBoxZone* source);

    // The first part named "VS-" + item; fatal when none is.
    int findVZoneIndex(const eString& item, const eString& zoneName);
};

// Builds the visibility sets of the scene.
void createVS(eScene* scene);
