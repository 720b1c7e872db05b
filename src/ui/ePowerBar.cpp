/*
 * Draws a bar from 0 to 100 with a frame and an icon, and lets scripts change, compare, show and
 * hide it. begin() builds three quads, each with a modifier that rewrites its four corners
 * whenever it is evaluated, and enter() gives the modifiers their screen position. Scripts reach
 * the gadget through handler(), which mostly sets the bar modifier's target value, and evalState()
 * then moves the drawn value towards that target. Sliding in and out is separate: update() moves
 * an extra transform above the quads, which exists only when allowXformCreation is set.
 */
#include "ui/ePowerBar.h"

#include "core/messages.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "ui/UI.h"
#include "ui/hudSupport.h"

#include <iostream>

E_REGISTER_CLASS(ePowerBarModyfier, 0x301222, eModifier, &eObject::handler)
E_REGISTER_CLASS(ePowerBarIconModyfier, 0x301242, ePowerBarModyfier, &eObject::handler)
E_REGISTER_CLASS(ePowerBar, 0x3c6f95aa, Gadget, &ePowerBar::handler)

static GadgetMembers powerBarMembers(&ePowerBar::_TypeInfo,
                                     {
                                         gadgetMember<&ePowerBar::mirror>(ePowerBar::MIRROR_KEY),
                                         gadgetMember<&ePowerBar::screenOffsetX>(ePowerBar::OFFSET_X_KEY),
                                         gadgetMember<&ePowerBar::screenOffsetY>(ePowerBar::OFFSET_Y_KEY),
                                         gadgetMember<&ePowerBar::scale>(ePowerBar::SCALE_KEY),
                                         gadgetMember<&ePowerBar::iconName>(ePowerBar::ICON_NAME_KEY),
                                         gadgetMember<&ePowerBar::barName>(ePowerBar::BAR_NAME_KEY),
                                         gadgetMember<&ePowerBar::center>(ePowerBar::CENTER_KEY),
                                         gadgetMember<&ePowerBar::isHeroEnergy>(ePowerBar::HERO_ENERGY_KEY),
                                         gadgetMember<&ePowerBar::allowXformCreation>(ePowerBar::XFORM_KEY),
                                         gadgetMember<&ePowerBar::maxAnimTime>(ePowerBar::MAX_ANIM_TIME_KEY),
                                     });

namespace {

float clampValue(float v)
{
    return v < 0.0f ? 0.0f : v > 100.0f ? 100.0f : v;
}

const eRGBAColor kWhite = {255, 255, 255, 255};

// Writes the quad's four corners (top left, top right, bottom left, bottom
// right) with their texture coordinates, all white.
void writeQuad(eGeoSet* set, const ePoint3 (&corners)[4], const ePoint2 (&uv)[4])
{
    // Positions go into the buffer that is current at this moment, while texture coordinates and
    // colours have one array each. The set must hold at least four vertices, which both
    // evalState() methods check first.
    for (int v = 0; v < 4; ++v) {
        set->positions[set->currentBuffer]->data[v] = corners[v];
        set->texCoords[0]->data[v] = uv[v];
        set->colors->data[v] = kWhite;
    }
}

} // namespace

// ---- modifiers

eGeoSet* ePowerBarModyfier::createGeoSet()
{
    // Makes one strip of four vertices, which is two triangles. The corners all lie at the origin,
    // so the quad has no area until a modifier's evalState() writes real ones.
    eGeoSet* set = new eGeoSet;
    set->setNumTexCoordArrays(1);
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    set->setVertexCount(4);
    set->stripLengths = new eGeoArray<unsigned short>(1);
    set->stripLengths->data[0] = 4;
    for (int v = 0; v < 4; ++v) {
        set->positions[0]->data[v] = ePoint3(0.0f, 0.0f, 0.0f);
        set->texCoords[0]->data[v] = ePoint2(0.0f, 0.0f);
        set->colors->data[v] = kWhite;
    }
    return set;
}

// Moves the drawn value towards the target and writes the quad for it. A set that is missing or
// has fewer than four vertices is skipped, and then the drawn value does not move either.
void ePowerBarModyfier::evalState(eGeoSet* set)
{
    if (!set || set->vertexCount < 4)
        return;
    // Taken before shown moves, so each evaluation draws the level reached by the one before.
    const float s = clampValue(shown);
    eScene* scene = eScene::current();
    // The most the drawn value may move this time, in either direction. With step 2 and a last
    // step of 1, a bar drawn at 50 with target 80 goes to 52. Without a scene the limit is 0 and
    // the bar stands still.
    const float limit = step * (scene ? scene->lastStep : 0.0f);
    float d = value - shown;
    d = d > limit ? limit : d < -limit ? -limit : d;
    shown += d;

    const float W = fullWidth * scale;
    const float H = 64.0f * scale;
    // The width of the empty part. With W 200 and s 25, E is 150 and the bar is drawn 50 wide.
    const float E = W * (100.0f - s) / 100.0f;
    ePoint3 corners[4];
    if (mirror) {
        // The mirrored bar keeps its left edge fixed at x1 and shrinks from the right. The corners
        // are written right to left, which also flips the picture. The offset of 48 is where the
        // mirrored icon ends: it starts 16 before x and is 64 wide.
        const float x1 = x + 48.0f * scale;
        corners[0] = ePoint3(x1 + W - E, y, z);
        corners[1] = ePoint3(x1, y, z);
        corners[2] = ePoint3(x1 + W - E, y + H, z);
        corners[3] = ePoint3(x1, y + H, z);
    } else {
        // Here the right edge stays fixed and the left edge moves right as the bar empties.
        corners[0] = ePoint3(x + E, y, z);
        corners[1] = ePoint3(x + W, y, z);
        corners[2] = ePoint3(x + E, y + H, z);
        corners[3] = ePoint3(x + W, y + H, z);
    }
    // The texture is cut along with the quad instead of being squeezed: at s 25 the moving edge
    // gets u 0.75, and the fixed edge keeps 1.
    const float u = (100.0f - s) / 100.0f;
    const ePoint2 uv[4] = {ePoint2(u, 0.0f), ePoint2(1.0f, 0.0f), ePoint2(u, 1.0f), ePoint2(1.0f, 1.0f)};
    writeQuad(set, corners, uv);
}

// The icon has a fixed size and ignores value and shown, so only position, scale and mirror affect
// it.
void ePowerBarIconModyfier::evalState(eGeoSet* set)
{
    if (!set || set->vertexCount < 4)
        return;
    const float S = 64.0f * scale;
    // With x 80 and scale 1, the icon starts at 64 when mirrored and at 336 otherwise.
    const float x0 = mirror ? x - 16.0f * scale : x + 256.0f * scale;
    const ePoint3 corners[4] = {ePoint3(x0, y, z), ePoint3(x0 + S, y, z), ePoint3(x0, y + S, z),
                                ePoint3(x0 + S, y + S, z)};
    const ePoint2 plain[4] = {ePoint2(0, 0), ePoint2(1, 0), ePoint2(0, 1), ePoint2(1, 1)};
    const ePoint2 flipped[4] = {ePoint2(1, 0), ePoint2(0, 0), ePoint2(1, 1), ePoint2(0, 1)};
    writeQuad(set, corners, mirror ? flipped : plain);
}

// ---- the gadget

ePowerBar::ePowerBar() = default;

ePowerBar::~ePowerBar()
{
    releaseNodes();
}

namespace {

// A quad mesh drawn by its modifier, without a broad-phase box.
eRef<eTriMesh> makeQuad(const eString& name, ePowerBarModyfier* modifier, eMaterial* material)
{
    eRef<eTriMesh> mesh = new eTriMesh;
    mesh->setName(name);
    mesh->setMaterial(material);
    eGeoSet* set = ePowerBarModyfier::createGeoSet();
    set->setModifier(modifier);
    mesh->setGeoSet(set);
    mesh->dirtyBoxBound();
    return mesh;
}

} // namespace

// Checks the settings and finds the parent node and the display before anything is built. The
// quads stay invisible until showBar().
void ePowerBar::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    const char* actorName = actor ? *actor->getName() : "<none>";
    // Written as a negated "greater than" so that a NaN is refused as well. update() divides by
    // this time.
    if (!(maxAnimTime > 0.0f))
        error("maxAnimTime %g: a slide must last more than 0", double(maxAnimTime));
    eScene* scene = eScene::current();
    eNode* anchorNode = scene ? findNode(scene, eString(isHeroEnergy ? "EnergyIconXForm" : "OrthoNode")) : nullptr;
    if (!anchorNode || !anchorNode->instanceOf(&eGroup::_TypeInfo)) {
        if (isHeroEnergy)
            error("EnergyIconXForm transform nto found in actor %s", actorName);
        error("Cannot find ortho node in actor %s", actorName);
    }
    anchor = anchorNode;
    eNode* uiNode = findNode(scene, eString("UserInterfaceGadget"));
    if (!uiNode)
        errorf("Not ui found");
    // The display is optional: if the node is not an actor, the pointer is null and the attach and
    // detach messages have no effect on it.
    display = uiNode->instanceOf(&Actor::_TypeInfo)
                  ? static_cast<eUI*>(static_cast<Actor*>(uiNode)->findGadget(&eUI::_TypeInfo))
                  : nullptr;

    // Drop what an earlier begin built.
    releaseNodes();
    barModifier = new ePowerBarModyfier;
    frameModifier = new ePowerBarModyfier;
    iconModifier = new ePowerBarIconModyfier;
    // The frame uses the same modifier class as the bar, so it is given a full target and a large
    // step, which fills it almost at once. The value messages touch only the bar modifier, so the
    // frame stays full.
    frameModifier->value = 100.0f;
    frameModifier->step = 200.0f;

    const eString iconPath = eString("misc//powerbars//") + iconName;
    if (!hudBitmapExists(*iconPath))
        errorf("cannot open bitmap misc//powerbars//%s", *iconName);
    eRef<eMaterial> barMaterial = hudMaterial(*(eString("misc//powerBars//") + barName));
    eRef<eMaterial> frameMaterial = hudMaterial("misc//powerbars//powerBarRamka.tga");
    eRef<eMaterial> iconMaterial = hudMaterial(*iconPath);

    animMode = ANIM_NONE;
    eGroup* parent = static_cast<eGroup*>(anchorNode);
    // With its own transform the bar starts 100 units away from its place and can slide in.
    // Without one the quads hang directly under the anchor, and showing and hiding take effect at
    // once.
    if (allowXformCreation) {
        ownTransform = new eTransform;
        ownTransform->setName(eString("xform_") + getName());
        ownTransform->local.position = ePoint3(0.0f, -100.0f, 0.0f);
        parent->attachChild(ownTransform, -1);
        parent = ownTransform;
    }
    barMesh = makeQuad(getName() + "_bar", barModifier, barMaterial);
    parent->attachChild(barMesh, -1);
    frameMesh = makeQuad(getName() + "_frame", frameModifier, frameMaterial);
    frameMesh->flags &= ~NODE_VISIBLE;
    barMesh->flags &= ~NODE_VISIBLE;
    parent->attachChild(frameMesh, -1);
    iconMesh = makeQuad(getName() + "_icon", iconModifier, iconMaterial);
    iconMesh->flags &= ~NODE_VISIBLE;
    parent->attachChild(iconMesh, -1);

    // The explicit conversions give the braced list a single element type, without which the loop
    // would not compile. Only scale and mirror are copied here, as the position follows in
    // enter().
    for (ePowerBarModyfier* m : {barModifier.operator ePowerBarModyfier*(), frameModifier.operator ePowerBarModyfier*(),
                                 static_cast<ePowerBarModyfier*>(iconModifier)}) {
        m->scale = scale;
        m->mirror = mirror;
    }
}

// Detaches the nodes from their parents before dropping the references, since a parent would
// otherwise go on holding its children. The pointers are null afterwards, so begin(), end() and
// the destructor can each call this without regard to the others. The modifiers are kept, so the
// value can still be read.
void ePowerBar::releaseNodes()
{
    for (eTriMesh* mesh : {barMesh.operator eTriMesh*(), frameMesh.operator eTriMesh*(), iconMesh.operator eTriMesh*()})
        if (mesh)
            mesh->detach();
    barMesh = nullptr;
    frameMesh = nullptr;
    iconMesh = nullptr;
    if (ownTransform)
        ownTransform->detach();
    ownTransform = nullptr;
}

void ePowerBar::end(Actor* actor, State* state)
{
    releaseNodes();
    Gadget::end(actor, state);
}

int ePowerBar::getStatus(const eString& statusName, eObject* argument)
{
    const bool known = statusName == "eq" || statusName == "gt" || statusName == "ge" || statusName == "lt" ||
                       statusName == "le";
    if (!known)
        return Gadget::getStatus(statusName, argument);
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        error("status %s: argument of class %s, not eFloat", *statusName,
              argument ? argument->getType()->getName() : "<none>");
    const float x = static_cast<eFloat*>(argument)->value;
    // This is the target value, which can differ from the width on the screen while the bar is
    // still moving towards it.
    const float v = getValue();
    if (statusName == "eq")
        return v == x;
    if (statusName == "gt")
        return v > x;
    if (statusName == "ge")
        return v >= x;
    if (statusName == "lt")
        return v < x;
    return v <= x;
}

// Later settings win: centring replaces only the x offset, and the hero's energy bar replaces
// both, because it sits relative to its icon's transform. At scale 1 a centred bar gets x 187.
void ePowerBar::enter(State*)
{
    float x = screenOffsetX, y = screenOffsetY;
    if (center)
        x = (640.0f - 266.0f * scale) / 2.0f;
    if (isHeroEnergy) {
        x = 0.0f;
        y = -20.0f;
    }
    for (ePowerBarModyfier* m : {barModifier.operator ePowerBarModyfier*(), frameModifier.operator ePowerBarModyfier*(),
                                 static_cast<ePowerBarModyfier*>(iconModifier)})
        if (m) {
            m->x = x;
            m->y = y;
        }
}

// Slides the bar's own transform in or out; without that transform there is nothing to do.
void ePowerBar::update(eAnimate* animation)
{
    if (!ownTransform)
        return;
    animTimer += animation ? animation->lastStep : 0.0f;
    if (animTimer <= maxAnimTime) {
        // Goes from 0 to 1 over the slide. With maxAnimTime 30 and the timer at 15, t is 0.5 and y
        // is -50 in both directions. At 7.5 a bar sliding out is at -25 and one sliding in at -75.
        const float t = animTimer / maxAnimTime;
        ePoint3& p = ownTransform->local.position;
        if (animMode == ANIM_IN)
            p.y = -100.0f + 100.0f * t;
        else if (animMode == ANIM_OUT)
            p.y = -100.0f + 100.0f * (1.0f - t);
        if (animMode != ANIM_NONE)
            ownTransform->dirtySphBound();
    } else if (animMode == ANIM_OUT) {
        // The quads are hidden only after the slide out has run its time, so that the movement can
        // be seen.
        ownTransform->flags &= ~NODE_ENABLED;
        showMeshes(false);
    }
}

// Hides the bar and puts it back at the start of its slide. The value is not touched.
void ePowerBar::restart()
{
    showMeshes(false, true);
    if (ownTransform) {
        ownTransform->local.position = ePoint3(0.0f, -100.0f, 0.0f);
    }
    animMode = ANIM_NONE;
}

// clearLoaded counts only when hiding, where it also clears the restart flag.
void ePowerBar::showMeshes(bool on, bool clearLoaded)
{
    for (eTriMesh* mesh : {barMesh.operator eTriMesh*(), frameMesh.operator eTriMesh*(), iconMesh.operator eTriMesh*()}) {
        if (!mesh)
            continue;
        if (on)
            mesh->flags |= NODE_VISIBLE | NODE_ENABLED;
        else
            mesh->flags &= ~(NODE_VISIBLE | NODE_ENABLED | (clearLoaded ? NODE_RESTART_ENABLED : 0u));
    }
}

float ePowerBar::getValue() const
{
    return barModifier ? barModifier->value : 0.0f;
}

// Changes only the target, held to 0 to 100, and evalState() brings the drawn bar there step by
// step.
void ePowerBar::setValue(float v)
{
    if (barModifier)
        barModifier->value = clampValue(v);
}

// The sum is clamped, so 95 raised by 10 gives 100. A negative v lowers the bar without sending
// "decreasedToZero".
void ePowerBar::raiseValue(float v)
{
    setValue(getValue() + v);
}

void ePowerBar::lowerValue(float v)
{
    setValue(getValue() - v);
    // The exact comparison is sound because the clamp turns anything below zero into 0: 5 lowered
    // by 8 gives -3 and is stored as 0. The event goes out on each call that leaves the value at
    // 0, even if it was there before, while setValue() sends nothing.
    if (getValue() == 0.0f && owner) {
        eMsg zero("decreasedToZero");
        send(owner, &zero);
    }
}

// Sets the target and the drawn value together, so the bar jumps instead of sliding.
void ePowerBar::setValueAtOnce(float v)
{
    if (barModifier)
        barModifier->value = barModifier->shown = clampValue(v);
}

void ePowerBar::fill()
{
    setValueAtOnce(100.0f);
}

// With a transform this only begins the slide, and update() hides the quads at its end.
void ePowerBar::hideBar()
{
    if (ownTransform) {
        animMode = ANIM_OUT;
        animTimer = 0.0f;
    } else {
        showMeshes(false);
    }
}

void ePowerBar::showBar()
{
    // The mode stays ANIM_IN after the slide has finished, so showing a bar that is already in
    // does not make it slide again.
    if (ownTransform && animMode != ANIM_IN) {
        ownTransform->flags |= NODE_ENABLED;
        animMode = ANIM_IN;
        animTimer = 0.0f;
    }
    showMeshes(true);
    // The modifiers hold copies of the scale, which are set back to the gadget's own value on each
    // show.
    for (ePowerBarModyfier* m : {barModifier.operator ePowerBarModyfier*(), frameModifier.operator ePowerBarModyfier*(),
                                 static_cast<ePowerBarModyfier*>(iconModifier)})
        if (m)
            m->scale = scale;
}

int ePowerBar::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            hudEnumMessages(e, {"hideBar", "showBar"});
            e->enumMsg("incValue", &eFloat::_TypeInfo);
            e->enumMsg("decValue", &eFloat::_TypeInfo);
            e->enumMsg("setValue", &eFloat::_TypeInfo);
            hudEnumMessages(e, {"attachToUI", "attachPimEnergy", "detachFromUI"});
            e->enumMsg("setPerFramInterpolationStep", &eFloat::_TypeInfo);
            for (const char* s : {"lt", "le", "gt", "ge", "eq"})
                e->enumStatus(s, &eFloat::_TypeInfo);
            e->enumMsg("decValueT", &eFloat::_TypeInfo);
            e->enumMsg("incValueT", &eFloat::_TypeInfo);
            e->enumMsg("print", nullptr);
            e->enumAutoBProp3("mirror", MIRROR_KEY, true);
            e->enumAutoFProp3("screenOffset.x", OFFSET_X_KEY, 80.0f);
            e->enumAutoFProp3("screenOffset.y", OFFSET_Y_KEY, 350.0f);
            e->enumAutoFProp3("scale", SCALE_KEY, 1.0f);
            e->enumAutoSProp3("iconName", ICON_NAME_KEY, "beczka.tga");
            e->enumAutoSProp3("barName", BAR_NAME_KEY, "energy.tga");
            e->enumAutoBProp3("center", CENTER_KEY, true);
            e->enumAutoBProp3("isHeroEnergy", HERO_ENERGY_KEY, false);
            e->enumAutoBProp3("allowXformCreation", XFORM_KEY, false);
            e->enumAutoFProp3("maxAnimTime", MAX_ANIM_TIME_KEY, 30.0f);
            e->enumEvent("decreasedToZero", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* bar = static_cast<ePowerBar*>(self);
    if (!bar)
        return Gadget::_TypeInfo.handler(self, msg);
    const eString& name = msg->name;
    float v = 0.0f;
    // Messages that need a number are tried only when one could be read. Without it they match
    // none of the later names and end at the base class.
    const bool hasFloat = hudFloatArg(msg, v);
    if (hasFloat) {
        // The two messages ending in T multiply by the owner's last step, which makes their number
        // a rate: 2 with a step of 0.5 changes the bar by 1. Without an owner the factor is 0 and
        // the value stays.
        const float frameStep = bar->owner ? bar->owner->lastStep : 0.0f;
        if (name == "incValue") {
            bar->raiseValue(v);
            return 1;
        }
        if (name == "decValue") {
            bar->lowerValue(v);
            return 1;
        }
        if (name == "incValueT") {
            bar->raiseValue(v * frameStep);
            return 1;
        }
        if (name == "decValueT") {
            bar->lowerValue(v * frameStep);
            return 1;
        }
        if (name == "setValue") {
            bar->setValue(v);
            return 1;
        }
        if (name == "setPerFramInterpolationStep") {
            // Affects the bar alone; the frame keeps the step it got in begin().
            if (bar->barModifier)
                bar->barModifier->step = v;
            return 1;
        }
    }
    if (name == "hideBar") {
        bar->hideBar();
        return 1;
    }
    if (name == "showBar") {
        bar->showBar();
        return 1;
    }
    if (name == "attachToUI" || name == "attachPimEnergy" || name == "detachFromUI") {
        // The bar is filled before the display is looked at, so this happens even when there is no
        // display to attach to.
        if (name == "attachPimEnergy")
            bar->fill();
        // A display that has gone, or an actor without one, takes nothing.
        if (eUI* ui = bar->display) {
            if (name == "attachToUI")
                ui->attachPowerBar(bar);
            else if (name == "attachPimEnergy")
                ui->attachPimEnergy(bar);
            else
                ui->detachPowerBar(bar);
        }
        return 1;
    }
    if (name == "print") {
        std::cout << *bar->getName() << ": " << bar->getValue() << std::endl;
        return -1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
