/*
 * Swaps placeholder nodes for the objects they name, in one walk of the tree followed by one
 * fix-up of action targets. The walk records action tables and hands the proxy children of the
 * groups it visits to uploadProxy, which gets a copy from the factory and either puts it in the
 * proxy's place or hangs it below the proxy. Each replacement is noted as a pair of old and new
 * node, and fixZones uses these pairs once the walk is over. A kept proxy parks its no-collision
 * mask in the high byte, so setupNoCollisionFlags has to run after the upload.
 */
#include "scene/Proxy.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "scene/Factory.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "scene/TouchSensor.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/actorScript.h"
#include "sound/SndEmiter.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

E_REGISTER_CLASS(eProxy, 0x13454032, eTransform, &eProxy::handler)

eProxy::eProxy(const eString& n, eGroup* p, const eString& target, int c)
    : eTransform(n, p), targetName(target), category(c)
{
}

eProxy::eProxy(eProxy& source, eCloner& cloner)
    : eTransform(source, cloner), targetName(source.targetName), category(source.category)
{
}

eObject* eProxy::clone(eCloner& cloner)
{
    return new eProxy(*this, cloner);
}

void eProxy::serialize(eArchive& ar)
{
    eTransform::serialize(ar);
    ar << targetName;
    ar.swap4(&category);
    // isLoaded looks at the node flags and the children, which belong to the base class, so this
    // test has to stay after the base call.
    if (ar.isLoading() && ar.version() < 127 && !isLoaded())
        noCollisionFlags = 0;
}

const char* eProxy::categoryLabel(int c)
{
    static const char* const labels[] = {" (particle)", " (hero)",     " (unknown)", " (enemy)",
                                         " (fluff)",    " (geoproxy)", " (object)"};
    // The range test guards the array index. Category 2 and the unset -1 both print as unknown,
    // the first from the table and the second from the fallback.
    return c >= PARTICLE && c <= OBJECT ? labels[c] : " (unknown)";
}

void eProxy::dump(std::ostream& os, int indent)
{
    // A negative indent would become a huge unsigned count for std::string, so it is clamped to 0.
    os << std::string(indent > 0 ? indent : 0, ' ') << "& eProxy: " << name << ", " << "target file: " << targetName
       << " " << categoryLabel(category) << '\n';
    eTransform::dump(os, indent);
}

void eProxy::outerDraw(eDrawContext* dc)
{
    if (eisKeyToggled(83))
        return;
    eTransform::outerDraw(dc);
}

int eProxy::handler(eObject* self, eMsg* msg)
{
    // A message that can be routed upwards gets the group's answer alone and is not offered to the
    // children below.
    if (eNode::isMsgUpRoutable(msg))
        return eGroup::handler(self, msg);
    int r = eGroup::handler(self, msg);
    if (r != -1 || !self)
        return r;
    // Messages the group does not take reach what the proxy holds.
    eProxy* proxy = static_cast<eProxy*>(self);
    // The first child that answers something other than -1 ends the search. The counted reference
    // keeps a child alive while its own handler runs, even if the handler detaches it.
    for (int i = 0; i < proxy->children.count; ++i) {
        eRef<eNode> child(proxy->children[i]);
        r = child->vhandler(msg);
        if (r != -1)
            return r;
    }
    return -1;
}

void eProxy::uploadProxies(eGroup* root, unsigned mask, bool bindNames)
{
    if (!mask || !root)
        return;
    LoadProxyObjects walk(mask, bindNames);
    // Holds the root through both the walk and the fix-up.
    eRef<eGroup> keep(root);
    root->traverse(walk);
    // This must follow the whole walk: a table gathered early may aim at a proxy that is replaced
    // only later.
    walk.fixZones(root);
}

// ---------------------------------------------------------------------------

int eRemapEventSysTargets::action(eNode* node)
{
    if (node->instanceOf(&eZone::_TypeInfo)) {
        eZone* zone = static_cast<eZone*>(node);
        tables.add(Gathered{eRef<eNode>(node), &zone->enterActions});
        tables.add(Gathered{eRef<eNode>(node), &zone->leaveActions});
    } else if (node->instanceOf(&eTouchSensor::_TypeInfo)) {
        eTouchSensor* sensor = static_cast<eTouchSensor*>(node);
        for (eActionTable& t : sensor->tables)
            tables.add(Gathered{eRef<eNode>(node), &t});
    }
    return 0;
}

void eRemapEventSysTargets::fixZones(eNode* searchRoot)
{
    root = searchRoot;
    for (int t = 0; t < tables.count; ++t) {
        eActionTable* table = tables[t].table;
        for (int i = 0; i < table->actions.count; ++i) {
            eAction& a = table->actions[i];
            eRefCounter* result = nullptr;
            // Only a null target is looked up by name. A set one is compared by address with the
            // replaced proxies, and targets that are not nodes are left alone.
            if (!a.target) {
                result = findTargetFromString(*a.targetName);
            } else if (a.target->instanceOf(&eNode::_TypeInfo)) {
                for (int k = 0; k < originals.count; ++k)
                    if (static_cast<eRefCounter*>(originals[k]) == a.target) {
                        result = replacements[k];
                        break;
                    }
            }
            // When nothing was found the action keeps the target it had, null included.
            if (result && result != a.target)
                a.target = result;
        }
    }
}

eRefCounter* LoadProxyObjects::findTargetFromString(const char* name)
{
    // Without name binding the target stays null and no warning is printed.
    if (!bindNames)
        return nullptr;
    eNode* found = findNode(root, eString(name));
    if (!found)
        std::printf("WARNING : node '%s' not found.", name);
    return found;
}

int LoadProxyObjects::action(eNode* node)
{
    eRemapEventSysTargets::action(node);
    // A sound emitter's key samples are made ahead of play; proxies are not
    // looked for among its children.
    if (node->instanceOf(&eSndEmiter::_TypeInfo)) {
        static_cast<eSndEmiter*>(node)->getSoundKeys().uploadSamples();
        return 0;
    }
    if (!node->instanceOf(&eGroup::_TypeInfo))
        return 0;
    eGroup* group = static_cast<eGroup*>(node);
    // uploadProxy may replace the child at i while this loop runs. It puts the new node at the
    // same index, so the count holds and no sibling is skipped.
    for (int i = 0; i < group->children.count; ++i) {
        eNode* child = group->children[i];
        if (child->instanceOf(&eProxy::_TypeInfo))
            uploadProxy(static_cast<eProxy*>(child), group);
    }
    if (node->instanceOf(&Actor::_TypeInfo)) {
        Actor* actor = static_cast<Actor*>(node);
        // The placement the actor has now becomes the one restart returns to. The script hook is
        // optional, and an actor that already has a namespace does not go through it.
        actor->setInitialSRP(actor->local);
        if (!actor->getNamespace() && actorScript.reloadScript)
            actorScript.reloadScript(actor);
    }
    return 0;
}

namespace {

// Starts at the parent, never at the node itself, and passes over plain groups, which have no
// placement. Null means that no transform lies above.
eTransform* nearestTransformAbove(eNode* node)
{
    for (eGroup* g = node->getParent(); g; g = g->getParent())
        if (g->instanceOf(&eTransform::_TypeInfo))
            return static_cast<eTransform*>(g);
    return nullptr;
}

} // namespace

void LoadProxyObjects::uploadProxy(eProxy* proxy, eGroup* parent)
{
    // A proxy that already holds its object is skipped, so a second upload does not load it twice.
    if (proxy->isLoaded())
        return;
    const int category = proxy->category;
    // The mask speaks for categories 0 to 31; any other is unknown, and fatal.
    if (category >= 0 && category < 32 && !(mask & (1u << category)))
        return;
    // Strips one leading backslash per round and stores the result in the proxy. The length test
    // stops at one character, so the name is never emptied.
    while (proxy->targetName.length() > 1 && (*proxy->targetName)[0] == '\\')
        proxy->targetName = proxy->targetName.mid(1, proxy->targetName.length() - 1);

    eString key;
    eFactory::Loader loader = nullptr;
    bool actor = false;
    switch (category) {
    case eProxy::PARTICLE:
        key = eString("particle/") + proxy->targetName;
        loader = &loadArchive;
        break;
    case eProxy::HERO:
        // Other hero proxies stay in the tree unloaded, as does this one when names are not bound.
        if (!bindNames || !(proxy->name == "pim01"))
            return;
        proxy->targetName = "powerup/check_point/check_point.def";
        key = proxy->targetName;
        loader = &loadActor;
        actor = true;
        break;
    case eProxy::UNKNOWN:
    case eProxy::ENEMY:
    case eProxy::FLUFF:
    case eProxy::OBJECT:
        key = proxy->targetName;
        loader = &loadActor;
        actor = true;
        break;
    case eProxy::GEOPROXY:
        // The key carries no build path here; loadObjectProxy puts it in front itself.
        key = proxy->targetName;
        loader = &loadObjectProxy;
        break;
    default:
        errorf("%s[%s]: unknown proxy category %i", *proxy->name, *proxy->targetName, category);
    }
    // Tests the final key, after the particle folder or the check point name has been applied.
    if (eFS::climbsOut(*key))
        errorf("%s[%s]: proxy target leaves the disc folder", *proxy->name, *proxy->targetName);

    // A file met again inside what it loaded would load copies of itself
    // without end.
    std::string from = std::to_string(reinterpret_cast<std::uintptr_t>(loader)) + ':' + *key;
    // Only the parent and the groups above it are searched, so siblings may share a file. If A
    // holds a proxy to B and B one to A, the second A finds the first among its ancestors and
    // stops. The loader is part of the identity, so the same key under another loader counts as
    // different.
    for (eNode* n = parent; n; n = n->getParent()) {
        auto it = loadedFrom.find(n);
        if (it != loadedFrom.end() && it->second == from)
            errorf("%s[%s]: proxy file contains a proxy to itself", *proxy->name, *proxy->targetName);
    }

    // On a null result the proxy stays in place without the loaded mark, so a later upload tries
    // it again.
    eRef<eRefCounter> object = theFactory.clone(key, loader);
    if (!object)
        return;
    proxy->flags |= eProxy::LOADED;
    if (object->instanceOf(&eProxy::_TypeInfo))
        errorf("%s: eProxy to eProxy", *proxy->name);
    if (!object->instanceOf(&eNode::_TypeInfo))
        errorf("%s[%s]: %s is not a scene node", *proxy->name, *proxy->targetName, object->getType()->getName());
    eNode* node = static_cast<eNode*>(static_cast<eRefCounter*>(object));
    // Objects from the actor loader take the proxy's name, which is what lets fixZones find them
    // when it binds actions by name.
    if (actor)
        node->setName(proxy->name);
    loadedFrom[node] = from;

    if (node->instanceOf(&eTransform::_TypeInfo) && category != eProxy::GEOPROXY) {
        // The object takes the proxy's place: name, placement, children and index.
        eTransform* t = static_cast<eTransform*>(node);
        if (t->instanceOf(&ePivot::_TypeInfo))
            static_cast<ePivot*>(t)->setInitialSRP(proxy->local);
        t->local = proxy->local;
        t->dirtySphBound();
        // Needs the proxy still attached, since the search follows its parent links. The world
        // placement is set here from the nearest transform above, or equals the local one when
        // there is none.
        eTransform* above = nearestTransformAbove(proxy);
        t->setWorld(above ? t->local + above->world : t->local);
        const int index = parent->indexOfChild(proxy);
        // The counted reference keeps the replaced proxy alive after it leaves the tree, so its
        // address stays unique for the comparison in fixZones.
        originals.add(eRef<eNode>(proxy));
        replacements.add(eRef<eNode>(t));
        // Takes child 0 until none is left, because each detach shrinks the array. The reference
        // carries the child over the moment when it has no parent.
        while (proxy->children.count) {
            eRef<eNode> child(proxy->children[0]);
            proxy->detachChild(child);
            t->attachChild(child, -1);
        }
        parent->detachChild(proxy);
        parent->attachChild(t, index);
        return;
    }
    // The proxy stays and holds the object; its own flags wait in the high
    // byte until setupNoCollisionFlags.
    const unsigned m = proxy->noCollisionFlags;
    proxy->attachChild(node, -1);
    // With m = 0x05 and the mask unchanged by the attach, the result is 0x0505: the parked copy
    // above, the active mask below.
    proxy->setNoCollisionFlags(((m << 8) & 0xFF00) | proxy->noCollisionFlags);
}

// ---------------------------------------------------------------------------

eRef<eRefCounter> loadArchive(const char* path)
{
    eObject* loaded = eArchive::load(path, eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    if (loaded && loaded->instanceOf(&eRefCounter::_TypeInfo))
        return eRef<eRefCounter>(static_cast<eRefCounter*>(loaded));
    // An object without a reference count could not be owned by the result, so it is deleted.
    // After a failed load this deletes null, which does nothing.
    delete loaded;
    return eRef<eRefCounter>();
}

eRef<eRefCounter> loadObjectProxy(const char* name)
{
    // Constructing a scene makes it current, and the archive may hold one, so the present scene is
    // remembered first.
    eScene* before = eScene::current();
    const eString path = eFS::getBuildPath() + name;
    eRef<eRefCounter> root = loadArchive(*path);
    eArray<eRef<eNode>> taken;
    if (root && root->instanceOf(&eGroup::_TypeInfo)) {
        eGroup* g = static_cast<eGroup*>(static_cast<eRefCounter*>(root));
        // Each child is referenced by taken before it is detached, so it outlives the root
        // released below.
        while (g->children.count) {
            taken.add(g->children[0]);
            g->detachChild(taken[taken.count - 1]);
        }
    }
    root = nullptr;
    if (before)
        before->setAsCurrent();
    if (taken.count == 0)
        return eRef<eRefCounter>();
    if (taken.count == 1)
        return eRef<eRefCounter>(static_cast<eNode*>(taken[0]));
    eRef<eGroup> group(new eGroup);
    group->setName(name);
    for (eRef<eNode>& n : taken)
        group->attachChild(n, -1);
    return eRef<eRefCounter>(static_cast<eGroup*>(group));
}

// ---------------------------------------------------------------------------

namespace {

class PropagateFlags : public eTraverseAction {
public:
    explicit PropagateFlags(unsigned f) : f(f) {}
    int action(eNode* node) override
    {
        // The walk starts at the proxy whose flags are spread. It must be told apart from nested
        // proxies, or it would take the branch below.
        if (first) {
            first = false;
            node->setNoCollisionFlags(node->noCollisionFlags | f);
            return 0;
        }
        if (node->instanceOf(&eProxy::_TypeInfo)) {
            // A nested proxy gathers the flags for its own subtree.
            node->setNoCollisionFlags((f | (unsigned(node->noCollisionFlags) >> 8)) << 8);
            return 1;
        }
        node->setNoCollisionFlags(node->noCollisionFlags | f);
        return 0;
    }

private:
    unsigned f;
    bool first = true;
};

// Relies on an outer proxy being visited before those nested in it, since the outer one adds its
// flags to their high bytes.
class TraverseProxies : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        if (!node->instanceOf(&eProxy::_TypeInfo) || !static_cast<eProxy*>(node)->isLoaded())
            return 0;
        // The parked byte replaces the whole mask, 0x0505 becoming 0x05. This empties the high
        // byte, so a second run would read 0 and clear the proxy's own mask.
        const unsigned f = (unsigned(node->noCollisionFlags) >> 8) & 0xFF;
        node->setNoCollisionFlags(f);
        PropagateFlags spread(f);
        node->traverse(spread);
        return 0;
    }
};

class InvokeBegin : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        node->begin();
        return 0;
    }
};

class InvokeEnd : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        node->end();
        return 0;
    }
};

} // namespace

// Before the upload the new proxies are not yet loaded, and the walk would pass over them.
void setupNoCollisionFlags(eGroup* root)
{
    TraverseProxies walk;
    root->traverse(walk);
}

void beginScene(eNode* root)
{
    InvokeBegin walk;
    root->traverse(walk);
}

void endScene(eNode* root)
{
    InvokeEnd walk;
    root->traverse(walk);
}
