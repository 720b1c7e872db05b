/*
 * Turns node names into visibility actions in two phases. While the scene is traversed, action
 * sorts the named nodes into part and zone lists; end then gives actors and loaded proxies a group
 * of their own, splits the doorways and hands the zones to processNames. That method reads a
 * zone's item list and calls addActions, which hangs the enable and disable actions on the zones.
 * The lists must be complete before end runs, because items are looked up by name among the
 * collected parts.
 */
#include "game/pim2vs.h"

#include "core/Logf.h"
#include "scene/Group.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "script/Actor.h"

#include <cstdio>

namespace {

// A script actor or a loaded (non-geometry) proxy is switched as the subtree
// of a group put above it, so that it does not receive the messages itself.
bool needsDummyGroup(const eNode* node)
{
    if (node->instanceOf(&Actor::_TypeInfo))
        return true;
    return node->instanceOf(&eProxy::_TypeInfo) && static_cast<const eProxy*>(node)->category != eProxy::GEOPROXY;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The zone a node with a zone prefix stands for: the node itself, or the
// only child of a group, which then takes the group's name (the group
// becoming "xform of …"). wrapped tells which.
eBoxZone* zoneOf(eNode* node, bool& wrapped)
{
    wrapped = false;
    if (node->instanceOf(&eBoxZone::_TypeInfo))
        return static_cast<eBoxZone*>(node);
    if (!node->instanceOf(&eGroup::_TypeInfo))
        return nullptr;
    eGroup* group = static_cast<eGroup*>(node);
    if (group->getNumChildren() != 1 || !group->getIthChild(0)->instanceOf(&eBoxZone::_TypeInfo))
        return nullptr;
    auto* zone = static_cast<eBoxZone*>(group->getIthChild(0));
    // The zone must take the name before the group's own is changed, as processNames later reads
    // the item list from the zone's name.
    zone->setName(group->getName());
    group->setName("xform of " + group->getName());
    wrapped = true;
    return zone;
}

} // namespace

int ePim2VS::action(eNode* node)
{
    const eString& name = node->getName();
    if (name.startsWith("VS-")) {
        vzones.add(eRef<eNode>(node));
        return 0;
    }
    static const struct {
        const char* prefix;
        eArray<eRef<eBoxZone>> ePim2VS::*list;
    } kinds[] = {
        {"SW:", &ePim2VS::switches},
        {"ZS:", &ePim2VS::startZones},
        {"MF:", &ePim2VS::forwarders},
    };
    for (const auto& kind : kinds) {
        if (!name.startsWith(kind.prefix))
            continue;
        bool wrapped = false;
        if (eBoxZone* zone = zoneOf(node, wrapped)) {
            (this->*kind.list).add(eRef<eBoxZone>(zone));
            // After unwrapping, the child bears the prefixed name too, so visiting it would
            // collect the same zone twice.
            return wrapped ? 1 : 0;
        }
    }
    return 0;
}

void ePim2VS::end()
{
    if (vzones.count == 0) {
        std::printf("no vzones...\n");
        return;
    }
    if (startZones.count == 0) {
        std::printf("no startZones...\n");
        return;
    }
    if (switches.count == 0)
        std::printf("no switches...\n");

    // This must come before the zones are processed: addActions aims at the node's parent, which
    // has to be the new group by then. The group takes the node's old place among its siblings. A
    // node without a parent stays as it is and is switched directly.
    for (eRef<eNode>& ref : vzones) {
        eNode* node = ref;
        eGroup* parent = node->getParent();
        if (!needsDummyGroup(node) || !parent)
            continue;
        eRef<eGroup> dummy(new eGroup("#vs_dummy_group of " + node->getName(), nullptr));
        parent->attachChild(dummy, parent->indexOfChild(node));
        dummy->attachChild(node, -1);
    }
    for (int i = 0; i < switches.count; ++i)
        processSwitch(switches[i]);
    for (int i = 0; i < startZones.count; ++i)
        processStartZone(startZones[i]);
    for (int i = 0; i < forwarders.count; ++i)
        processForwarder(forwarders[i]);
}

void ePim2VS::processSwitch(eBoxZone* sw)
{
    // Our own collection holds one reference and the parent another.
    if (sw->getRefCount() > 2)
        std::printf("WARNING: %s: sw->getRefCount()>2 \n", *sw->getName());

    // For a box from y 0 to 100, h is 50, so e is raised to 100, and m is 50. The lower slab then
    // spans -55 to 45 and the upper one 55 to 155: each is e thick, with a gap of 10 around the
    // middle.
    const eBox3 box = sw->box;
    const float h = 0.5f * (box.max.y - box.min.y);
    const float e = h > 100.0f ? h : 100.0f;
    const float m = 0.5f * (box.min.y + box.max.y);

    eRef<eBoxZone> d(new eBoxZone(eBox3(ePoint3(box.min.x, m + 5.0f, box.min.z), ePoint3(box.max.x, m + e + 5.0f, box.max.z))));
    // Registered again when the half joins the scene below.
    if (eALZoneSensor* sensor = d->getSensor()) {
        sensor->removeFromAxisList();
        if (eALZoneSensor* own = sw->getSensor())
            sensor->setKind(own->getKind());
    }
    sw->box = eBox3(ePoint3(box.min.x, m - e - 5.0f, box.min.z), ePoint3(box.max.x, m - 5.0f, box.max.z));
    // The sensor is fitted to the new box at the next update.
    sw->flags |= NODE_WORLD_CHANGED;
    sw->colour = 0x0000FFFF;
    d->colour = 0x00FFFF00;

    // The list is processed before the renaming below, since the added letter would shift the
    // items away from the fourth character.
    processNames(sw, d, sw);

    const eString name = sw->getName();
    sw->setName("E" + name);
    d->setName("D" + name);
    if (eGroup* parent = sw->getParent())
        parent->attachChild(d, -1);
}

void ePim2VS::processStartZone(eBoxZone* zone)
{
    // With no second zone, entering enables the plain items and disables both the negated ones and
    // the parts the list leaves out.
    processNames(zone, nullptr, zone);
}

void ePim2VS::processForwarder(eBoxZone* zone)
{
    processNames(zone, zone, zone);
}

void ePim2VS::addActions(eBoxZone* a, eBoxZone* b, eNode* node, bool negated)
{
    eNode* target = needsDummyGroup(node) && node->getParent() ? node->getParent() : node;
    eAction enable(target, "enable", nullptr, 0.0f, false);
    eAction disable(target, "disable", nullptr, 0.0f, false);
    if (a && a == b) {
        // A forwarder shows its parts while the hero is inside; a negated
        // item is treated as a plain one.
        a->addEnterAction(enable);
        a->addLeaveAction(disable);
        return;
    }
    // For a plain item, entering a shows the node and entering b hides it. Negation swaps the two;
    // when b is null, only the half that falls to a is added.
    eBoxZone* enabling = negated ? b : a;
    eBoxZone* disabling = negated ? a : b;
    if (enabling)
        enabling->addEnterAction(enable);
    if (disabling)
        disabling->addEnterAction(disable);
}

void ePim2VS::processNames(eBoxZone* a, eBoxZone* b, eBoxZone* source)
{
    const eString zoneName = source->getName();
    const char* text = *zoneName;
    const int length = zoneName.length();
    eArray<bool> visited;
    visited.add(false, vzones.count);

    // In "SW:hall; -yard" the first item runs from 3 to 6 and gives "hall". Then p moves to 8,
    // skips the space to 9, and the last item gives "yard", negated.
    int p = length < 3 ? length : 3;
    for (;;) {
        int q = zoneName.findChar(';', p);
        const int itemEnd = q < 0 ? length : q;
        eString item = zoneName.mid(p, itemEnd - p);
        if (item == "*") {
            for (int i = 0; i < vzones.count; ++i) {
                visited[i] = true;
                addActions(a, b, vzones[i], false);
            }
        } else {
            const bool negated = item.length() > 0 && text[p] == '-';
            if (negated)
                item = zoneName.mid(p + 1, itemEnd - p - 1);
            const int i = findVZoneIndex(item, zoneName);
            visited[i] = true;
            addActions(a, b, vzones[i], negated);
        }
        if (q < 0)
            break;
        p = q + 1;
        while (p < length && isSpace(text[p]))
            ++p;
        // A ";" at the very end adds no item.
        if (p >= length)
            break;
    }

    // A doorway or forwarder leaves unlisted parts alone; a start zone disables them on entry.
    if (b)
        return;
    for (int i = 0; i < vzones.count; ++i)
        if (!visited[i])
            addActions(nullptr, a, vzones[i], false);
}

int ePim2VS::findVZoneIndex(const eString& item, const eString& zoneName)
{
    const eString wanted = "VS-" + item;
    for (int i = 0; i < vzones.count; ++i)
        if (vzones[i]->getName() == wanted)
            return i;
    errorf("'%s' not found [switch: %s]", *item, *zoneName);
}

void createVS(eScene* scene)
{
    std::printf("createVS...\n");
    ePim2VS vs;
    scene->traverse(vs);
    vs.end();
}
