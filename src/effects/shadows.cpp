#include "effects/shadows.h"

#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "render/DrawContext.h"
#include "render/Environment.h"
#include "render/Observer.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

E_REGISTER_CLASS(eShadowManager, 0x54ad0307, eNode, &eShadowManager::handler)
E_REGISTER_CLASS(eShadowCaster, 0x54ad0300, Gadget, &eShadowCaster::handler)

static GadgetMembers shadowCasterMembers(
    &eShadowCaster::_TypeInfo,
    {
        gadgetMember<&eShadowCaster::hideMesh>(eShadowCaster::HIDE_MESH_KEY),
        gadgetMember<&eShadowCaster::mesh>(eShadowCaster::MESH_KEY),
        gadgetMember<&eShadowCaster::sbOffsetX>(eShadowCaster::SB_OFFSET_X_KEY),
        gadgetMember<&eShadowCaster::sbOffsetY>(eShadowCaster::SB_OFFSET_Y_KEY),
        gadgetMember<&eShadowCaster::sbOffsetZ>(eShadowCaster::SB_OFFSET_Z_KEY),
        gadgetMember<&eShadowCaster::sbRadius>(eShadowCaster::SB_RADIUS_KEY),
        gadgetMember<&eShadowCaster::secondSphereDist>(eShadowCaster::SECOND_SPHERE_DIST_KEY),
        gadgetMember<&eShadowCaster::numSimpleVerts>(eShadowCaster::NUM_SIMPLE_VERTS_KEY),
        gadgetMember<&eShadowCaster::simpleRadius>(eShadowCaster::SIMPLE_RADIUS_KEY),
        gadgetMember<&eShadowCaster::simpleOffset>(eShadowCaster::SIMPLE_OFFSET_KEY),
    });

eShadowManager* eShadowManager::_Current = nullptr;
bool eShadowManager::_NoSV = false;

namespace {

constexpr unsigned kNoCollision = 0x00FF;

// The lowest entry of pending that is actor, or -1.
int findPending(const eArray<eRef<Actor>>& pending, const Actor* actor)
{
    for (int i = 0; i < pending.count; ++i)
        if (pending[i] == actor)
            return i;
    return -1;
}

// Removes entry i; the last entry moves into its place.
void removePending(eArray<eRef<Actor>>& pending, int i)
{
    const int last = pending.count - 1;
    if (i != last)
        pending[i] = pending[last];
    pending[last] = nullptr;
    pending.count = last;
}

// Moves node under parent at index (-1: the end), keeping it alive between.
void moveChild(eGroup* parent, eNode* node, int index)
{
    eRef<eNode> keep(node);
    if (eGroup* from = node->getParent())
        from->detachChild(node);
    parent->attachChild(node, index);
}

bool isVisibilitySet(const eNode* node)
{
    const char* name = *node->getName();
    return std::strncmp(name, "VS-", 3) == 0 || std::strncmp(name, "#vs", 3) == 0;
}

} // namespace

// ---- eShadowManager

eShadowManager::eShadowManager()
{
    setName("$ShadowManager");
    flags |= NODE_PASS1 | NODE_NO_VFC;
    _Current = this;
}

eShadowManager::~eShadowManager()
{
    if (_Current == this)
        _Current = nullptr;
    casters.create(0, 0);
    beginPass = nullptr;
    endPass = nullptr;
}

void eShadowManager::addCaster(eShadowCaster* caster)
{
    if (!_Current)
        new eShadowManager;
    _Current->casters.add(eRef<eShadowCaster>(caster));
}

void eShadowManager::removeCaster(eShadowCaster* caster)
{
    eShadowManager* m = _Current;
    if (!m)
        return;
    for (int i = 0; i < m->casters.count; ++i) {
        if (m->casters[i] != caster)
            continue;
        // The later entries move down one place.
        eRef<eShadowCaster> keep(caster);
        for (int j = i + 1; j < m->casters.count; ++j)
            m->casters[j - 1] = m->casters[j];
        m->casters[m->casters.count - 1] = nullptr;
        --m->casters.count;
        return;
    }
}

void eShadowManager::postBegin()
{
    if (_Current)
        _Current->configure();
}

int eShadowManager::childIndexCmp(const void* a, const void* b)
{
    const eNode* na = *static_cast<eNode* const*>(a);
    const eNode* nb = *static_cast<eNode* const*>(b);
    const int ia = na->getParent() ? na->getParent()->indexOfChild(const_cast<eNode*>(na)) : -1;
    const int ib = nb->getParent() ? nb->getParent()->indexOfChild(const_cast<eNode*>(nb)) : -1;
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

bool eShadowManager::searchCasters(eGroup* group, eArray<eRef<Actor>>& pending)
{
    for (int i = 0; i < group->getNumChildren(); ++i) {
        eNode* child = group->getIthChild(i);
        if (child->instanceOf(&Actor::_TypeInfo) && findPending(pending, static_cast<Actor*>(child)) >= 0)
            return true;
        if (child->instanceOf(&eGroup::_TypeInfo) && searchCasters(static_cast<eGroup*>(child), pending))
            return true;
    }
    return false;
}

eGroup* eShadowManager::cloneGroup(eGroup* source, Actor* caster)
{
    const unsigned uid = source->getType()->uid;
    eGroup* copy = nullptr;
    if (uid == eEnvironment::_TypeInfo.uid) {
        auto* from = static_cast<eEnvironment*>(source);
        auto* env = new eEnvironment(eString("UntitledEnvironment"));
        env->flags = (env->flags & ~eEnvironment::HAS_FOG) | (from->flags & eEnvironment::HAS_FOG);
        env->fog = from->fog;
        for (int i = 0; i < from->lights.count; ++i)
            env->lights.add(from->lights[i]);
        copy = env;
    } else if (uid == eGroup::_TypeInfo.uid) {
        copy = new eGroup(eString(""), nullptr);
    } else if (uid == eTransform::_TypeInfo.uid || uid == eProxy::_TypeInfo.uid) {
        auto* from = static_cast<eTransform*>(source);
        eTransform* t = nullptr;
        if (uid == eProxy::_TypeInfo.uid) {
            auto* proxy = static_cast<eProxy*>(source);
            auto* p = new eProxy(eString(""), nullptr, proxy->targetName, proxy->category);
            p->flags |= eProxy::LOADED;
            t = p;
        } else {
            t = new eTransform(eString(""), nullptr);
        }
        t->local = from->local;
        t->dirtySphBound();
        t->world = from->world;
        t->ctrl = from->ctrl;
        copy = t;
    } else {
        const eString who = caster ? caster->getFullName() : eString("");
        const eString where = source->getFullName();
        errorf("self shadowing problem. actor: %s (node: %s %s).", *who, source->getType()->getName(), *where);
    }
    copy->setName(source->getName());
    copy->alpha = source->alpha;
    copy->visCtrl = source->visCtrl;
    constexpr unsigned kCopied = NODE_VISIBLE | NODE_ENABLED | NODE_UPDATABLE;
    copy->flags = (copy->flags & ~kCopied) | (source->flags & kCopied);
    copy->setNoCollisionFlags(source->noCollisionFlags);
    return copy;
}

void eShadowManager::collectCasters(Actor* caster, eGroup* group, eArray<eRef<Actor>>& pending, eNode* skip)
{
    const int start = group->getNumChildren();
    if (start == 0)
        return;
    // A child group may gain its copy right behind it during the scan.
    std::vector<char> marks(size_t(2 * start), 0);
    const int room = 2 * start;
    for (int i = 0; i < group->getNumChildren() && i < room; ++i) {
        eNode* child = group->getIthChild(i);
        if (child == skip)
            continue;
        if (child->instanceOf(&Actor::_TypeInfo)) {
            const int at = findPending(pending, static_cast<Actor*>(child));
            if (at >= 0)
                removePending(pending, at);
            else if (child->flags & NODE_PASS1)
                marks[i] = 1;
        } else if (child->instanceOf(&eGroup::_TypeInfo)) {
            if (searchCasters(static_cast<eGroup*>(child), pending))
                collectCasters(caster, static_cast<eGroup*>(child), pending, group);
            else if (child->flags & NODE_PASS1)
                marks[i] = 1;
        } else if (child->flags & NODE_PASS1) {
            marks[i] = 1;
        }
    }
    const int count = group->getNumChildren() < room ? group->getNumChildren() : room;
    int marked = 0;
    for (int i = 0; i < count; ++i)
        marked += marks[i];
    if (marked == 0 || marked == group->getNumChildren())
        return;

    eGroup* parent = group->getParent();
    if (!parent)
        return;
    eRef<eGroup> copy(cloneGroup(group, caster));
    parent->attachChild(copy, parent->indexOfChild(group) + 1);
    // Collected first: moving shifts the indices the marks refer to.
    eArray<eRef<eNode>> moving;
    for (int i = 0; i < count; ++i)
        if (marks[i])
            moving.add(eRef<eNode>(group->getIthChild(i)));
    for (eNode* child : moving)
        moveChild(copy, child, -1);
}

void eShadowManager::configure()
{
    eScene* scene = eScene::current();
    if (!scene)
        return;
    eGroup* root = scene;
    if (eNode* env = scene->getChild(eString("global_env")); env && env->instanceOf(&eGroup::_TypeInfo))
        root = static_cast<eGroup*>(env);

    eArray<eRef<Actor>> pending;
    for (eShadowCaster* caster : casters) {
        Actor* actor = caster->getOwner();
        if (!actor || findPending(pending, actor) >= 0)
            continue;
        // Cross-referenced actors keep their part of the tree as it is.
        Namespace* script = actor->getNamespace();
        if (script && script->getBoolProp("misc.xref", false))
            continue;
        pending.add(eRef<Actor>(actor));
    }

    if (pending.count > 0) {
        eArray<eRef<eNode>> tops;
        while (pending.count > 0) {
            eRef<Actor> actor = pending[0];
            removePending(pending, 0);
            eNode* up = actor;
            while (up != root && up->getParent())
                up = up->getParent();
            if (up != root) {
                const eString a = actor->getFullName();
                const eString r = root->getFullName();
                errorf("%s: shadow caster <%s> located outside hierarchy <%s>.", *getName(), *a, *r);
            }
            eNode* node = actor;
            eGroup* parent = actor->getParent();
            while (parent != root) {
                collectCasters(actor, parent, pending, node);
                node = parent;
                parent = parent->getParent();
            }
            bool known = false;
            for (eNode* top : tops)
                known = known || top == node;
            if (!known)
                tops.add(eRef<eNode>(node));
        }

        std::vector<eNode*> order;
        for (eNode* top : tops)
            order.push_back(top);
        std::qsort(order.data(), order.size(), sizeof(eNode*), &eShadowManager::childIndexCmp);

        const int n = int(order.size());
        const int last = root->indexOfChild(order.back());
        int k = root->getNumChildren() - 1;
        while (k > last && !(root->getIthChild(k)->flags & NODE_PASS1))
            --k;
        const int k0 = k;
        if (k > last) {
            for (int i = n - 1; i >= 0; --i) {
                moveChild(root, order[i], k);
                --k;
            }
        } else {
            for (int i = n - 2, at = last - 1; i >= 0; --i, --at)
                moveChild(root, order[i], at);
        }
        root->attachChild(this, k0 - n + 1);

        if (!beginPass) {
            beginPass = new eShadowCtrl(true);
            beginPass->setName("bgnShadowPass");
            beginPass->flags |= NODE_PASS1;
        }
        if (!endPass) {
            endPass = new eShadowCtrl(false);
            endPass->setName("endShadowPass");
            endPass->flags |= NODE_PASS1;
        }
    }

    for (eShadowCaster* caster : casters) {
        Actor* actor = caster->getOwner();
        if (!actor || !actor->getParent())
            continue;
        eNode* node = actor->getParent();
        while (node->getParent() && !isVisibilitySet(node))
            node = node->getParent();
        caster->visibilityNode = node;
    }
}

void eShadowManager::innerDraw(eDrawContext* dc)
{
    if (_NoSV || casters.count == 0 || !beginPass || !endPass)
        return;
    beginPass->innerDraw(dc);
    // A caster's draw never changes the list, but hold them all the same.
    for (int i = 0; i < casters.count; ++i) {
        eRef<eShadowCaster> caster = casters[i];
        caster->draw(dc);
    }
    endPass->innerDraw(dc);
}

unsigned eShadowManager::vfCull(eDrawContext*)
{
    return 64;
}

int eShadowManager::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (option && *option == "-nosv") {
            _NoSV = true;
            return 1;
        }
    }
    return eNode::handler(self, msg);
}

// ---- eShadowCaster

eShadowCaster::eShadowCaster() = default;

eShadowCaster::~eShadowCaster()
{
    shadow = nullptr;
}

void eShadowCaster::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    visibilityNode = nullptr;
    eShadowManager::addCaster(this);
    shadow = nullptr;

    if (!mesh.isEmpty()) {
        NodeRefLinker linker;
        eNode* found = linker.link(eScene::current(), actor, name + ".mesh", mesh, &eTriMesh::_TypeInfo);
        if (found) {
            eRef<eTriMesh> m(static_cast<eTriMesh*>(found));
            if (!hideMesh) {
                eCloner cloner(eCloner::CopyAll);
                eGeoSet* set = m->geoSet;
                // The copy is skinned by the very bones of the original.
                if (set && set->modifier && set->modifier->instanceOf(&ePhyTriMesh::_TypeInfo))
                    for (const ePhyBone& bone : static_cast<ePhyTriMesh*>(static_cast<eModifier*>(set->modifier))->bones)
                        if (bone.node)
                            cloner.addInstance(bone.node, bone.node);
                eRef<eTriMesh> copy(static_cast<eTriMesh*>(cloner.cloneObject(m)));
                // The volume rewrites its geo set for good: the visible mesh
                // must keep its own.
                if (copy->geoSet && copy->geoSet == m->geoSet)
                    copy->setGeoSet(static_cast<eGeoSet*>(cloner.cloneObject(copy->geoSet)));
                copy->setNoCollisionFlags(kNoCollision);
                if (eGroup* parent = m->getParent())
                    parent->attachChild(copy, parent->indexOfChild(m) + 1);
                copy->setName("#shadow caster");
                m = copy;
            }
            m->flags &= ~NODE_VISIBLE;
            shadow = new eShadowVolume(m);
            if (m->getName() == "pim / main")
                m->setName(eString("#") + m->getName());
        }
    }
    if (!shadow)
        makeSimpleShadow(actor);
}

void eShadowCaster::makeSimpleShadow(Actor* actor)
{
    const int n = numSimpleVerts < 3 ? 3 : numSimpleVerts;
    eGeoSet* set = new eGeoSet;
    set->setVertexCount(n);
    set->setNumTexCoordArrays(0);
    set->beginEdit(eGeoSet::POSITIONS);
    std::vector<ePoint3> p(n);
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * float(M_PI) * float(i) / float(n);
        p[i] = ePoint3(simpleRadius * std::cos(a), simpleRadius * std::sin(a), simpleOffset);
    }
    // One strip alternating between the two ends of the list.
    int lo = 0, hi = n - 1;
    for (int v = 0; v < n; ++v)
        set->positions[0]->data[v] = (v % 2 == 0) ? p[hi--] : p[lo++];
    set->stripLengths = new eGeoArray<unsigned short>(1);
    set->stripLengths->data[0] = (unsigned short)n;
    set->endEdit();

    eRef<eTriMesh> simple(new eTriMesh);
    simple->setName("$simpleShadow");
    simple->setGeoSet(set);
    simple->setNoCollisionFlags(kNoCollision);
    if (actor)
        actor->attachChild(simple, -1);
    shadow = new eShadowVolume(simple);
    simple->flags &= ~NODE_VISIBLE;
}

void eShadowCaster::end(Actor* actor, State* state)
{
    if (shadow) {
        if (!mesh.isEmpty() && shadow->mesh && !hideMesh) {
            eTriMesh* copy = shadow->mesh;
            if (eGroup* parent = copy->getParent())
                parent->detachChild(copy);
        }
        shadow = nullptr;
    }
    eShadowManager::removeCaster(this);
    Gadget::end(actor, state);
}

void eShadowCaster::restart()
{
    enabled = true;
}

bool eShadowCaster::isVisibleFrom(eDrawContext* dc) const
{
    const Actor* actor = owner;
    const eObserver* observer = dc->observer;
    if (!actor || !observer)
        return false;
    ePoint3 c;
    actor->world.toMatrix4().xform43(c, ePoint3(sbOffsetX, sbOffsetY, sbOffsetZ));
    const ePoint3 eye = observer->local.position;
    const ePoint3 toEye = c - eye;
    const float r2 = 2.0f * sbRadius;
    if (toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z < r2 * r2)
        return false;

    ePoint3 v;
    dc->matrixStack.getBottom()->xform43(v, c);
    const ePoint3 d = v - viewLightPos;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const ePoint3 dir = len != 0.0f ? ePoint3(d.x / len, d.y / len, d.z / len) : d;
    const ePoint3 s = v + dir * secondSphereDist;
    // Without a distance from the light the second sphere is the first.
    const float secondRadius = len != 0.0f ? sbRadius * (len + secondSphereDist) / len : sbRadius;
    for (const ePoint4& pl : observer->planes) {
        const float d1 = pl.x * v.x + pl.y * v.y + pl.z * v.z + pl.w;
        const float d2 = pl.x * s.x + pl.y * s.y + pl.z * s.z + pl.w;
        if (d1 < -sbRadius && d2 < -secondRadius)
            return false;
    }
    return true;
}

void eShadowCaster::draw(eDrawContext* dc)
{
    const Actor* actor = owner;
    const eNode* gate = visibilityNode;
    constexpr unsigned kShown = NODE_ENABLED | NODE_VISIBLE;
    if (!shadow || !enabled || !actor || (actor->flags & kShown) != kShown || !gate || (gate->flags & kShown) != kShown)
        return;
    if (!isVisibleFrom(dc))
        return;
    shadow->innerDraw(dc);
}

int eShadowCaster::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("enableShadowCaster", nullptr);
            e->enumMsg("disableShadowCaster", nullptr);
            e->enumAutoBProp3("hideMesh", HIDE_MESH_KEY, false);
            e->enumAutoSProp3("mesh", MESH_KEY, "");
            e->enumAutoFProp3("sbOffsetX", SB_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("sbOffsetY", SB_OFFSET_Y_KEY, 50.0f);
            e->enumAutoFProp3("sbOffsetZ", SB_OFFSET_Z_KEY, 0.0f);
            e->enumAutoFProp3("sbRadius", SB_RADIUS_KEY, 50.0f);
            e->enumAutoFProp3("secondSphereDist", SECOND_SPHERE_DIST_KEY, 200.0f);
            e->enumAutoIProp3("numSimpleVerts", NUM_SIMPLE_VERTS_KEY, 12);
            e->enumAutoFProp3("simpleRadius", SIMPLE_RADIUS_KEY, 32.0f);
            e->enumAutoFProp3("simpleOffset", SIMPLE_OFFSET_KEY, 32.0f);
        }
        return eObject::handler(self, msg);
    }
    if (auto* c = dynamic_cast<eShadowCaster*>(self)) {
        if (msg->name == "enableShadowCaster") {
            c->enabled = true;
            return 1;
        }
        if (msg->name == "disableShadowCaster") {
            c->enabled = false;
            return 1;
        }
    }
    return eObject::handler(self, msg);
}
