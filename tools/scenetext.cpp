/*
 * Writes a scene tree as indented text in one depth-first walk. A node gets a heading line, then
 * further lines chosen by runtime type tests, then its children one level deeper. The tests are
 * not exclusive, so a node's details add up when it passes several of them. Small helpers turn
 * numbers, placements, animation and script state into the text of those lines.
 */
#include "scenetext.h"

#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace {

std::string num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", double(v + 0.0f)); // no "-0.0000"
    return b;
}

// The rotation is written as the raw quaternion in x, y, z, w order, not as angles.
std::string placement(const eSRP& p)
{
    const eQuat& r = p.rotation;
    return "pos (" + num(p.position.x) + " " + num(p.position.y) + " " + num(p.position.z) + ") rot (" + num(r.x) +
           " " + num(r.y) + " " + num(r.z) + " " + num(r.w) + ") scale " + num(p.scale);
}

void printAnimate(std::ostream& os, const std::string& pad, ePivot* p)
{
    os << pad << "animate rate " << num(p->computeRate()) << " paused " << int(p->paused) << " startFrame "
       << num(p->startFrame) << " playOnRestart " << int(p->playOnRestart) << "\n";
    // An empty track slot is passed over but still counts in i, so the numbers printed stay the
    // ones getTrack takes and a state's aID refers to.
    for (int i = 0; i < p->trackCount(); ++i) {
        const eTrack* t = p->getTrack(i);
        if (t)
            os << pad << "  track " << i << " \"" << t->name << "\" " << num(t->interval.start) << ".."
               << num(t->interval.end) << " loop " << t->loopType << "\n";
    }
    for (auto* item = p->states.head; item; item = item->next) {
        const eAnimState* s = item->value;
        const eTrack* t = p->getTrack(s->aID);
        os << pad << "  state " << s->aID;
        // A state whose aID yields no track is still listed, with its number but without a name.
        if (t)
            os << " \"" << t->name << "\"";
        os << " time " << num(s->time)
           << " citt " << num(s->citt) << " cott " << num(s->cott) << " w " << num(s->w) << " blend "
           << num(s->bt) << "\n";
    }
}

// The script's class and the active path's states joined by "::".
void printScript(std::ostream& os, const std::string& pad, Actor* a)
{
    const Namespace* ns = a->getNamespace();
    if (!ns)
        return;
    std::string path;
    // Stops at kMaxStateDepth even if activePathLength is larger. Entries A and B give "A::B", and
    // a null entry shows as <null> instead of being followed.
    for (int i = 0; i < a->activePathLength && i < kMaxStateDepth; ++i)
        path += (i ? "::" : "") + std::string(a->_activePath[i] ? *a->_activePath[i]->getName() : "<null>");
    os << pad << "script \"" << ns->getName() << "\" path " << (path.empty() ? "<empty>" : path) << "\n";
}

void printNode(std::ostream& os, eNode* n, int depth)
{
    const std::string pad(size_t(depth) * 2, ' ');
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%08x", n->flags);
    os << pad << n->getType()->getName() << " \"" << n->name << "\" flags " << flags << "\n";
    if (n->instanceOf(&eTransform::_TypeInfo)) {
        auto* t = static_cast<eTransform*>(n);
        os << pad << "  local " << placement(t->local) << "\n";
        os << pad << "  world " << placement(t->world) << "\n";
    }
    if (n->instanceOf(&eProxy::_TypeInfo)) {
        auto* p = static_cast<eProxy*>(n);
        os << pad << "  target \"" << p->targetName << "\"" << eProxy::categoryLabel(p->category) << "\n";
    }
    if (n->instanceOf(&ePivot::_TypeInfo))
        printAnimate(os, pad + "  ", static_cast<ePivot*>(n));
    if (n->instanceOf(&Actor::_TypeInfo))
        printScript(os, pad + "  ", static_cast<Actor*>(n));
    // Children come last, after this node's own lines. At depth 2 the node's heading starts with
    // four blanks and a child's with six.
    if (n->instanceOf(&eGroup::_TypeInfo)) {
        auto* g = static_cast<eGroup*>(n);
        for (int i = 0; i < g->children.count; ++i)
            printNode(os, g->children[i], depth + 1);
    }
}

} // namespace

void printSceneTree(std::ostream& os, eNode* root)
{
    // printNode reads its node at once, so a null root has to be caught here; children are passed
    // on without such a check.
    if (root)
        printNode(os, root, 0);
}
