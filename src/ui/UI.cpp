/*
 * Runs the in-game display: icons with counters that slide in over the scene, stay a while and
 * slide out again. Messages reach eUI::handler, which calls the setters; these write the text
 * fields and, outside update mode, ask the matching item to show itself. An item only notes the
 * request, and its movement happens in eUIItem::update, which eUI::step calls after it has
 * advanced the medal count. Items in the left column share four rows: takeRow hands one out and
 * the item gives it back once it is out of sight. The items exist only between begin and end, so
 * the setters test the item count before they touch one.
 */
#include "ui/UI.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "gx/gx.h"
#include "mtx/mtx.h"
#include "platform/pad_gcn.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/egeo.h"
#include "render/gcn/backend.h"
#include "scene/Animate.h"
#include "scene/Factory.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "ui/TextField.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eOrtho2D, 0xaacc, eGroup, &eGroup::handler)
E_REGISTER_CLASS(eUI, 0x3b019e2d, Gadget, &eUI::handler)

extern float _Projection[4][4];

// Set by the option "-uiserialize" and read in begin, so the option has to be parsed before a
// display begins.
bool eUI::readTga = false;

// ---- the overlay

void eOrtho2D::innerDraw(eDrawContext* dc)
{
    // Everything in the overlay lies on top of the scene, whatever its depth.
    GXSetZMode(GX_TRUE, GX_ALWAYS, dc->zWrite ? GX_TRUE : GX_FALSE);
    // Recorded by hand because GXSetZMode was called directly; material changes go by this record.
    _CurrentDepthFn = GX_ALWAYS;

    dc->syncTransform();
    dc->matrixStack.push();
    dc->matrixStack.loadIdentity();
    // The scaling from overlay units goes on the matrix stack, and the hardware projection below
    // is a plain box from -1 to 1. Nodes in the overlay can therefore be placed in units of width
    // and height.
    dc->matrixStack.ortho2D(0.0f, width, height, 0.0f);
    Mtx44 unit;
    C_MTXOrtho(unit, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    GXSetProjection(unit, GX_ORTHOGRAPHIC);
    applyModelviewTop(dc);

    eGroup::innerDraw(dc);

    // The scene's perspective has to be back before anything else is drawn, since the unit box
    // would flatten it.
    GXSetProjection(_Projection, GX_PERSPECTIVE);
    dc->dirtyTransform();
    dc->matrixStack.pop();
    // The record goes back with the console state, or the next material
    // change would carry always-pass into the scene.
    GXSetZMode(GX_TRUE, GX_LEQUAL, dc->zWrite ? GX_TRUE : GX_FALSE);
    _CurrentDepthFn = GX_LEQUAL;
}

unsigned eOrtho2D::vfCull(eDrawContext*)
{
    // The same answer whatever the view: the children lie in overlay units, so a test against the
    // scene's view volume would say nothing about them.
    return 64;
}

// ---- items

eUIItem::~eUIItem()
{
    // The overlay holds its own reference to the node, so without this the icon would stay in the
    // overlay after its item is gone.
    if (node && node->parent)
        node->parent->detachChild(node);
}

namespace {

// The bitmap of a display icon: the compiled archive, or with compile the
// source image quantised and saved as that archive first.
eRef<eBitmap> loadIconBitmap(const eString& name, bool compile)
{
    const eString archive = eString("/misc/") + name + ".ar";
    if (!compile) {
        eObject* root = eArchive::load(*archive, 84, 137, false);
        // Holds the loaded root until the returned reference has taken over, and releases it if it
        // is some other counted object.
        eRef<eRefCounter> keep(dynamic_cast<eRefCounter*>(root));
        if (!root || !root->instanceOf(&eBitmap::_TypeInfo))
            errorf("%s: the root object is %s, not a bitmap.", *archive, root ? root->getType()->name : "null");
        return eRef<eBitmap>(static_cast<eBitmap*>(root));
    }
    const eString source = eString("menu/interfejs3/") + name + ".tga";
    eRef<eRefCounter> loaded = theFactory.get(source, [](const char* n) {
        eRef<eBitmap> bitmap = eBitmap::load(n);
        return eRef<eRefCounter>(static_cast<eBitmap*>(bitmap));
    });
    if (!loaded || !loaded->instanceOf(&eBitmap::_TypeInfo))
        errorf("%s: not a bitmap.", *source);
    eRef<eBitmap> bitmap(static_cast<eBitmap*>(static_cast<eRefCounter*>(loaded)));
    // This one image keeps the format it was loaded in; the others are reduced to a palette before
    // they are saved.
    if (name != "lpAlphaRef") {
        bitmap->convertTo(eBitmap::PAL8_RGBA8);
        std::printf("Bitmap quantized  !\n");
    }
    // Saved names lie under the common path already: this is the file the
    // display reads without the option.
    eArchive::save(*(eString("misc/") + name + ".ar"), bitmap, eArchive::kCurrentVersion, false);
    return bitmap;
}

} // namespace

// Fills one of the item's two material slots. Slots must be filled from 0 upwards, because
// materialCount becomes the highest slot plus one and createGeometry makes a plane for each slot
// below it.
void eUIItem::createMaterial(const eString& name, int index, bool alphaTest, bool compile)
{
    if (index < 0 || index > 1)
        errorf("eUIItem::createMaterial: material %d of 2.", index);
    eRef<eBitmap> bitmap = loadIconBitmap(name, compile);
    eRef<eTexture> texture(new eTexture(bitmap));
    eRef<eMaterial> material(new eMaterial(static_cast<eTexture*>(texture)));
    material->flags |= eMaterial::TWO_SIDED;
    if (alphaTest) {
        material->flags |= eMaterial::ALPHA_TEST;
        texture->flags &= ~4;
    } else {
        // The texture mode is a field of several bits, so the old mode is cleared before blending
        // is put in.
        material->flags = uint8_t((material->flags & ~eMaterial::TM_MASK) | (eMaterial::TM_BLEND << 1));
    }
    // Lighting never darkens the display.
    eRef<eMaterialState> state(new eMaterialState);
    state->emissive = ePoint4(1.0f, 1.0f, 1.0f, 1.0f);
    material->state = state;
    materials[index] = material;
    if (materialCount < index + 1)
        materialCount = index + 1;
}

// Call it after createMaterial: one plane is made per material, all of the same size and under the
// same node, so they move together. The size is also what update uses to work out how far the item
// must slide.
void eUIItem::createGeometry(eGroup* overlay, int w, int h)
{
    width = w;
    height = h;
    for (int i = 0; i < materialCount; ++i) {
        eRef<egeo::Plane> plane(
            new egeo::Plane("uiGeometry", nullptr, materials[i], float(w), float(h), false, 1, AXIS_Z));
        plane->setALBox(nullptr);
        node->attachChild(plane, -1);
    }
    overlay->attachChild(node, -1);
}

// Only sets flags; the next update moves the item. An item already in place has its hold time
// started afresh, and one that is sliding in is left alone.
void eUIItem::show()
{
    // A hiding item reverses from where it is.
    if (holding) {
        timer = holdTime;
    } else if (!showing) {
        showing = true;
        hiding = false;
    }
}

// Works from any state. An item that is already out passes through update's end case again, which
// keeps it at its outer place and then disables the node.
void eUIItem::hide()
{
    showing = false;
    hiding = true;
    holding = false;
}

// Moves the item through its cycle: slide in, hold, slide out, disable. The angle is the position
// in the slide, 0 in place and 90 fully out, and slideTime is the time for the whole 90 degrees.
// With slideTime 9 a step of 1 turns it by 10 degrees.
void eUIItem::update(float s)
{
    if (showing || hiding) {
        // The distance that takes an item past the left or top edge. The medals at x = 70 with
        // width 28 reach 103, and with direction -1 they end at x = -33.
        const float reachX = position.x + float(width) + 5.0f;
        const float reachY = position.y + 2.0f * float(height) + 5.0f;
        if (showing)
            angle = angle - s * 90.0f / slideTime;
        else
            angle = angle + s * 90.0f / slideTime;
        // One minus the cosine makes the item leave slowly and arrive softly: at 60 degrees it has
        // covered half the distance, at 90 all of it.
        const float k = 1.0f - std::cos(angle * 0.017453292f);
        offset = ePoint3(reachX * direction.x * k, reachY * direction.y * k, 0.0f);
        if (angle >= 90.0f) {
            offset = ePoint3(reachX * direction.x, reachY * direction.y, 0.0f);
            showing = hiding = holding = false;
            // The node stays enabled until the next update that finds the item at rest; that one
            // disables it and frees its row.
            pendingHide = true;
            angle = 90.0f;
        } else if (angle < 0.0f) {
            offset = ePoint3(0.0f, 0.0f, 0.0f);
            // The hold time counts from the arrival, so the length of the slide does not shorten
            // it.
            timer = holdTime;
            showing = hiding = false;
            holding = true;
            angle = 0.0f;
        }
        if (node) {
            node->local.position = position + offset;
            eTransform* above = node->getParentTransform();
            // The world transform is renewed here from the parent's, so that the drawn place
            // agrees with the new local position.
            node->setWorld(above ? node->local + above->world : node->local);
            node->dirtySphBound();
            node->flags |= NODE_ENABLED;
        }
    } else if (holding) {
        // A paused hold keeps its timer, so the item stays until the pause is lifted or hide is
        // called.
        if (!holdPaused)
            timer = timer - s;
        if (timer <= 0.0f)
            hide();
    } else if (pendingHide) {
        pendingHide = false;
        if (node)
            node->flags &= ~NODE_ENABLED;
        // The row is freed only now that the item is out of sight. Freed at the start of the
        // slide, it could go to another item that would then overlap this one.
        if (row) {
            *row = true;
            row = nullptr;
        }
    }
}

// ---- the display

namespace {

// One line per item, in the order of the item numbers, because begin uses the number as the index.
// x and y are the resting place, dx and dy the direction in which the item leaves, slide and hold
// the times for update.
struct ItemRow {
    const char* transform;
    const char* bitmap; // null: no plane
    int width, height;
    float x, y;
    float dx, dy;
    float slide, hold;
};

// The clock item is never placed: its times only keep its updates finite.
const ItemRow kItems[eUI::ITEM_COUNT] = {
    {"EnergyIconXForm", nullptr, 0, 0, 40, 40, 0, -1, 10, 100},
    {"SpeedupIconXForm", nullptr, 0, 0, 560, 390, 0, 1, 10, 80},
    {"PowerGlove", "medal", 32, 64, 600, 250, 1, 0, 10, 12000},
    {"Medals", "medal", 28, 28, 70, 390, -1, 0, 9, 60},
    {"Bumerang", "bumerang", 28, 28, 70, 320, -1, 0, 9, 55},
    {"Cristal", "krysztaly", 28, 28, 70, 250, -1, 0, 9, 50},
    {"Skarb", "skarb", 28, 28, 70, 390, -1, 0, 9, 50},
    {"Stars", "gwiazdka", 28, 28, 70, 390, -1, 0, 9, 50},
    {"Budzik", "zegar", 0, 0, 100, 100, 0, -1, 9, 50},
};

// Describes one counter: the item it hangs on, its capacity in letters and its colour. The lines
// stand in the same order as the list of field members in begin.
struct FieldSpec {
    const char* name;
    int item;
    int letters;
    ePoint4 colour;
};

const FieldSpec kFields[5] = {
    {"Num of medals textfield", eUI::MEDALS, 4, ePoint4(1.0f, 1.0f, 0.0f, 1.0f)},
    {"Num of bumerans textfield", eUI::BUMERANGS, 4, ePoint4(0.6f, 0.8f, 1.0f, 1.0f)},
    {"Num of cristals textfield", eUI::CRISTALS, 5, ePoint4(0.75f, 0.15f, 1.0f, 1.0f)},
    {"Num of skarbs", eUI::SKARBS, 5, ePoint4(0.75f, 0.15f, 1.0f, 1.0f)},
    {"Num stars", eUI::STARS, 5, ePoint4(1.0f, 1.0f, 0.0f, 1.0f)},
};

// The count as it is, sign included: a text longer than the field is cut
// by the field itself.
void setNumber(eTextField* field, int n)
{
    if (!field)
        return;
    // Enough for a 32-bit int: a sign, ten digits and the end mark take 12 characters.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    field->setText(text);
}

} // namespace

eUI::eUI() = default;

eUI::~eUI()
{
    // Rows live here: no item may keep a link into them.
    for (int i = 0; i < items.count; ++i)
        if (items[i])
            items[i]->row = nullptr;
}

void eUI::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // -1 means that no count has been shown yet, so setMedals writes the first value at once and
    // does not count up to it.
    shownMedals = -1.0f;
    counting = false;
    // Until "endUpdateMode" arrives, the setters change numbers without sliding items in, so
    // starting values can be filled in quietly.
    updateMode = true;
    heroEnergyBar = nullptr;
    if (!actor)
        errorf("eUI::begin: no actor.");
    actor->setName("UserInterfaceGadget");
    // The items hang beside the actor in its parent group, not under the actor itself.
    eGroup* overlay = actor->parent;
    if (!overlay)
        error("eUI: the user-interface actor %s hangs in no overlay (\"OrthoNode\").", *actor->getName());

    eRef<eTextField>* fields[5] = {&medalField, &boomerangField, &crystalField, &treasureField, &starField};
    for (int i = 0; i < ITEM_COUNT; ++i) {
        const ItemRow& row = kItems[i];
        eRef<eUIItem> item(new eUIItem);
        item->node = new eTransform;
        item->node->setName(row.transform);
        if (row.bitmap) {
            // The power glove gets the same image twice, alpha-tested in slot 0 and blended in
            // slot 1; the other icons are only blended.
            item->createMaterial(row.bitmap, 0, i == POWERGLOVE, readTga);
            if (i == POWERGLOVE)
                item->createMaterial(row.bitmap, 1, false, readTga);
        }
        // Energy and speed-up have no image of their own, so their bare nodes go into the overlay.
        // The clock's node is not attached at all.
        if (i == ENERGY || i == SPEEDUP)
            overlay->attachChild(item->node, -1);
        else if (i != BUDZIK)
            item->createGeometry(overlay, row.width, row.height);
        item->position = ePoint3(row.x, row.y, 0.0f);
        item->slideTime = row.slide;
        item->holdTime = row.hold;
        item->direction = ePoint3(row.dx, row.dy, 0.0f);
        // Added in table order, so that an item's number is also its index in the list.
        items.add(item);
        for (int f = 0; f < 5; ++f) {
            if (kFields[f].item != i)
                continue;
            eRef<eTextField> field(new eTextField(kFields[f].letters));
            field->setName(kFields[f].name);
            field->x = 30.0f;
            field->y = -10.0f;
            field->scale = 0.5f;
            field->setText("0");
            field->setColor(kFields[f].colour, -1);
            // Under the item's node the counter slides and disappears with its icon; its x and y
            // are relative to that node.
            item->node->attachChild(field, -1);
            *fields[f] = field;
        }
    }
    // These three passes run over the whole overlay, so they come after the last plane has been
    // attached.
    stripify(overlay);
    deindexGeometry(overlay);
    compileScene(overlay);
    for (int i = 0; i < items.count; ++i)
        items[i]->hide();
}

void eUI::end(Actor* actor, State* state)
{
    // The items may outlive this call if someone else holds them, so their links into rowFree are
    // cut first.
    for (int i = 0; i < items.count; ++i)
        items[i]->row = nullptr;
    // Releasing the items also takes their nodes out of the overlay, through the item's
    // destructor.
    items.create(0, 0);
    for (eTextField* field : {static_cast<eTextField*>(medalField), static_cast<eTextField*>(boomerangField)})
        if (field && field->parent)
            field->parent->detachChild(field);
    Gadget::end(actor, state);
}

void eUI::restart()
{
    counting = false;
    enabled = true;
    const float ys[4] = {320.0f, 260.0f, 200.0f, 140.0f};
    for (int r = 0; r < 4; ++r) {
        rowY[r] = ys[r];
        rowFree[r] = true;
    }
    for (int i = 0; i < items.count; ++i) {
        eUIItem* item = items[i];
        // The power glove is not sent out by a restart, but it loses its row link and its enabled
        // flags like the others.
        if (i != POWERGLOVE)
            item->hide();
        // All rows were marked free above. An item that kept its link would free the row again at
        // the end of its slide, when another item might already have it.
        item->row = nullptr;
        if (item->node)
            item->node->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    }
}

// Gives the item the first free row, in the order y = 320, 260, 200, 140, and moves its resting
// place there. An item that has a row keeps it. Five items can ask for the four rows; when none is
// free the item stays at the place it had.
void eUI::takeRow(eUIItem* item)
{
    if (item->row)
        return;
    for (int r = 0; r < 4; ++r)
        if (rowFree[r]) {
            rowFree[r] = false;
            item->position = ePoint3(70.0f, rowY[r], 0.0f);
            // The item gets a pointer to the flag itself, so its update can free the row without
            // knowing the display.
            item->row = &rowFree[r];
            return;
        }
}

void eUI::update(eAnimate* animation)
{
    // Without an animation the step is 0: nothing moves, but the button is still read.
    step(animation ? animation->lastStep : 0.0f, eInputManager::isDown(7));
}

// Advances the display by s: first the running medal count, then the items, then the button. Items
// shown by the count already move in this step, those shown by the button in the next.
void eUI::step(float s, bool buttonDown)
{
    if (counting) {
        // Each whole unit collected here is worth 10 medals, so the number runs at 15 medals per
        // unit of time.
        countAccumulator = countAccumulator + 1.5f * s;
        if (countAccumulator >= 1.0f) {
            float whole = std::floor(countAccumulator);
            float stepBy = whole * 10.0f;
            // The fraction is carried over, which keeps the speed of counting the same for long
            // and short steps.
            countAccumulator = countAccumulator - whole;
            if (targetMedals < shownMedals) {
                if (shownMedals - stepBy <= targetMedals) {
                    counting = false;
                    stepBy = float(int(shownMedals - targetMedals));
                }
                shownMedals = shownMedals - stepBy;
            } else {
                // The last stride is cut so that the count lands on the target. From 100 to 125
                // the field shows 110, 120 and then 125, since 120 + 10 would pass it.
                if (shownMedals + stepBy >= targetMedals) {
                    counting = false;
                    stepBy = float(int(targetMedals - shownMedals));
                }
                shownMedals = shownMedals + stepBy;
            }
            setNumber(medalField, int(shownMedals));
            // Each change restarts the hold time, so the medals do not slide away while the number
            // is still running.
            if (items.count > MEDALS)
                items[MEDALS]->show();
        }
    }
    for (int i = 0; i < items.count; ++i)
        items[i]->update(s);
    if (buttonDown && enabled && items.count == ITEM_COUNT) {
        // With all rows free this order puts the stars at 320, the crystals at 260, the medals at
        // 200 and the boomerangs at 140. While the button is held, show keeps renewing the hold
        // times.
        for (int i : {STARS, CRISTALS, MEDALS, BUMERANGS})
            takeRow(items[i]);
        for (int i : {ENERGY, SPEEDUP, MEDALS, BUMERANGS, CRISTALS, STARS})
            items[i]->show();
    }
}

// Small changes are written at once, larger ones are left for step to count. With 50 shown, 57
// appears directly, while 65 differs by 15 and runs through 60 to 65.
void eUI::setMedals(int n)
{
    if (items.count != ITEM_COUNT)
        return;
    if (!updateMode && n > 0) {
        takeRow(items[MEDALS]);
        items[MEDALS]->show();
    } else {
        // In update mode, or for a count of zero or less, the shown value jumps first. The
        // difference below is then 0 and no counting starts.
        shownMedals = float(n);
    }
    if (shownMedals != -1.0f && std::fabs(float(n) - shownMedals) >= 10.0f) {
        targetMedals = float(n);
        counting = true;
        countAccumulator = 0.0f;
        // The field keeps its old text here; step writes the numbers in between and the last one.
        return;
    }
    setNumber(medalField, n);
    shownMedals = float(n);
}

// A count of zero or less does not bring the item in, and neither does a change during update
// mode. The caller writes the number in either case.
void eUI::bringIn(int n, int item)
{
    if (!updateMode && n > 0 && items.count == ITEM_COUNT) {
        takeRow(items[item]);
        items[item]->show();
    }
}

void eUI::setCounter(int n, int item, eTextField* field)
{
    bringIn(n, item);
    setNumber(field, n);
}

void eUI::setBumerangs(int n)
{
    bringIn(n, BUMERANGS);
    eTextField* field = boomerangField;
    if (!field)
        return;
    // 98 is still shown as a number; from 99 on the infinity sign stands for it. Both branches set
    // place and scale, because the sign is drawn larger and higher and a later smaller count must
    // undo that.
    if (n < 99) {
        field->x = 30.0f;
        field->y = -15.0f;
        field->scale = 0.5f;
        setNumber(field, n);
    } else {
        static const unsigned short infinity[] = {0x221E, 0};
        field->x = 30.0f;
        field->y = -22.0f;
        field->scale = 1.0f;
        field->setText(infinity);
    }
}

void eUI::setEnergy(float value)
{
    // Kept because detachPowerBar needs it later to decide whether the hero's bar comes back.
    energy = value;
    if (Gadget* bar = heroEnergyBar) {
        eRefMsg set("setValue", new eFloat(value));
        send(bar, &set);
    }
    // Unlike the counters, an energy of zero also brings the item in.
    if (!updateMode && items.count > ENERGY)
        items[ENERGY]->show();
}

// While a power bar is attached the hero's own bar is hidden and the energy item stays in place,
// because its hold is paused. detachPowerBar undoes both.
void eUI::attachPowerBar(Gadget*)
{
    if (Gadget* bar = heroEnergyBar) {
        eMsg hideBar("hideBar");
        send(bar, &hideBar);
    }
    if (items.count > ENERGY) {
        items[ENERGY]->holdPaused = true;
        items[ENERGY]->show();
    }
}

void eUI::detachPowerBar(Gadget*)
{
    if (items.count > ENERGY) {
        items[ENERGY]->holdPaused = false;
        items[ENERGY]->hide();
    }
    // With no energy left the hero's bar stays hidden.
    if (Gadget* bar = heroEnergyBar; bar && energy > 0.0f) {
        eMsg showBar("showBar");
        send(bar, &showBar);
    }
}

// Makes bar the one that setEnergy reports to and starts it at 100. Null is accepted: setEnergy
// then only stores the value and shows the item.
void eUI::attachPimEnergy(Gadget* bar)
{
    heroEnergyBar = bar;
    if (bar) {
        eRefMsg set("setValue", new eFloat(100.0f));
        send(bar, &set);
    }
    if (items.count > ENERGY)
        items[ENERGY]->holdPaused = false;
}

int eUI::handler(eObject* self, eMsg* msg)
{
    // Options and "enum" are answered before self is used, since they concern the class and may
    // come without an object.
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (option && *option == "-uiserialize") {
            readTga = true;
            return 1;
        }
        return eObject::handler(self, msg);
    }
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const char* name : {"setEnergy", "setMedals", "setSpeedUp", "setBumerangs", "termometrStart",
                                     "setCristals", "setStars", "setSkarbs"})
                e->enumMsg(name, &eFloat::_TypeInfo);
            for (const char* name : {"hideUI", "disableUI", "enableUI"})
                e->enumMsg(name, nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* ui = static_cast<eUI*>(self);
    if (!ui)
        return eObject::handler(self, msg);
    const eString& name = msg->name;
    if (name == "disableUI") {
        ui->enabled = false;
        return 1;
    }
    if (name == "enableUI") {
        ui->enabled = true;
        return 1;
    }
    // Accepted without any effect, so these messages go no further.
    if (name == "termometrStart" || name == "setSpeedUp")
        return 1;
    if (name == "hideUI") {
        for (int i = 0; i < ui->items.count; ++i)
            ui->items[i]->hide();
        // Acted on, yet passed on: the actor's routing goes on.
        return eObject::handler(self, msg);
    }
    if (name == "beginUpdateMode") {
        ui->updateMode = true;
        return 1;
    }
    if (name == "endUpdateMode") {
        ui->updateMode = false;
        return 1;
    }
    float v = 0.0f;
    // Without a number in the message v stays 0, so a bare "setMedals" sets the count to 0.
    const bool hasValue = getFloatParam(msg, v);
    if (name == "setEnergy") {
        ui->setEnergy(hasValue ? v : 0.0f);
        return 1;
    }
    // The fraction is cut off: 12.9 counts as 12.
    const int n = int(v);
    if (name == "setMedals") {
        ui->setMedals(n);
        return 1;
    }
    if (name == "setBumerangs") {
        ui->setBumerangs(n);
        return 1;
    }
    if (name == "setCristals") {
        ui->setCounter(n, CRISTALS, ui->crystalField);
        return 1;
    }
    if (name == "setSkarbs") {
        ui->setCounter(n, SKARBS, ui->treasureField);
        return 1;
    }
    if (name == "setStars") {
        ui->setCounter(n, STARS, ui->starField);
        return 1;
    }
    return eObject::handler(self, msg);
}
