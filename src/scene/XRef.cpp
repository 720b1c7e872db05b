/*
 * Shows other scene files inside the level. Proxies made for the same file name share one target,
 * which owns the loaded scene. A drawn proxy only queues a view matrix and a world matrix at its
 * target; when the manager is drawn, it steps each queued scene at most once per frame and draws
 * it once per pair. The queues are emptied in the frame's last pass. Work on a target scene makes
 * that scene current for a while, so the level's scene is saved before and put back after.
 */
#include "scene/XRef.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "render/Billboard.h"
#include "render/DrawContext.h"
#include "render/Environment.h"
#include "render/GeoSet.h"
#include "render/Light.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

E_REGISTER_CLASS(eXRefTarget, 0x87ef0001, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eXRefProxy, 0x87ef0002, eNode, &eNode::handler)
E_REGISTER_CLASS(eXRefManager, 0x87ef0003, eNode, &eNode::handler)

eMatrix4* _currentWorldMatrix = nullptr;

const char* const eXRefManager::XREF_MANAGER_NAME = "$XRefManager";
const char* const eXRefManager::XREF_ENV_NAME = "$XRefEnv";

namespace {

// Largest bone count begin() accepts for a target: 38 passes, 39 is an error.
constexpr int kMaxXRefBones = 38;

// Puts back the scene that was current when it was made.
class KeepCurrentScene {
public:
    // Both pointers are saved because they must name the same scene. No reference is taken, so the
    // saved scene has to outlive this object.
    KeepCurrentScene() : scene(eScene::currentScene), link(eSceneLink::_Current) {}
    ~KeepCurrentScene()
    {
        eScene::currentScene = scene;
        eSceneLink::_Current = link;
    }
    // A copy would restore the pointers a second time, at the end of its own life.
    KeepCurrentScene(const KeepCurrentScene&) = delete;
    KeepCurrentScene& operator=(const KeepCurrentScene&) = delete;

private:
    eScene* scene;
    eSceneLink* link;
};

// Detaches every node of a class from the subtree, printing a line for each.
template <class Print>
void removeAll(eNode* root, const eTypeInfo* type, Print print)
{
    // The search starts again from the root after each removal, as the tree has changed. A match
    // without a parent cannot be detached and would be found for ever, so it ends the loop.
    while (eNode* n = findNode(root, type)) {
        if (!n->getParent())
            break;
        // Printed first, because detaching may release the last reference to the node.
        print(n);
        n->detach();
    }
}

// Dissolves environments into their parents and takes every light out,
// together with the chain of otherwise empty nodes that only a directional
// light's target kept in the tree.
class RemoveLighting : public eTraverseAction {
public:
    explicit RemoveLighting(const eString& file) : file(file) {}
    // A node left the tree outside the walk's own detaching: the walk may
    // have passed over a sibling that moved into its place.
    bool treeChanged = false;

    int action(eNode* node) override
    {
        if (node->instanceOf(&eEnvironment::_TypeInfo)) {
            eGroup* env = static_cast<eGroup*>(node);
            eGroup* parent = env->getParent();
            // An environment at the top has nowhere to move its children, so it stays.
            if (!parent)
                return 0;
            // The children take the environment's place in order: with parent [A, env, B] and env
            // [x, y], x goes in at 1 and y at 2, giving [A, x, y, env, B] before the walk takes
            // env out.
            int at = parent->indexOfChild(env);
            while (env->getNumChildren()) {
                // The reference keeps the child alive between leaving one parent and joining the
                // next.
                eRef<eNode> child(env->getIthChild(0));
                env->detachChild(child);
                parent->attachChild(child, at++);
            }
            std::printf("ta_killing %s from %s\n", *env->getFullName(), *file);
            return 3;
        }
        if (!node->instanceOf(&eLight::_TypeInfo))
            return 0;
        if (node->instanceOf(&eDirectionalLight::_TypeInfo)) {
            eDirectionalLight* light = static_cast<eDirectionalLight*>(node);
            if (light->target) {
                // Held here before the light lets go of it, so that the count can be examined
                // without the node being destroyed.
                eRef<eNode> former(static_cast<eTransform*>(light->target));
                light->target = nullptr;
                climbFrom(former);
            }
        }
        return 3;
    }

private:
    eString file;

    // former is held once more by the caller while it is looked at.
    void climbFrom(eNode* former)
    {
        eNode* n = former;
        int extra = 1;
        // A node goes only if its parent's reference is the last one apart from the caller's. The
        // former target therefore needs a count of 2 and each ancestor a count of 1, since the
        // caller holds none of those. A scene, or a group that still has children, ends the climb.
        while (n && n->getParent() && n->getRefCount() == 1 + extra && !n->instanceOf(&eScene::_TypeInfo) &&
               !(n->instanceOf(&eGroup::_TypeInfo) && static_cast<eGroup*>(n)->getNumChildren() > 0)) {
            std::printf("detaching %s\n", *n->getFullName());
            // Fetched before the detach, which cuts the link to the parent and may destroy an
            // ancestor.
            eGroup* up = n->getParent();
            n->detach();
            treeChanged = true;
            n = up;
            extra = 0;
        }
    }
};

void removeLighting(eScene* root, const eString& file)
{
    // Walks again, with a fresh flag, until a walk detaches nothing on its own account. This ends
    // because each repeat follows the loss of at least one node.
    for (;;) {
        RemoveLighting walk(file);
        root->traverse(walk);
        if (!walk.treeChanged)
            return;
    }
}

// Every placement and visibility controller that blends tracks becomes its
// first track's controller: a target scene plays on one clock.
class RemoveMultiCtrls : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        if (node->instanceOf(&eTransform::_TypeInfo)) {
            eTransform* t = static_cast<eTransform*>(node);
            // The cast goes through the plain controller pointer held by the reference. A blend
            // without tracks leaves the node with no controller, so its placement stays as it is.
            if (t->ctrl && t->ctrl->instanceOf(&eSRPMultiCtrl::_TypeInfo))
                t->ctrl = firstTrack(static_cast<eSRPMultiCtrl*>(static_cast<eCtrl<eSRP>*>(t->ctrl)));
        }
        if (node->visCtrl && node->visCtrl->instanceOf(&eFloatMultiCtrl::_TypeInfo))
            node->visCtrl = firstTrack(static_cast<eFloatMultiCtrl*>(static_cast<eCtrl<float>*>(node->visCtrl)));
        return 0;
    }

private:
    template <class C>
    static eRef<C> firstTrack(eMultiCtrl<C>* multi)
    {
        // Returned as a counted reference, so the track survives when the caller's assignment
        // releases the blend that held it.
        return multi->tracks.count ? multi->tracks[0] : eRef<C>();
    }
};

// Finds the largest bone count of a single skinned mesh, not the sum: meshes with 12 and 30 bones
// give 30. A tree without skinned meshes gives 0.
class MaxBones : public eTraverseAction {
public:
    int most = 0;
    int action(eNode* node) override
    {
        if (!node->instanceOf(&eTriMesh::_TypeInfo))
            return 0;
        eGeoSet* set = static_cast<eTriMesh*>(node)->getGeoSet();
        eModifier* mod = set ? static_cast<eModifier*>(set->modifier) : nullptr;
        if (mod && mod->instanceOf(&ePhyTriMesh::_TypeInfo)) {
            const int bones = static_cast<ePhyTriMesh*>(mod)->bones.count;
            if (bones > most)
                most = bones;
        }
        return 0;
    }
};

eDirectionalLight* scopeLight(const char* name, eGroup* parent, const ePoint4& diffuse, const ePoint3& direction)
{
    auto* light = new eDirectionalLight(eString(name), parent);
    light->diffuse = diffuse;
    light->ambient = ePoint4(0.0f, 0.0f, 0.0f, 1.0f);
    light->direction = direction;
    return light;
}

[[noreturn]] void invalidNode(eNode* node)
{
    errorf("eXRefManager::getXRefManager(): %s: invalid node type.", *node->getFullName());
}

// The scene's "$XRefEnv", built and appended when missing.
eEnvironment* findOrBuildScope(eScene* scene)
{
    // Anything already bearing the name is used only if it is an environment; another class is an
    // error and is not replaced.
    eNode* found = scene->getChild(eXRefManager::XREF_ENV_NAME);
    if (!found) {
        eRef<eEnvironment> scope = eXRefManager::createLightScope();
        scene->attachChild(scope, -1);
        found = scope;
    }
    if (!found->instanceOf(&eEnvironment::_TypeInfo))
        invalidNode(found);
    return static_cast<eEnvironment*>(found);
}

// Runs op on every target that has a scene, each time with the scene that
// was current before made current again afterwards. Not entered again while
// it runs (a target scene holding the manager would loop for ever).
template <class Op>
void eachTargetScene(eArray<eRef<eXRefTarget>>& targets, bool& busy, Op op)
{
    // The manager's drawing uses the same flag, so neither can start inside the other.
    if (busy)
        return;
    busy = true;
    for (int i = 0; i < targets.count; ++i) {
        // Counted references keep the target and its scene alive while op runs, even if op changes
        // the array.
        eRef<eXRefTarget> t(targets[i]);
        if (!t || !t->root)
            continue;
        // Made anew for each target, so op starts with the level's scene current; begin() relies
        // on this to find the level's fog. Being declared before root, it is destroyed after it,
        // and the level is put back even if releasing root destroyed the current scene.
        KeepCurrentScene keep;
        eRef<eScene> root(t->root);
        op(t, root);
    }
    busy = false;
}

eScene* currentSceneOrFail(const char* who)
{
    eScene* scene = eScene::current();
    if (!scene)
        errorf("%s: no current scene.", who);
    return scene;
}

} // namespace

int findMaxBonesInSkinning(eNode* root)
{
    if (!root)
        return 0;
    MaxBones walk;
    root->traverse(walk);
    return walk.most;
}

// ---------------------------------------------------------------------------

eXRefTarget::eXRefTarget(const eString& n, eScene* r) : root(r), name(n) {}

eXRefTarget::~eXRefTarget() = default;

void eXRefTarget::serialize(eArchive& ar)
{
    ar << name;
    // A scene's record speaks of the current scene, and a loaded one makes
    // itself current: the level around it must be current again afterwards.
    KeepCurrentScene keep;
    if (!ar.isLoading() && root)
        root->setAsCurrent();
    ar << root;
    if (!ar.isLoading())
        return;
    // These are run-time values and not in the record; -1 stands for no frame drawn yet.
    frameStamp = -1;
    idleCount = 0;
    if (root) {
        root->setAsCurrent();
        removeAll(root, &eSndEmiter::_TypeInfo,
                  [](eNode* n) { warningf("killing eSndEmiter: %s", *n->getFullName()); });
    }
}

eRef<eXRefProxy> eXRefTarget::factoryProxy()
{
    eRef<eXRefProxy> proxy(new eXRefProxy);
    // The target must already have its scene, as the proxy copies the scene's bounding sphere
    // here.
    proxy->setTarget(this);
    return proxy;
}

void eXRefTarget::schedule(eDrawContext* dc, eXRefProxy* proxy)
{
    // Entries come in pairs, the view matrix at 2k and the world matrix at 2k+1, and the manager
    // reads them that way. Both must be added together.
    placements.add(*dc->matrixStack.getTop());
    // A proxy with no transform above it stands at the identity placement.
    eTransform* above = proxy->getParentTransform();
    placements.add(above ? above->world.toMatrix4()
                         : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f).toMatrix4());
}

// ---------------------------------------------------------------------------

eXRefProxy::eXRefProxy()
{
    // The proxy takes part in the first pass only, so it queues one pair per frame, which the
    // manager then uses in both passes.
    flags = (flags & ~(NODE_PASS_MASK | NODE_UPDATABLE)) | NODE_PASS1;
}

eXRefProxy::eXRefProxy(eXRefProxy& source, eCloner& cloner) : eNode(source, cloner)
{
    setTarget(source.target);
}

eXRefProxy::~eXRefProxy()
{
    target = nullptr;
    sphBound = eSphere(ePoint3(0.0f, 0.0f, 0.0f), -1.0f);
}

eObject* eXRefProxy::clone(eCloner& cloner)
{
    return new eXRefProxy(*this, cloner);
}

void eXRefProxy::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    eXRefTarget* t = target;
    ar.serializeObject(t);
    // Loading sets only the target; the bounding sphere is taken later, in begin().
    if (ar.isLoading())
        target = t;
}

void eXRefProxy::dump(std::ostream& os, int indent)
{
    eXRefTarget* t = target;
    os << std::string(indent > 0 ? indent : 0, ' ') << "& eXRefProxy" << name << ", target: "
       << (t ? *t->name : "<broken>") << '\n';
    eNode::dump(os, indent);
}

void eXRefProxy::innerDraw(eDrawContext* dc)
{
    if (eXRefTarget* t = target)
        t->schedule(dc, this);
}

void eXRefProxy::begin()
{
    setSphereFromTarget();
}

void eXRefProxy::setTarget(eXRefTarget* t)
{
    target = t;
    setSphereFromTarget();
}

void eXRefProxy::setSphereFromTarget()
{
    eXRefTarget* t = target;
    setSphBoundStatic(true);
    // This is a copy, so a later change of the target's bound shows only after another call. With
    // no target or no scene the radius is -1, meaning no bound.
    setSphBound(t && t->root ? t->root->getSphBound() : eSphere(ePoint3(0.0f, 0.0f, 0.0f), -1.0f));
    // The parent's sphere encloses this one and has to be worked out again.
    if (parent)
        parent->dirtySphBound();
}

// ---------------------------------------------------------------------------

eXRefManager::eXRefManager()
{
    name = XREF_MANAGER_NAME;
    // Target scenes are stepped while drawing, so the manager needs no updates, but it must be
    // present in both passes.
    flags = (flags & ~NODE_UPDATABLE) | NODE_PASS_MASK;
    setSphBoundStatic(true);
    // A sphere this large keeps the manager from being culled, wherever the proxies stand.
    setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), 1.0e9f));
}

eXRefManager::~eXRefManager()
{
    targets.create(0, 0);
}

void eXRefManager::serialize(eArchive& ar)
{
    eNode::serialize(ar);
    serializeRefArray(ar, targets);
}

void eXRefManager::dump(std::ostream& os, int indent)
{
    eNode::dump(os, indent);
    os << " ----------------- " << '\n';
    for (eXRefTarget* t : targets) {
        if (!t)
            continue;
        os << "XRefTarget: " << t->name << '\n';
        if (t->root)
            t->root->dump(os, indent);
    }
    os << " ----------------- " << '\n';
}

void eXRefManager::innerDraw(eDrawContext* dc)
{
    // A target scene that contains the manager would otherwise draw itself without end.
    if (busy)
        return;
    busy = true;
    // Fetched before the loop makes target scenes current, since their clocks follow the level's.
    eScene* level = eScene::current();
    const float clock = level ? level->clock : 0.0f;
    const bool clockMoved = clock != rememberedClock;
    for (int i = 0; i < targets.count; ++i) {
        eRef<eXRefTarget> t(targets[i]);
        eScene* root = t ? static_cast<eScene*>(t->root) : nullptr;
        // The scene must have every bit of the mask: a root with only the first-pass bit is
        // skipped when the mask holds both.
        if (!root || (root->flags & dc->drawMask) != dc->drawMask)
            continue;
        if (t->placements.count == 0) {
            ++t->idleCount;
            continue;
        }
        t->idleCount = 0;
        KeepCurrentScene keep;
        eRef<eScene> held(root);
        root->setAsCurrent();
        // The frame stamp stops a second step in a later pass of the same frame, and an unmoved
        // level clock stops all stepping, so a paused level pauses its targets too.
        if (t->frameStamp != dc->frameCounter && clockMoved) {
            const float dt = level ? level->lastStep : 0.0f;
            // The target keeps its own clock and advances it by the level's last step: from 2.0
            // with a step of 0.1 it goes to 2.1.
            root->update(dt, dt + root->clock);
            t->frameStamp = dc->frameCounter;
        }
        // The loads below overwrite the top entry; the matching pop gives the level its matrix
        // back.
        dc->matrixStack.push();
        // Copies, and only the pairs queued before drawing: a scene that
        // shows its own file queues more while it is drawn.
        const int pairs = t->placements.count / 2;
        for (int k = 0; k < pairs; ++k) {
            const eMatrix4 view = t->placements[2 * k];
            eMatrix4 world = t->placements[2 * k + 1];
            // The length of the first three elements is the scale, given that scaling is uniform:
            // (0, 2, 0) gives 2.
            const float scale = std::sqrt(view.m[0] * view.m[0] + view.m[1] * view.m[1] + view.m[2] * view.m[2]);
            dc->matrixStack.load(view, scale);
            // Points at a local copy, so it is valid only during this draw and is cleared straight
            // after.
            _currentWorldMatrix = &world;
            root->outerDraw(dc);
            _currentWorldMatrix = nullptr;
            dc->dirtyTransform();
        }
        dc->matrixStack.pop();
    }
    // The frame's last pass: the second, or the only one when the passes are
    // merged (otherwise the queues would grow frame after frame).
    if ((dc->drawMask & NODE_PASS2) || !(dc->drawMask & (NODE_PASS1 | NODE_PASS2))) {
        // Done in the last pass only. After an earlier pass, the next one would find the clock
        // unmoved and the queues empty.
        rememberedClock = clock;
        for (eXRefTarget* t : targets)
            if (t)
                t->placements.create(0, 0);
    }
    busy = false;
}

void eXRefManager::begin()
{
    eachTargetScene(targets, busy, [](eXRefTarget* t, eScene* root) {
        t->frameStamp = -1;
        // Xref scenes are fogged like the level.
        eScene* scene = eScene::current();
        eNode* global = scene ? scene->getChild("global_env") : nullptr;
        if (global && global->instanceOf(&eEnvironment::_TypeInfo)) {
            eEnvironment* level = static_cast<eEnvironment*>(global);
            eEnvironment* scope = findOrBuildScope(scene);
            // Only the fog bit is replaced; the scope's other flags stay.
            scope->flags = (scope->flags & ~eEnvironment::HAS_FOG) | (level->flags & eEnvironment::HAS_FOG);
            scope->fog = level->fog;
        }
        root->setAsCurrent();
        beginScene(root);
        compileScene(root);
        t->boneCount = findMaxBonesInSkinning(root);
        if (t->boneCount > kMaxXRefBones)
            errorf("%s: too many matrices for xref scene.", *t->name);
    });
}

void eXRefManager::end()
{
    eachTargetScene(targets, busy, [](eXRefTarget*, eScene* root) {
        root->setAsCurrent();
        endScene(root);
    });
}

void eXRefManager::restart(eAnimate*)
{
    eachTargetScene(targets, busy, [](eXRefTarget* t, eScene* root) {
        root->setAsCurrent();
        t->idleCount = 0;
        t->frameStamp = -1;
        // Each target scene serves as its own animation source, so the caller's argument is not
        // used.
        root->restart(static_cast<eAnimate*>(root));
    });
}

eRef<eXRefProxy> eXRefManager::factoryXRefScene(const eString& name)
{
    return getXRefManager()->factory(name);
}

eXRefManager* eXRefManager::getXRefManager()
{
    // The manager belongs to whichever scene is current, so the level must be current when this is
    // called.
    eScene* scene = currentSceneOrFail("eXRefManager::getXRefManager()");
    eEnvironment* scope = findOrBuildScope(scene);
    eNode* found = scope->getChild(XREF_MANAGER_NAME);
    if (found && !found->instanceOf(&eXRefManager::_TypeInfo))
        invalidNode(found);
    if (!found) {
        found = new eXRefManager;
        // The scope's child list now keeps the new manager alive, and later calls find it there by
        // name.
        scope->attachChild(found, -1);
    }
    return static_cast<eXRefManager*>(found);
}

eRef<eEnvironment> eXRefManager::createLightScope()
{
    eRef<eEnvironment> scope(new eEnvironment(eString("UntitledEnvironment")));
    scope->setName(XREF_ENV_NAME);
    eDirectionalLight* lights[3];
    lights[0] = scopeLight("worldspace light #1", scope, ePoint4(0.7f, 0.7f, 0.7f, 1.0f), ePoint3(1.0f, 0.0f, 0.3f));
    lights[1] = scopeLight("worldspace light #2", scope, ePoint4(0.2f, 0.2f, 0.5f, 1.0f), ePoint3(0.0f, -1.0f, 0.3f));
    auto* board = new eBillboard;
    board->setName("fullbillboard");
    board->fullBillboard = 1;
    scope->attachChild(board, -1);
    // Hung under the billboard, so its direction turns with the billboard and not with the world.
    lights[2] = scopeLight("eyespace light", board, ePoint4(0.6f, 0.6f, 0.4f, 1.0f), ePoint3(0.0f, -1.0f, 0.2f));
    // The scope lists all three lights, including the one that is not its direct child.
    for (eDirectionalLight* l : lights)
        scope->lights.add(eRef<eLight>(l));
    return scope;
}

eXRefTarget* eXRefManager::findTarget(const eString& n)
{
    for (eXRefTarget* t : targets)
        if (t && t->name == n)
            return t;
    return nullptr;
}

eRef<eXRefProxy> eXRefManager::factory(const eString& file)
{
    // A file already loaded gets just another proxy; nothing is read again.
    if (eXRefTarget* t = findTarget(file))
        return t->factoryProxy();
    // Loading makes the new scene current, so the level is saved before that.
    KeepCurrentScene keep;
    eRef<eRefCounter> loaded = theFactory.clone(file, &loadArchive);
    if (!loaded || !loaded->instanceOf(&eScene::_TypeInfo))
        errorf("%s holds no scene.", *file);
    eRef<eScene> root(static_cast<eScene*>(static_cast<eRefCounter*>(loaded)));
    root->setAsCurrent();
    // A file of one actor keeps the actor, but no script is attached to it.
    if (root->getNumChildren() == 1 && root->getIthChild(0)->instanceOf(&Actor::_TypeInfo))
        static_cast<Actor*>(root->getIthChild(0))->setScriptName(eString(""));
    removeAll(root, &eSndEmiter::_TypeInfo, [&file](eNode* n) {
        warningf("eXRefManager::factory( %s ): sound emiter present,%s", *file, *n->getFullName());
    });
    root->setName(eString("$root of ") + file);
    eProxy::uploadProxies(root, 0xFFFFFFFFu, false);
    removeLighting(root, file);
    turnCollisionOff(root, false, false);
    RemoveMultiCtrls single;
    root->traverse(single);
    eRef<eXRefTarget> target(new eXRefTarget(file, root));
    // Added only once the scene is fully prepared, so findTarget() cannot return a half-finished
    // target and a failed load leaves the list as it was.
    targets.add(target);
    return target->factoryProxy();
}
