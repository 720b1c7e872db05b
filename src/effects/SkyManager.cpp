/*
 * Makes an actor the first thing in the scene and carries it along with the observer. begin
 * arranges the tree and, if the sky is to follow, takes the actor out of the ordinary updates and
 * registers for the call after each scene update; postUpdate then moves and updates the actor by
 * hand. registeredIn and registered record that registration, and leaveScene clears both. end
 * undoes only the registration: the actor keeps its place, its group and its cleared updatable
 * flag.
 */
#include "effects/SkyManager.h"

#include "core/Application.h"
#include "core/messages.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

E_REGISTER_CLASS(eDepthless, 0x443322ee, eGroup, &eGroup::handler)
E_REGISTER_CLASS(eSkyManager, 0xee223344, Gadget, &eSkyManager::handler)

static GadgetMembers skyManagerMembers(
    &eSkyManager::_TypeInfo,
    {
        gadgetMember<&eSkyManager::inheritObserverPos>(eSkyManager::INHERIT_OBSERVER_POS_KEY),
        gadgetMember<&eSkyManager::allowZMovement>(eSkyManager::ALLOW_Z_MOVEMENT_KEY),
        gadgetMember<&eSkyManager::altDepthFar>(eSkyManager::ALT_DEPTH_FAR_KEY),
        gadgetMember<&eSkyManager::offset>(eSkyManager::OFFSET_KEY),
    });

eDepthless::~eDepthless() = default;

namespace {

constexpr float kHuge = 1000000000.0f;

// Pass 2 drawn in pass 1 (pass 3 kept); meshes never culled nor re-bounded.
class PrepareSky : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        // Pass 1 replaces pass 2 and a pass 3 bit is carried over: PASS2 with PASS3 becomes PASS1
        // with PASS3, and a node without PASS2 keeps its mask.
        if (node->flags & NODE_PASS2)
            node->setDrawPassMask((node->flags & NODE_PASS3) | NODE_PASS1);
        if (node->instanceOf(&eTriMesh::_TypeInfo)) {
            auto* mesh = static_cast<eTriMesh*>(node);
            mesh->setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), kHuge));
            mesh->setSphBoundStatic(true);
            mesh->setBoxBound(eBox3(ePoint3(-kHuge, -kHuge, -kHuge), ePoint3(kHuge, kHuge, kHuge)));
            mesh->flags |= NODE_BOX_STATIC;
        }
        return 0;
    }
};

} // namespace

eSkyManager::~eSkyManager()
{
    // A gadget that dies without its end must not stay in the scene's list.
    leaveScene();
}

void eSkyManager::leaveScene()
{
    // The weak reference is null once the scene is gone, and then there is no list to leave.
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
    registered = false;
}

// qsort passes pointers to the array's elements, which are node pointers themselves, hence the
// double indirection. Negating strcmp puts "niebo_warstwa02" first, then "niebo_warstwa01 / sun",
// then "niebo_warstwa01", because the longer of two names with the same start is the greater.
// Equal names end up in no set order.
int eSkyManager::cmpNodeByName(const void* a, const void* b)
{
    const eNode* na = *static_cast<eNode* const*>(a);
    const eNode* nb = *static_cast<eNode* const*>(b);
    return -std::strcmp(*na->getName(), *nb->getName());
}

void eSkyManager::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    eTransform* above = actor->getParentTransform();
    // The nearest transform is tested and not the direct parent, so an actor already inside an
    // eDepthless group, which is no transform, passes too.
    if (!scene || above != scene) {
        eScene* appScene = eApplication::_Current ? eApplication::_Current->getScene() : nullptr;
        const eString a = above ? above->getFullName() : eString("");
        const eString b = appScene ? appScene->getFullName() : eString("");
        const eString c = scene ? scene->getFullName() : eString("");
        error("Parent transform must be scene.\n"
              "    -   parent trasnform of actor:           %p %s.\n"
              "    -   eApplication::current()->getScene(): %p %s.\n"
              "    -   eScene::current()->getScene():       %p %s.",
              static_cast<void*>(above), *a, static_cast<void*>(appScene), *b, static_cast<void*>(scene), *c);
    }

    if (altDepthFar > 0.0f) {
        eGroup* parent = actor->getParent();
        // An actor already under such a group was prepared by an earlier begin; without this test
        // each begin would nest it once more.
        if (!parent || !parent->instanceOf(&eDepthless::_TypeInfo)) {
            eRef<eDepthless> group(new eDepthless(altDepthFar));
            scene->attachChild(group, 0);
            eRef<eNode> keep(actor);
            group->attachChild(actor, -1);

            // Renamed before the sort, which places it by its new name.
            if (eNode* sun = actor->findNode(eString("sun / sun")))
                sun->setName("niebo_warstwa01 / sun");

            // Children in descending name order: their draw order.
            std::vector<eRef<eNode>> held;
            // held owns the children while they have no parent. qsort moves elements as raw bytes,
            // which does not suit counted references, so the plain pointers in order are sorted
            // instead.
            std::vector<eNode*> order;
            while (actor->getNumChildren() > 0) {
                eRef<eNode> child(actor->getIthChild(0));
                actor->detachChild(child);
                order.push_back(child);
                held.push_back(child);
            }
            if (!order.empty())
                std::qsort(order.data(), order.size(), sizeof(eNode*), &eSkyManager::cmpNodeByName);
            for (eNode* child : order)
                actor->attachChild(child, -1);

            PrepareSky prepare;
            actor->traverse(prepare);
        }
    } else if (scene->indexOfChild(actor) != 0) {
        // Attaching keeps a child where it is: take it out first.
        eRef<eNode> keep(actor);
        scene->detachChild(actor);
        scene->attachChild(actor, 0);
    }

    if (inheritObserverPos) {
        // Without the flag and the controller the scene's own step no longer places the actor,
        // which leaves its position to postUpdate.
        actor->flags &= ~NODE_UPDATABLE;
        actor->ctrl = nullptr;
        leaveScene();
        scene->addPostUpdateCallback(this);
        registeredIn = scene;
        registered = true;
    }
}

void eSkyManager::end(Actor* actor, State* state)
{
    if (registered)
        leaveScene();
    Gadget::end(actor, state);
}

void eSkyManager::postUpdate()
{
    Actor* actor = getOwner();
    eScene* scene = eScene::current();
    eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    // Nothing to follow without an observer (or a sky).
    if (!actor || !scene || !observer)
        return;
    // With the observer at (10, 20, 30), direction (1, 0, 0) and offset 5 the sky goes to (15, 20,
    // 30). With allowZMovement off the actor keeps its own z, which drops the vertical part of the
    // offset as well.
    ePoint3 p = observer->local.position;
    if (offset != 0.0f)
        p = p + observer->direction * offset;
    if (!allowZMovement)
        p.z = actor->local.position.z;
    actor->local.position = p;
    actor->dirtySphBound();
    // The actor is updated here with the scene's own step and clock, after its position is set, so
    // its subtree follows the observer in the same update.
    const eSRP parent = scene->world;
    actor->update(static_cast<eAnimate*>(scene), scene->lastStep, scene->clock, &parent, true);
}

int eSkyManager::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("inheritObserverPos", INHERIT_OBSERVER_POS_KEY, true);
            e->enumAutoBProp3("allowZMovement", ALLOW_Z_MOVEMENT_KEY, true);
            e->enumAutoFProp3("offset", OFFSET_KEY, 0.0f);
            e->enumAutoFProp3("altDepthFar", ALT_DEPTH_FAR_KEY, -1.0f);
        }
    }
    return eObject::handler(self, msg);
}
