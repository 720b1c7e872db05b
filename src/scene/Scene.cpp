/*
 * Runs the root of a level: loading, the update step, commits, restarts and the drawing passes.
 * Constructing a scene makes it current, so loadXref, which may construct another one, saves the
 * current pointers and puts them back. Loading empties the old tree, reads collision data before
 * the nodes, and then applies fix-ups chosen by archive version. A step runs events, tree and
 * callbacks in that order, while a frame draws the same tree up to three times with different
 * masks.
 */
#include "scene/Scene.h"

#include "core/debugKeys.h"
#include "platform/debugHooks.h"
#include "render/DrawContext.h"
#include "scene/DrawTrace.h"
#include "scene/sceneActions.h"

#include "collision/ALBox.h"
#include "core/Archive.h"
#include "render/PhyTriMesh.h"

#include <ostream>
#include <string>

E_REGISTER_CLASS(eScene, 0x8001, ePivot, &ePivot::handler)

eScene* eScene::currentScene = nullptr;

eScene::eScene()
{
    collisionMgr.owner = this;
    setAsCurrent();
    quartz(0, 0.0f);
    name = "Scene Root";
}

eScene::~eScene()
{
    ePhyTriMesh::unrefPhysiqueBones(this);
    // The children go while this scene's services still exist and before the current pointers are
    // cleared, because node operations use the current scene.
    discard();
    // Another scene may have become current since; its pointers are left alone.
    if (currentScene == this)
        currentScene = nullptr;
    if (eSceneLink::_Current == this)
        eSceneLink::_Current = nullptr;
    commitables.empty();
    postUpdateCallbacks.empty();
    actors.create(0, 0);
}

void eScene::setAsCurrent()
{
    currentScene = this;
    eSceneLink::_Current = this;
}

void eScene::serialize(eArchive& ar)
{
    ar << extraText << description;
    if (ar.isLoading())
        discard();
    collisionMgr.serialize(ar);
    ePivot::serialize(ar);
    if (ar.isLoading()) {
        collisionMgr.postLoadFixup();
        // fixColliders41 works on the current scene, so it reaches this one only while this one is
        // current, as it is after construction.
        if (ar.version() <= 125)
            fixColliders41();
        validateBounds(this, false);
        validateTriMeshes(this);
        setWSCDirty(this);
        if (ar.version() < 101)
            validatePassMasks(this);
    }
    for (float& c : bgColour)
        ar.swap4(&c);
    if (ar.version() >= 85) {
        serializeRefArray(ar, actors);
    } else if (ar.isLoading()) {
        // Older archives have no actor list, so it is gathered from the tree, which must be read
        // by now. Emptying it first keeps actors that are already registered from appearing twice.
        actors.create(0, 0);
        CollectActors collect(this);
        traverse(collect);
    }
    if (ar.version() >= 115) {
        ar << ambient;
    } else if (ar.isLoading()) {
        ambient = ePoint4(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

void eScene::update(float dt, float t)
{
    eventSys.update(dt);
    // A copy, so the parent placement passed down stays fixed even if the update changes local.
    const eSRP parent = local;
    ePivot::update(static_cast<eAnimate*>(this), dt, t, &parent, false);
    // A callback may add or remove callbacks; the count is read afresh.
    for (int i = 0; i < postUpdateCallbacks.count; ++i)
        postUpdateCallbacks[i]->postUpdate();
}

void eScene::commit()
{
    for (int i = 0; i < commitables.count; ++i)
        commitables[i]->commit();
    ePivot::commit();
}

void eScene::restart(eAnimate* anim)
{
    eventSys.restart();
    ePivot::restart(anim);
}

void eScene::dump(std::ostream& os, int indent)
{
    os << std::string(66, '-') << '\n';
    ePivot::dump(os, indent);
    os << std::string(66, '=') << '\n';
}

namespace {

template <class T>
void removeFirst(eArray<T*>& list, T* entry)
{
    const int i = list.find(entry);
    if (i < 0)
        return;
    // Removing B from A B C shifts to A C C, and the pop leaves A C. An entry that is not in the
    // list changes nothing.
    for (int j = i; j + 1 < list.count; ++j)
        list[j] = list[j + 1];
    list.pop();
}

} // namespace

void eScene::removeCommitable(eCommitable* c)
{
    removeFirst(commitables, c);
}

void eScene::removePostUpdateCallback(ePostUpdateCallback* c)
{
    removeFirst(postUpdateCallbacks, c);
}

void eScene::discard()
{
    while (children.count)
        detachChild(children[0]);
    collisionMgr.resetIDs();
}

void eScene::addActor(eNode* actor)
{
    actors.add(eRef<eNode>(actor));
}

void eScene::removeActor(eNode* actor)
{
    int i = 0;
    while (i < actors.count && actors[i] != actor)
        ++i;
    if (i == actors.count)
        return;
    // The last actor fills the gap, so order is not kept: removing B from A B C D gives A D C.
    if (i != actors.count - 1)
        actors[i] = actors[actors.count - 1];
    actors.pop();
}

int eScene::CollectActors::action(eNode* node)
{
    if (isKindOfClassNamed(node, "Actor"))
        scene->actors.add(eRef<eNode>(node));
    return 0;
}

eRef<ePivot> eScene::loadXref(const char* fileName)
{
    // Both pointers are saved separately, since they are set back without going through
    // setAsCurrent and may be null.
    eScene* before = currentScene;
    eSceneLink* beforeLink = eSceneLink::_Current;
    eObject* loaded = eArchive::load(fileName, 84, 137, false);
    eRef<eRefCounter> root;
    if (loaded && loaded->instanceOf(&eRefCounter::_TypeInfo))
        root = static_cast<eRefCounter*>(loaded);
    else
        delete loaded;

    eRef<ePivot> pivot;
    if (root && root->instanceOf(&eGroup::_TypeInfo)) {
        eGroup* g = static_cast<eGroup*>(static_cast<eRefCounter*>(root));
        eNode* named = g->getChild("xref-pivot");
        if (named && named->instanceOf(&ePivot::_TypeInfo)) {
            pivot = static_cast<ePivot*>(named);
        } else {
            for (int i = 0; i < g->children.count && !pivot; ++i)
                if (g->children[i]->instanceOf(&ePivot::_TypeInfo))
                    pivot = static_cast<ePivot*>(static_cast<eNode*>(g->children[i]));
        }
        // The counted reference in pivot already holds it, so it survives the release of the root.
        if (pivot)
            g->detachChild(pivot);
    }
    // The root goes before the pointers are put back: a dying scene that is current sets them to
    // null.
    root = nullptr;
    currentScene = before;
    eSceneLink::_Current = beforeLink;
    return pivot;
}

void fixColliders41()
{
    eScene* s = eScene::current();
    if (!s)
        return;
    eArray<eALBox*>& table = s->collisionMgr.table;
    for (int i = 0; i < table.count; ++i)
        if (table[i])
            table[i]->colliders.create(0, 0);
}

namespace {

void traceSeparator()
{
    dumper << "// ";
    for (int i = 0; i < 77; ++i)
        dumper << "-";
    dumper << " // \n";
}

// The root itself is drawn as a transform: its own flags are not tested
// against the mask, only those of the nodes below it.
void drawPass(eScene* scene, eDrawContext* dc, unsigned mask)
{
    dc->drawMask = mask;
    scene->eTransform::outerDraw(dc);
    dc->flushMultiMatrix(nullptr);
}

} // namespace

void eScene::draw(eDrawContext* dc, eObserver* observer)
{
    dc->setGlobalAmbient(ambient);
    dc->beginFrame(observer);
    dc->matrixStack.push();
    draw2Passes(dc, observer);
    dc->matrixStack.pop();
    dc->endFrame();
    if (eisKeyToggled(94)) {
        traceSeparator();
        dumper << "end of frame\n";
        esetKeyToggleCount(94, 0);
    }
}

void eScene::draw2Passes(eDrawContext* dc, eObserver*)
{
    if (dc->debugSwitches[1])
        glePivot(1000.0f);
    const bool twoPasses = !eisKeyToggled(34);
    // Each pass adds its own bit to these. In single-pass mode no pass bit is added, so nodes are
    // drawn whichever pass they belong to.
    unsigned required = NODE_VISIBLE;
    if (!eisKeyToggled(118))
        required |= NODE_ENABLED;
    const bool trace = eisKeyToggled(94);

    if (trace) {
        traceSeparator();
        dumper << "pass#1\n";
    }
    drawPass(this, dc, twoPasses ? required | NODE_PASS1 : required);
    if (twoPasses) {
        if (trace) {
            traceSeparator();
            dumper << "pass#2\n";
        }
        drawPass(this, dc, required | NODE_PASS2);
    }
    if (eisKeyToggled(119)) {
        dc->setCullFace(1);
        drawPass(this, dc, required | NODE_PASS3);
    }
    // Leaves culling at 1 after the frame's passes, whether or not pass 3 ran.
    dc->setCullFace(1);
}
