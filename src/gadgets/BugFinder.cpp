/*
 * Places a hero marker, reworks a camera zone, traces transforms and repaints materials, in
 * gadgets that start their work in begin. The two transform watchers share eSceneHook: begin hooks
 * a callback into the current scene, postUpdate compares transforms with the copies kept from last
 * time, and end unhooks again. The hero marker is likewise taken out of the scene in end. Handlers
 * answer an enum message with the properties and messages their gadget offers, then pass it on to
 * Gadget.
 */
#include "gadgets/BugFinder.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "collision/PhysicProp.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "game/camera/PathCameraCtrl.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

E_REGISTER_CLASS(ePlayerStart, 0xfde33390, Gadget, &ePlayerStart::handler)
E_REGISTER_CLASS(ePim3L01BoxZoneCameraInstaller, 0xfde33391, Gadget, &ePim3L01BoxZoneCameraInstaller::handler)
E_REGISTER_CLASS(eBugFinder, 0xfde45678, Gadget, &eBugFinder::handler)
E_REGISTER_CLASS(eXformsContinuityChecker, 0xfd245678, Gadget, &eXformsContinuityChecker::handler)
E_REGISTER_CLASS(eMtlConverter, 0xfde45679, Gadget, &eMtlConverter::handler)
E_REGISTER_CLASS(eShowCMeshes, 0xfde4567a, Gadget, &eObject::handler)

static GadgetMembers playerStartMembers(&ePlayerStart::_TypeInfo,
                                        {
                                            gadgetMember<&ePlayerStart::posX>(ePlayerStart::POS_X_KEY),
                                            gadgetMember<&ePlayerStart::posY>(ePlayerStart::POS_Y_KEY),
                                            gadgetMember<&ePlayerStart::posZ>(ePlayerStart::POS_Z_KEY),
                                            gadgetMember<&ePlayerStart::yaw>(ePlayerStart::YAW_KEY),
                                        });

static GadgetMembers installerMembers(&ePim3L01BoxZoneCameraInstaller::_TypeInfo,
                                      {
                                          gadgetMember<&ePim3L01BoxZoneCameraInstaller::z>(
                                              ePim3L01BoxZoneCameraInstaller::Z_KEY),
                                          gadgetMember<&ePim3L01BoxZoneCameraInstaller::name>(
                                              ePim3L01BoxZoneCameraInstaller::NAME_KEY),
                                      });

static GadgetMembers bugFinderMembers(&eBugFinder::_TypeInfo,
                                      {gadgetMember<&eBugFinder::xformName>(eBugFinder::XFORM_NAME_KEY)});
static GadgetMembers mtlConverterMembers(&eMtlConverter::_TypeInfo,
                                         {gadgetMember<&eMtlConverter::type>(eMtlConverter::TYPE_KEY)});

namespace {

// Degrees to angle units, truncated; a yaw too large for the units keeps its
// place in the turn.
int yawUnits(float degrees)
{
    float units = degrees * 182.04445f;
    // Converting NaN, infinity or a value outside int's range to int is undefined in C++, so these
    // are caught first. A turn is 65,536 units (90 degrees gives 16,384), so taking off whole
    // turns leaves the direction unchanged.
    if (!std::isfinite(units))
        return 0;
    if (std::fabs(units) >= 2147483648.0f)
        units = std::fmod(units, 65536.0f);
    return int(units);
}

} // namespace

ePlayerStart::ePlayerStart() = default;
ePlayerStart::~ePlayerStart() = default;

void ePlayerStart::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eRef<eProxy> proxy(new eProxy);
    proxy->setName(getName());
    proxy->category = eProxy::HERO;
    proxy->local.position = ePoint3(posX, posY, posZ);
    proxy->dirtySphBound();
    proxy->local.rotation = eQuat(ePoint3(0.0f, 0.0f, 1.0f), yawUnits(yaw), true);
    proxy->dirtySphBound();
    // Valid before the next scene update: the hero may be placed at once.
    proxy->setWorld(proxy->local);
    // Kept so that end can detach this very proxy. Without a current scene it is kept but not
    // attached.
    marker = proxy;
    if (eScene* scene = eScene::current())
        scene->attachChild(proxy, -1);
    info("creating.");
}

void ePlayerStart::end(Actor* actor, State* state)
{
    if (eProxy* m = marker)
        m->detach();
    marker = nullptr;
    Gadget::end(actor, state);
}

int ePlayerStart::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("pos.x", POS_X_KEY, 0.0f);
            e->enumAutoFProp3("pos.y", POS_Y_KEY, 0.0f);
            e->enumAutoFProp3("pos.z", POS_Z_KEY, 0.0f);
            e->enumAutoFProp3("yaw", YAW_KEY, 0.0f);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}

ePim3L01BoxZoneCameraInstaller::ePim3L01BoxZoneCameraInstaller() = default;
ePim3L01BoxZoneCameraInstaller::~ePim3L01BoxZoneCameraInstaller() = default;

void ePim3L01BoxZoneCameraInstaller::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    setup(*name);
}

// Looks the zone up by name and changes it in place. Both the zone and the hero are checked before
// the first change, so if either is missing the scene stays untouched and nothing is reported.
void ePim3L01BoxZoneCameraInstaller::setup(const char* zoneName)
{
    eScene* scene = eScene::current();
    eNode* found = scene && zoneName ? scene->findNode(eString(zoneName)) : nullptr;
    if (!found || !found->instanceOf(&eZone::_TypeInfo))
        return;
    auto* zone = static_cast<eZone*>(found);
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    if (!hero)
        return;
    if (zone->instanceOf(&eBoxZone::_TypeInfo)) {
        // Widened by 200 at both ends of x but by 300 at the upper end of y alone: an x range of 0
        // to 100 becomes -200 to 300.
        eBox3& box = static_cast<eBoxZone*>(zone)->box;
        box.min.x -= 200.0f;
        box.max.x += 200.0f;
        box.max.y += 300.0f;
        // The broad-phase box follows the zone's box at the next update.
        zone->flags |= NODE_WORLD_CHANGED;
    }
    // Just the first enter action is looked at. Its target can be of another type, so the type
    // tests must come before the casts.
    eActionTable& enter = zone->getEnterActions();
    if (enter.actions.count > 0) {
        eRefCounter* target = enter.actions[0].target;
        if (target && target->instanceOf(&eObserver::_TypeInfo)) {
            eCameraCtrl* ctrl = static_cast<eObserver*>(target)->getCtrl();
            if (ctrl && ctrl->instanceOf(&ePathCamCtrl::_TypeInfo))
                static_cast<ePathCamCtrl*>(ctrl)->detachAtEnd = false;
        }
    }
    // Entering sends the hero the pair (z, 30) and leaving the pair (0, 30), so that the offset
    // asked for on entry is taken back on leaving.
    eRef<eFloatPair> rise(new eFloatPair(z, 30.0f));
    eAction onEnter(hero, eString("offsetZ.blend"), rise, 0.0f, false);
    zone->addEnterAction(onEnter);
    eRef<eFloatPair> fall(new eFloatPair(0.0f, 30.0f));
    eAction onLeave(hero, eString("offsetZ.blend"), fall, 0.0f, false);
    zone->addLeaveAction(onLeave);
}

int ePim3L01BoxZoneCameraInstaller::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("z", Z_KEY, 256.0f);
            e->enumAutoSProp3("name", NAME_KEY, "BoxZone02");
        }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- developer diagnostics

void eSceneHook::hook()
{
    // Unhooking first keeps a repeated hook from registering this object twice.
    unhook();
    if (eScene* s = eScene::current()) {
        s->addPostUpdateCallback(this);
        scene = s;
    }
}

void eSceneHook::unhook()
{
    // Goes to the scene remembered by hook, since the current scene may have changed in the
    // meantime.
    if (eScene* s = scene)
        s->removePostUpdateCallback(this);
    scene = nullptr;
}

// Writes the rotation as axis and angle. A unit quaternion holds the axis scaled by the sine of
// half the angle and, in w, the cosine of that half. When the vector part has next to no length
// there is no direction to read from it, so the z axis and 0 degrees stand.
std::string srpText(const eSRP& p)
{
    const eQuat& q = p.rotation;
    ePoint3 axis(0.0f, 0.0f, 1.0f);
    float degrees = 0.0f;
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (len > 0.000001f) {
        axis = ePoint3(q.x / len, q.y / len, q.z / len);
        // A rotation a little off unit length still has an angle.
        const float w = std::clamp(q.w, -1.0f, 1.0f);
        // The half angle is cut to whole units before doubling, which gives steps of about 0.011
        // degrees: w = 0.5 gives 10,922 units, doubled 21,844, shown as 119.993 instead of 120.
        const int units = 2 * int(std::acos(w) * 10430.378f);
        degrees = float(units) * 0.0054931640625f;
    }
    std::ostringstream os;
    os << "P: (" << p.position.x << ", " << p.position.y << ", " << p.position.z << "), R: ((" << axis.x << ", "
       << axis.y << ", " << axis.z << "), " << degrees << "), S: " << p.scale;
    return os.str();
}

eBugFinder::eBugFinder() = default;
eBugFinder::~eBugFinder() = default;

void eBugFinder::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    hook();
    eNode* found = actor ? findNodeByNameStartsWith(actor, xformName, &eTransform::_TypeInfo) : nullptr;
    // The lines below use the node unchecked, so they depend on error not returning.
    if (!found)
        error("no xform.");
    auto* t = static_cast<eTransform*>(found);
    watched = t;
    last = t->local;
    if (t->ctrl)
        t->ctrl->dump(logStream(), 0);
    else
        warn("no srp ");
}

void eBugFinder::end(Actor* actor, State* state)
{
    unhook();
    Gadget::end(actor, state);
}

void eBugFinder::restart()
{
    eTransform* t = watched;
    if (!t)
        return;
    // Takes the present transform as the new starting point, so a move made since the last print
    // is not reported as a change afterwards.
    last = t->local;
    std::cout << "[BF]: restart: " << srpText(last) << std::endl;
}

void eBugFinder::postUpdate()
{
    eTransform* t = watched;
    if (!t || t->local == last)
        return;
    // Stored before printing, so that one change is printed once, whether the scene's callback or
    // check found it.
    last = t->local;
    const int frameNo = eDrawContext::_Current ? eDrawContext::_Current->frameCounter : 0;
    std::cout << "[BF]: frm #" << frameNo << ": " << srpText(last) << std::endl;
}

void eBugFinder::check()
{
    std::cout << "[BF]: check." << std::endl;
    postUpdate();
}

int eBugFinder::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("xformName", XFORM_NAME_KEY, "");
            e->enumMsg("check", nullptr);
        }
    if (auto* finder = dynamic_cast<eBugFinder*>(self); finder && msg->name == "check") {
        finder->check();
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// Called by traverse for the nodes under the actor. Keeps the transforms that have a controller,
// with their present values to compare against; the weak reference does not keep a node alive.
int eXformsContinuityChecker::Check::action(eNode* node)
{
    if (node->instanceOf(&eTransform::_TypeInfo)) {
        auto* t = static_cast<eTransform*>(node);
        if (t->ctrl)
            records.push_back({eWeakRef<eTransform>(t), t->local});
    }
    return 0;
}

void eXformsContinuityChecker::Check::check(int frameNo)
{
    // Turns the vector (1, 1, 1) by the rotation and scales it to length 1, so that two rotations
    // can be compared as a distance between 0 and 2. A quarter turn about z gives (-1, 1, 1) and,
    // from no rotation, a distance of 2 / √3, about 1.155. A zero length is left undivided.
    auto unitOf = [](const eQuat& q) {
        ePoint3 a = q * ePoint3(1.0f, 1.0f, 1.0f);
        const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        if (len != 0.0f)
            a = ePoint3(a.x / len, a.y / len, a.z / len);
        return a;
    };
    for (Record& r : records) {
        eTransform* t = r.transform;
        // A transform that is gone has nothing more to report.
        if (!t)
            continue;
        const ePoint3 d = unitOf(t->local.rotation) - unitOf(r.previous.rotation);
        const float diff = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (diff > kJump) {
            std::ostringstream line;
            line << frameNo << " eXformsContinuityChecker : " << *t->getName() << " diff : " << diff;
            std::cout << line.str() << std::endl;
            logStream() << line.str() << std::endl;
        }
        // Updated whether or not a jump was reported: the measure is the change since the last
        // check, so a slow turn does not add up to a jump.
        r.previous = t->local;
    }
}

eXformsContinuityChecker::eXformsContinuityChecker() = default;
eXformsContinuityChecker::~eXformsContinuityChecker() = default;

void eXformsContinuityChecker::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    hook();
    // Emptied first, or a second begin would list the same transforms twice. Transforms added
    // under the actor later are not watched.
    watched.records.clear();
    if (actor)
        actor->traverse(watched);
}

void eXformsContinuityChecker::enter(State* state)
{
    // Numbering restarts with the state, while the records from begin stay. postUpdate adds one
    // before checking, so the first check after entry is frame 1.
    frame = 0;
    logStream() << "enter : " << (state ? *state->getName() : "") << std::endl;
}

void eXformsContinuityChecker::end(Actor* actor, State* state)
{
    unhook();
    watched.records.clear();
    Gadget::end(actor, state);
}

void eXformsContinuityChecker::postUpdate()
{
    watched.check(++frame);
}

int eXformsContinuityChecker::handler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}

eMtlConverter::eMtlConverter() = default;
eMtlConverter::~eMtlConverter() = default;

int eMtlConverter::surfaceIndex(const eString& name)
{
    for (int i = 0; i < 16; ++i)
        if (name == ePhysicProp::SurfaceTypes[i].name)
            return i;
    return -1;
}

void eMtlConverter::paint(eNode* root, int index, eTexture* texture)
{
    struct CvtToChk : eTraverseAction {
        eRef<eTexture> texture;
        int index = 0;
        int action(eNode* node) override
        {
            if (!node->instanceOf(&eGeometry::_TypeInfo))
                return 0;
            eMaterial* m = static_cast<eGeometry*>(node)->getMaterial();
            // Geometry without a material has nothing to paint.
            if (!m || m->physicProp.surfaceType != unsigned(index))
                return 0;
            // Slot 0 is replaced or, in a material without textures, created; further slots stay
            // as they are. A material shared by several geometries is simply given the same
            // texture again.
            if (m->textures.count > 0)
                m->textures[0] = texture;
            else
                m->textures.add(texture);
            return 0;
        }
    } cvt;
    cvt.texture = texture;
    cvt.index = index;
    if (root)
        root->traverse(cvt);
}

void eMtlConverter::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // An empty type keeps this default in silence and an unknown one keeps it with a warning, so
    // paint is not handed the -1 of surfaceIndex.
    int k = kEarWalk;
    if (!type.isEmpty()) {
        const int found = surfaceIndex(type);
        if (found < 0)
            warn("unknown surface '%s': using EARWALK.", *type);
        else
            k = found;
    }
    eRef<eBitmap> board(new eCheckerboard(64, 64, 8, 8, eBitmap::RGBX8, 0xFFFFFFFFu, 0xFF000000u));
    eRef<eTexture> texture(new eTexture(board));
    // One texture object serves the painted materials. Without a current scene the root is null
    // and paint does nothing.
    paint(eScene::current(), k, texture);
}

int eMtlConverter::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoSProp3("type", TYPE_KEY, "");
    return Gadget::_TypeInfo.handler(self, msg);
}

// Registered above with eObject's handler instead of one of its own, so it lists no properties or
// messages here.
eShowCMeshes::eShowCMeshes() = default;
eShowCMeshes::~eShowCMeshes() = default;
