/*
 * Gives scene tree members their default behaviour: flags, bounds, drawing, messages and archive
 * records. Changes travel upward: a dirty mark climbs the parent links and the sphere is rebuilt
 * when getSphBound() next asks, while draw pass and collision changes are reported to the parent
 * group. Enabling uses two bits, a live one and the one restart() copies back; commit(), begin()
 * and loading write the second. The collision box may be shared, so setALBox() and the destructor
 * release it through dropALBox().
 */
#include "scene/Node.h"

#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "render/DrawContext.h"
#include "scene/Group.h"
#include "scene/Transform.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

E_REGISTER_CLASS(eNode, 0x8000, ePrimitive, &eNode::handler)

unsigned long long eNode_PlacementGeneration = 1;
int eNode::_InstanceCount = 0;
bool eNode::_IsDumpVisCtrlEnabled = false;

bool isKindOfClassNamed(const eObject* object, const char* className)
{
    if (!object)
        return false;
    for (const eTypeInfo* t = object->getType(); t; t = t->parent)
        if (std::strcmp(t->name, className) == 0)
            return true;
    return false;
}

eNode::eNode()
{
    ++_InstanceCount;
}

eNode::eNode(const eString& n, eGroup* p) : name(n)
{
    ++_InstanceCount;
    if (p)
        p->attachChild(this, -1);
}

// The parent links are not copied, so a clone starts outside any group. Sphere and flags are
// copied together, which keeps the dirty bit true to the sphere.
eNode::eNode(eNode& source, eCloner& cloner)
    : ePrimitive(source, cloner), colour(source.colour), name(source.name), flags(source.flags),
      sphBound(source.sphBound), noCollisionFlags(source.noCollisionFlags), alpha(source.alpha)
{
    ++_InstanceCount;
    alBox = cloner.clone(source.alBox);
    if (cloner.shareData)
        visCtrl = source.visCtrl;
    else
        visCtrl = cloner.clone(source.visCtrl);
}

eNode::~eNode()
{
    --_InstanceCount;
    visCtrl = nullptr;
    dropALBox();
}

void* eNode::operator new(std::size_t size)
{
    return ::operator new(size);
}

void eNode::operator delete(void* p)
{
    ::operator delete(p);
}

void eNode::dropALBox()
{
    eRef<eALBox> old(std::move(alBox));
    if (old && old->node == this) {
        // The box may outlive this node (another holder): it must not keep
        // the node in any collider list, nor name it as its owner.
        old->removeFromAxisList();
        old->node = nullptr;
    }
}

void eNode::setALBox(eALBox* box)
{
    // Setting the same box again must do nothing, as dropALBox() would take it off the axis lists
    // and clear its owner.
    if (box == alBox)
        return;
    // Holds the new box while the old one is dropped, in case that release would destroy it. Its
    // owner link is not set here.
    eRef<eALBox> keep(box);
    dropALBox();
    alBox = box;
}

eBox3 eNode::getBox()
{
    // A node reports no box of its own.
    return eBox3(ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f));
}

eString eNode::getFullName() const
{
    eString full = name;
    for (const eNode* p = parent; p; p = p->parent)
        full = p->name + "::" + full;
    return full;
}

void eNode::attachTo(eGroup* group, int index)
{
    group->attachChild(this, index);
}

void eNode::detach()
{
    if (parent)
        parent->detachChild(this);
}

// The mask must stay within NODE_PASS_MASK, since it is merged into the flags as given. The parent
// hears of it only when the pass bits differ from before.
void eNode::setDrawPassMask(unsigned mask)
{
    const unsigned old = flags & NODE_PASS_MASK;
    flags = (flags & ~NODE_PASS_MASK) | mask;
    if (parent && old != mask)
        parent->notifyChildDrawPassChanged();
}

void eNode::setNoCollisionFlags(unsigned mask)
{
    noCollisionFlags = static_cast<unsigned short>(mask & 0xFFFF);
    if (parent)
        parent->notifyChildCollisionChanged();
}

// Stopping at a dirty node relies on its ancestors having been marked already; code that sets the
// bit directly must keep to that.
void eNode::dirtySphBound()
{
    for (eNode* n = this; n && !(n->flags & (NODE_SPH_STATIC | NODE_SPH_DIRTY)); n = n->parent)
        n->flags |= NODE_SPH_DIRTY;
}

const eSphere& eNode::getSphBound()
{
    if (flags & NODE_SPH_DIRTY) {
        recomputeSphBound();
        flags &= ~NODE_SPH_DIRTY;
    }
    return sphBound;
}

eTransform* eNode::getParentTransform()
{
    // Only a found transform is cached; without one the ancestors are searched on each call. The
    // search starts at the parent, so a transform does not answer itself.
    if (!parentTransform) {
        for (eNode* p = parent; p; p = p->parent) {
            if (p->instanceOf(&eTransform::_TypeInfo)) {
                parentTransform = static_cast<eTransform*>(p);
                break;
            }
        }
    }
    return parentTransform;
}

bool eNode::isMsgUpRoutable(const eMsg* msg)
{
    const eString& n = msg->name;
    return n == "murok_stepped_onto" || n == "murok_stepped_out" || n == "destroy" || n == "touch" ||
           n == "untouch";
}

int eNode::handler(eObject* self, eMsg* msg)
{
    eNode* node = static_cast<eNode*>(self);
    const eString& n = msg->name;
    if (node) {
        if (n == "show") {
            node->flags |= NODE_VISIBLE;
            return 1;
        }
        if (n == "hide") {
            node->flags &= ~NODE_VISIBLE;
            return 1;
        }
        if (n == "enable") {
            node->flags |= NODE_ENABLED;
            return 1;
        }
        if (n == "disable") {
            node->flags &= ~NODE_ENABLED;
            return 1;
        }
        // Clears the restart bit too, so restart() leaves the node disabled; after a plain disable
        // it enables the node again if that bit is set.
        if (n == "disableForever") {
            node->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
            return 1;
        }
        // The parent's answer is final: the base handler is not tried for these messages.
        if (node->parent && isMsgUpRoutable(msg))
            return node->parent->vhandler(msg);
    }
    if (n == "enum" && msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        eEnumMsg* e = static_cast<eEnumMsg*>(msg);
        e->enumMsg("show", nullptr);
        e->enumMsg("hide", nullptr);
        e->enumMsg("enable", nullptr);
        e->enumMsg("disable", nullptr);
        e->enumMsg("disableForever", nullptr);
    }
    return eObject::handler(self, msg);
}

void eNode::update(eAnimate* anim, float, float, const eSRP*, bool)
{
    if (visCtrl) {
        alpha = visCtrl->getValue(anim);
        // The threshold is 1/256: an alpha of 0.003 hides the node, 0.004 shows it. With a
        // controller the visible bit is rewritten at each update, so show and hide last only until
        // the next one.
        if (alpha >= 0.00390625f)
            flags |= NODE_VISIBLE;
        else
            flags &= ~NODE_VISIBLE;
    }
}

// Opacity multiplies down the tree: alpha 0.5 under an opacity of 0.5 draws at 0.25, and the old
// value is then put back for whatever is drawn next. An alpha of 0 or less draws nothing.
void eNode::outerDraw(eDrawContext* dc)
{
    if (alpha == 1.0f) {
        innerDraw(dc);
    } else if (alpha > 0.0f) {
        const float before = eDrawContext_opacity;
        eDrawContext_opacity = before * alpha;
        ets_setOpacity(eDrawContext_opacity, dc);
        innerDraw(dc);
        eDrawContext_opacity = before;
        ets_setOpacity(before, dc);
    }
}

// A plain node has no children to skip, so 1 becomes 0 and the caller goes on to the siblings; 2
// and 3 pass through for the caller to act on.
int eNode::traverse(eTraverseAction& action)
{
    const int r = action.action(this);
    return r == 1 ? 0 : r;
}

eString eNode::toString()
{
    eString s;
    s += "[";
    s += getType()->getName();
    s += "]: \"";
    s += name;
    s += "\"[";
    s += alBox ? "+/" : "-/";
    s += (flags & NODE_VISIBLE) ? "V/" : "H/";
    s += isCollide() ? "C" : "_";
    char buf[64];
    std::snprintf(buf, sizeof buf, "{[0x%04X]", unsigned(noCollisionFlags));
    s += buf;
    static const struct {
        unsigned bit;
        char letter;
    } kinds[] = {{0x20, 'H'}, {0x10, 'S'}, {0x08, 'C'}, {0x40, 'E'}, {0x80, 'O'}};
    // A letter shows a collider kind that still collides: a mask of 0x0020 prints _SCEO.
    for (const auto& k : kinds)
        s += (noCollisionFlags & k.bit) ? '_' : k.letter;
    s += "}/";
    static const struct {
        unsigned bit;
        const char *set, *clear;
    } texts[] = {{NODE_ENABLED, "E/", "D/"},    {NODE_WORLD_CHANGED, "WSD/", "_/"}, {NODE_SPH_DIRTY, "SD/", "__/"},
                 {NODE_SPH_STATIC, "SS/", "__/"}, {NODE_NO_VFC, "NoVFC/", "_/"},      {NODE_PASS1, "D1/", "_/"},
                 {NODE_PASS2, "D2/", "_/"},       {NODE_PASS3, "D3/", "_/"},          {NODE_UPDATABLE, "U/", "_/"},
                 {NODE_TRANSIENT, "T", "_"}};
    for (const auto& t : texts)
        s += (flags & t.bit) ? t.set : t.clear;
    std::snprintf(buf, sizeof buf, "] / rc=%i", getRefCount());
    s += buf;
    if (alpha != 1.0f) {
        std::snprintf(buf, sizeof buf, " / alpha=%.2f", double(alpha));
        s += buf;
    }
    return s;
}

void eNode::dump(std::ostream& os, int indent)
{
    const std::string pad(indent > 0 ? indent : 0, ' ');
    os << pad << "+ Node" << toString() << '\n';
    if (eisKeyToggled(58)) {
        // A dirty sphere is recomputed here, after toString() has printed the dirty bit, so this
        // dump changes the node's state.
        const eSphere& s = getSphBound();
        os << pad << "   .sphBound: " << "(" << s.centre.x << ", " << s.centre.y << ", " << s.centre.z << ")"
           << s.radius << '\n';
    }
    if (_IsDumpVisCtrlEnabled && visCtrl) {
        os << (visCtrl->isAnimated() ? "animated vis ctrl: " : "static vis ctrl: ");
        visCtrl->dump(os, indent);
    }
}

int eNode::isect(eIsectAction& action)
{
    return action.isectNode(this);
}

unsigned eNode::vfCull(eDrawContext* dc)
{
    return dc->vfSphereCull(getSphBound());
}

void eNode::recomputeSphBound()
{
    sphBound.radius = -1.0f;
}

// Makes the present enabling the state that restart() brings back.
void eNode::commit()
{
    if (flags & NODE_ENABLED)
        flags |= NODE_RESTART_ENABLED;
    else
        flags &= ~NODE_RESTART_ENABLED;
}

void eNode::begin()
{
    flags |= NODE_RESTART_ENABLED;
}

void eNode::restart(eAnimate*)
{
    if (flags & NODE_RESTART_ENABLED)
        flags |= NODE_ENABLED;
    else
        flags &= ~NODE_ENABLED;
}

void eNode::serialize(eArchive& ar)
{
    ePrimitive::serialize(ar);
    ar << name;
    // The parent link is the group's that lists this node (it sets it when
    // its list is read); the reference in the record is only carried, so a
    // file cannot leave a node naming a group that does not hold it.
    eGroup* fileParent = parent;
    ar.serializeObject(fileParent);
    ar.swap4(&colour);
    if (ar.isLoading() && ar.version() < 86)
        errorf("eNode::serialize(): ar.version() 86 required.");
    if (ar.version() < 130) {
        eBox3 box(ePoint3(1.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, 0.0f));
        ar << box.min << box.max;
        if (ar.isLoading())
            takeOldBoxBound(box);
    }
    ar << alBox;
    ar.swap4(&flags);
    if (ar.isLoading()) {
        // Toggled on load: a record before 90 holds this bit with the opposite sense.
        if (ar.version() < 90)
            flags ^= NODE_ENABLED;
        if (ar.version() < 94)
            flags |= NODE_UPDATABLE;
    }
    // Records before 95 hold no sphere: a save at such a version writes none
    // either, or the fields after it would be read out of place.
    if (ar.version() < 95) {
        if (ar.isLoading())
            dirtySphBound();
    } else {
        if (!ar.isLoading() && sphBound.radius < 0.0f)
            sphBound.centre = ePoint3(0.0f, 0.0f, 0.0f);
        ar << sphBound.centre;
        ar.swap4(&sphBound.radius);
    }
    ar << visCtrl;
    // The old collide bit changes sense at 102: when set, version 101 loads mask 0, which excludes
    // no collider kind, and version 102 loads 0x00FF. From 103 the mask itself is stored.
    if (ar.version() < 102) {
        if (ar.isLoading())
            noCollisionFlags = (flags & NODE_OLD_COLLIDE) ? 0 : 0x00FF;
    } else if (ar.version() == 102) {
        if (ar.isLoading())
            noCollisionFlags = (flags & NODE_OLD_COLLIDE) ? 0x00FF : 0;
    } else {
        ar.swap2(&noCollisionFlags);
    }
    // Set whatever the record held, so restart() enables even a node loaded as disabled, unless
    // commit() has run in between.
    if (ar.isLoading())
        flags |= NODE_RESTART_ENABLED;
}

eNode* findParentWithALbox(eNode* node)
{
    for (eNode* n = node; n; n = n->parent)
        if (n->alBox)
            return n;
    return nullptr;
}
