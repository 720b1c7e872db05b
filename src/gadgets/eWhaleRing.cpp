/*
 * Runs a sequence of scene nodes and keeps a pointer arrow before the camera. begin registers for
 * the scene's post-update callback, collects the rings by number and loads the arrow; the first
 * update then enables ring 0. From there showNext moves the index forward by messages to the
 * rings, while postUpdate reads that index to aim the arrow. end and the destructor both undo the
 * registration and detach the arrow.
 */
#include "gadgets/eWhaleRing.h"

#include "core/Application.h"
#include "core/Quat.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "render/Observer.h"
#include "scene/Proxy.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eWhaleRingManager, 0x3c1a9115, Gadget, &eWhaleRingManager::handler)

static GadgetMembers whaleRingMembers(&eWhaleRingManager::_TypeInfo,
                                      {
                                          gadgetMember<&eWhaleRingManager::coreName>(eWhaleRingManager::CORE_NAME_KEY),
                                          gadgetMember<&eWhaleRingManager::arName>(eWhaleRingManager::AR_NAME_KEY),
                                          gadgetMember<&eWhaleRingManager::xOffset>(eWhaleRingManager::X_OFFSET_KEY),
                                          gadgetMember<&eWhaleRingManager::yOffset>(eWhaleRingManager::Y_OFFSET_KEY),
                                          gadgetMember<&eWhaleRingManager::zOffset>(eWhaleRingManager::Z_OFFSET_KEY),
                                      });

namespace {

// The arrow's constant tilt about x: about 340 degrees.
constexpr int kArrowTilt = 61896;

} // namespace

eWhaleRingManager::~eWhaleRingManager()
{
    // A gadget that dies without its end must not stay in the scene's list.
    leaveScene();
    if (arrow && arrow->getParent())
        arrow->detach();
    arrow = nullptr;
}

// registeredIn is weak, so a scene that has already gone reads null and there is nothing to
// remove. Clearing it makes a second call do nothing, which lets begin, end and the destructor all
// call this.
void eWhaleRingManager::leaveScene()
{
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
}

// Base "ring" gives "ring03" for 3, "ring12" for 12 and "ring100" for 100. The scene's nodes must
// be numbered this way to be found.
eString eWhaleRingManager::ringName(const eString& base, int k)
{
    // The base name is data: it goes through "%s", never as the format.
    eString name;
    if (k < 10)
        name.printf("%s0%1d", *base, k);
    else
        name.printf("%s%2d", *base, k);
    return name;
}

void eWhaleRingManager::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    // Registered once, however often the gadget is begun.
    leaveScene();
    if (scene) {
        scene->addPostUpdateCallback(this);
        registeredIn = scene;
    }
    // Ring 0 is not enabled here but in the first update, which this flag triggers once.
    enableFirstPending = true;
    current = 0;

    rings.clear();
    // Numbering must have no gaps: with ring01, ring02 and ring04 only two rings are collected.
    // Without a scene the loop does not run, and the empty list is reported below.
    for (int k = 1; scene; ++k) {
        eNode* ring = findNode(scene, ringName(coreName, k));
        if (!ring)
            break;
        rings.emplace_back(ring);
    }
    if (rings.empty())
        error(" no rings named : '%sXX' on scene.", *coreName);
    // Starts at 1, as ring 0 is left to update.
    for (size_t i = 1; i < rings.size(); ++i)
        rings[i]->flags &= ~NODE_ENABLED;

    // A gadget begun again would otherwise leave its former arrow hanging in the scene beside the
    // new one.
    if (arrow && arrow->getParent())
        arrow->detach();
    arrow = nullptr;
    // The file check is skipped in stream mode; there a missing archive shows only when the load
    // below yields no node.
    const eString path = eFS::getBuildPath() + arName;
    if (!eFS::isInStreamMode() && !eFS::fileExists(*path))
        error("cannot load '%s'", *arName);
    eRef<eRefCounter> loaded = loadObjectProxy(*arName);
    if (!loaded || !loaded->instanceOf(&eNode::_TypeInfo))
        error("cannot load '%s'", *arName);
    // The search is limited to eTransform, which is what permits the static cast below. loaded
    // keeps the archive's tree alive during the search, and arrow then holds its own count on the
    // bone.
    eNode* bone = findNodeByNameStartsWith(static_cast<eNode*>(static_cast<eRefCounter*>(loaded)), eString("+strzalka"),
                                           &eTransform::_TypeInfo);
    if (!bone)
        error("could not find bone '%s'", "+strzalka");
    arrow = static_cast<eTransform*>(bone);
    // Only postUpdate places the arrow.
    arrow->ctrl = nullptr;
    if (scene)
        scene->attachChild(arrow, -1);
}

void eWhaleRingManager::end(Actor* actor, State* state)
{
    // Unregistering comes first, so no callback places the arrow once it is detached. The
    // reference itself stays until the next begin or the destructor.
    leaveScene();
    if (arrow && arrow->getParent())
        arrow->detach();
    Gadget::end(actor, state);
}

void eWhaleRingManager::update(eAnimate*)
{
    if (!enableFirstPending)
        return;
    if (!rings.empty())
        if (eNode* first = rings[0])
            first->flags |= NODE_ENABLED;
    enableFirstPending = false;
}

void eWhaleRingManager::restart()
{
    // The old ring is told before current is reset, or the message would go to the wrong one.
    // After a completed sequence current equals ringCount, so there is nothing to deactivate.
    enableFirstPending = true;
    if (current < ringCount())
        sendToRing(current, "deactivate");
    current = 0;
    sendToRing(0, "activate");
}

void eWhaleRingManager::sendToRing(int index, const char* message)
{
    // A ring that level logic has destroyed is passed over.
    if (index < 0 || index >= ringCount())
        return;
    if (eNode* ring = rings[size_t(index)]) {
        eMsg msg(message);
        send(ring, &msg);
    }
}

// With three rings the first two calls activate rings 1 and 2. The third makes current 3, past the
// end, and sends "sequenceComplete" to the owner instead.
void eWhaleRingManager::showNext()
{
    if (current < ringCount())
        sendToRing(current, "deactivate");
    ++current;
    if (current < ringCount()) {
        sendToRing(current, "activate");
    } else if (owner) {
        eMsg msg("sequenceComplete");
        send(owner, &msg);
    }
}

// atan2 takes dx first, so heading 0 lies along +y and grows toward +x: (0, 1) gives 0, (1, 0)
// about 16384, a quarter of 65536. The factor is 65536 / 2π, and results left of the y axis are
// negative.
int eWhaleRingManager::headingUnits(float dx, float dy)
{
    return int(std::atan2(dx, dy) * 10430.378f);
}

void eWhaleRingManager::postUpdate()
{
    eTransform* a = arrow;
    eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    if (!a || !observer)
        return;
    // zOffset is subtracted, so a negative value moves the arrow along the camera's direction.
    // With the camera at the origin, up (0, 0, 1) and direction (0, 1, 0), the defaults give (0,
    // 1110, 415).
    const ePoint3& c = observer->getWorldSRP().position;
    const ePoint3& up = observer->up;
    const ePoint3& dir = observer->direction;
    const ePoint3 pos(c.x + yOffset * up.x - zOffset * dir.x, c.y + yOffset * up.y - zOffset * dir.y,
                      c.z + yOffset * up.z - zOffset * dir.z);
    a->local.position = pos;
    a->dirtySphBound();

    // Without a current ring (the sequence complete, or the ring gone) the
    // arrow turns by its own place.
    float tx = 0.0f, ty = 0.0f;
    eNode* ring = current < ringCount() ? static_cast<eNode*>(rings[size_t(current)]) : nullptr;
    if (ring && ring->instanceOf(&eTransform::_TypeInfo)) {
        const ePoint3& r = static_cast<eTransform*>(ring)->getWorldSRP().position;
        tx = r.x;
        ty = r.y;
    }
    // The vector runs from the ring to the arrow, not the other way: an arrow at (0, 0) with its
    // ring at (0, -100) gets heading 0. Height is left out, so the arrow turns only about z,
    // besides its fixed tilt.
    const eQuat qz(ePoint3(0.0f, 0.0f, 1.0f), headingUnits(pos.x - tx, pos.y - ty), true);
    const eQuat qx(ePoint3(1.0f, 0.0f, 0.0f), kArrowTilt, true);
    a->local.rotation = qx * qz;
    a->dirtySphBound();
}

// "enum" adds this class's entries and still goes on to the base, while "showNext" ends here. The
// defaults listed repeat the member initializers in the header, so change both together.
int eWhaleRingManager::handler(eObject* self, eMsg* msg)
{
    const eString& name = msg->name;
    if (name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("coreName", CORE_NAME_KEY, "ring");
            e->enumAutoSProp3("arName", AR_NAME_KEY, "orka_strzalka.ar");
            e->enumEvent("sequenceComplete", nullptr);
            e->enumAutoFProp3("yOffset", Y_OFFSET_KEY, 415.0f);
            e->enumAutoFProp3("xOffset", X_OFFSET_KEY, 0.0f);
            e->enumAutoFProp3("zOffset", Z_OFFSET_KEY, -1110.0f);
            e->enumMsg("showNext", nullptr);
        }
    } else if (name == "showNext") {
        if (auto* manager = static_cast<eWhaleRingManager*>(self)) {
            manager->showNext();
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
