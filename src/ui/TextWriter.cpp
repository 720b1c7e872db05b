/*
 * Keeps a gadget's text tag and its icon choice, which script messages can change. All writers
 * share one static set of text fields: the first begin builds it under the scene's 2D overlay, and
 * the destructor of the last writer releases it. Icons belong to each writer and are drawn by
 * postDraw while the writer is registered with the application, normally from begin to end. At
 * begin a tag checker also walks the state and reports text tags that the language table lacks.
 */
#include "ui/TextWriter.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "effects/FSOp.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/gcn/gl.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/When.h"
#include "ui/TextField.h"
#include "ui/UI.h"
#include "ui/hudSupport.h"

E_REGISTER_CLASS(eTextWriter, 0x3b238df2, Gadget, &eTextWriter::handler)

static GadgetMembers textWriterMembers(
    &eTextWriter::_TypeInfo,
    {
        gadgetMember<&eTextWriter::text>(eTextWriter::TEXT_KEY),
        gadgetMember<&eTextWriter::topMargin>(eTextWriter::TOP_MARGIN_KEY),
        gadgetMember<&eTextWriter::leftMargin>(eTextWriter::LEFT_MARGIN_KEY),
        gadgetMember<&eTextWriter::textSize>(eTextWriter::TEXT_SIZE_KEY),
        gadgetMember<&eTextWriter::lineSpacing>(eTextWriter::LINE_SPACING_KEY),
        gadgetMember<&eTextWriter::setTextByMsg>(eTextWriter::SET_TEXT_BY_MSG_KEY),
        gadgetMember<&eTextWriter::icon1PosX>(eTextWriter::ICON1_POS_X_KEY),
        gadgetMember<&eTextWriter::icon1PosY>(eTextWriter::ICON1_POS_Y_KEY),
        gadgetMember<&eTextWriter::icon1Scl>(eTextWriter::ICON1_SCL_KEY),
        gadgetMember<&eTextWriter::icon2PosX>(eTextWriter::ICON2_POS_X_KEY),
        gadgetMember<&eTextWriter::icon2PosY>(eTextWriter::ICON2_POS_Y_KEY),
        gadgetMember<&eTextWriter::icon2Scl>(eTextWriter::ICON2_SCL_KEY),
        gadgetMember<&eTextWriter::icon1Name>(eTextWriter::ICON1_NAME_KEY),
        gadgetMember<&eTextWriter::icon2Name>(eTextWriter::ICON2_NAME_KEY),
        gadgetMember<&eTextWriter::icon3Name>(eTextWriter::ICON3_NAME_KEY),
        gadgetMember<&eTextWriter::colorR>(eTextWriter::COLOR_R_KEY),
        gadgetMember<&eTextWriter::colorG>(eTextWriter::COLOR_G_KEY),
        gadgetMember<&eTextWriter::colorB>(eTextWriter::COLOR_B_KEY),
    });

// Shared by all writers: textFieldInitialized tells whether the set exists, and instanceCounter
// tells when the last user has gone.
eRef<eTextField> eTextWriter::textFields[kFieldCount];
bool eTextWriter::textFieldInitialized = false;
eWeakRef<Actor> eTextWriter::whoWroteLast;
int eTextWriter::instanceCounter = 0;
const char* const eTextWriter::TEXT_FIELDS_GROUP_NAME = "$TextWriterGroup";

eTextWriter::eTextWriter()
{
    ++instanceCounter;
}

eTextWriter::~eTextWriter()
{
    // A writer freed without its end must not stay in the draw list.
    if (drawnBy && drawnBy == eApplication::_Current)
        drawnBy->removePostDrawCallback(this);
    drawnBy = nullptr;
    --instanceCounter;
    if (instanceCounter < 0)
        error("eTextWriter instance counter < 0");
    // The set may never have been built if no writer reached begin, hence the first test.
    if (textFieldInitialized && instanceCounter == 0) {
        for (eRef<eTextField>& field : textFields) {
            // The parent group holds the field too, so dropping the static reference alone would
            // leave it in the scene.
            if (field && field->getParent())
                field->detach();
            field = nullptr;
        }
        whoWroteLast = nullptr;
        // Lets the next begin build a new set.
        textFieldInitialized = false;
    }
}

eGroup* eTextWriter::findOverlay()
{
    eScene* scene = eScene::current();
    eNode* overlay = scene ? scene->findNode(&eOrtho2D::_TypeInfo) : nullptr;
    // begin uses the result without a null test, so it relies on error not coming back. The
    // owner's name is there to help find the actor concerned.
    if (!overlay) {
        Actor* actor = getOwner();
        error("No 2D overlay (eOrtho2D) in the scene for the text writer of actor %s",
              actor ? *actor->getName() : "<none>");
    }
    return static_cast<eGroup*>(overlay);
}

void eTextWriter::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (state) {
        // Checking the whole state now brings a wrong tag to light when the state begins rather
        // than when its text is first wanted. Without a state there is nothing to walk.
        eTextWriterTagChecker checker(this);
        state->traverse(checker);
    }
    // Looked up even when the fields already exist, so every writer needs an overlay in the
    // current scene.
    eGroup* overlay = findOverlay();
    if (!textFieldInitialized) {
        // The local reference keeps the group alive until the overlay holds it.
        eRef<eGroup> group = new eGroup(eString(TEXT_FIELDS_GROUP_NAME), nullptr);
        overlay->attachChild(group, -1);
        for (eRef<eTextField>& field : textFields) {
            field = new eTextField(kFieldLetters);
            field->setName(eString());
            field->x = 0.0f;
            field->y = 0.0f;
            group->attachChild(field, 0);
        }
        textFieldInitialized = true;
    }
    // An empty name leaves its slot null, and postDraw then draws nothing for that icon.
    iconMaterials[0] = loadIcon(icon1Name);
    iconMaterials[1] = loadIcon(icon2Name);
    iconMaterials[2] = loadIcon(icon3Name);
    // The comparison keeps a second begin without an end from registering the writer twice, which
    // would draw its icon twice a frame.
    if (eApplication::_Current && drawnBy != eApplication::_Current) {
        eApplication::_Current->addPostDrawCallback(this);
        drawnBy = eApplication::_Current;
    }
    shownIcon = 0;
}

void eTextWriter::end(Actor* actor, State* state)
{
    // The callback is removed only if the application that took it is still the current one;
    // drawnBy is cleared in either case so that a later begin registers again.
    if (drawnBy && drawnBy == eApplication::_Current)
        drawnBy->removePostDrawCallback(this);
    drawnBy = nullptr;
    Gadget::end(actor, state);
}

void eTextWriter::enter(State*)
{
    // Such a writer ignores its text property on entering and waits for a setText message.
    if (setTextByMsg)
        return;
    currentTag = text;
    updateTextField();
}

void eTextWriter::setText(const eString& tag)
{
    currentTag = tag;
    updateTextField();
}

void eTextWriter::clearFields(unsigned flagsOff)
{
    // Goes through the shared fields, so it also wipes what another writer has put there. Entries
    // are null until the first begin.
    for (eTextField* field : textFields) {
        if (!field)
            continue;
        field->setText("");
        field->flags &= ~flagsOff;
    }
}

void eTextWriter::restart()
{
    whoWroteLast = nullptr;
    // Besides emptying the texts this takes away both flags, where updateTextField takes away only
    // NODE_ENABLED.
    clearFields(NODE_ENABLED | NODE_RESTART_ENABLED);
    shownIcon = 0;
}

void eTextWriter::updateTextField()
{
    Actor* last = whoWroteLast;
    if (!currentTag.isEmpty() || (last && last == getOwner())) {
        clearFields(NODE_ENABLED);
        errorf("< NOT implemented!!! >");
    }
}

// Cuts the first line off rest at '#' and leaves the remainder in rest. "ab#cd#ef" returns "ab"
// and leaves "cd#ef"; the third call returns "ef" and leaves rest empty. A leading '#' returns an
// empty line while rest still has text, so a loop has to test rest and not the line.
eString eTextWriter::getTextLine(eString& rest)
{
    const int cut = rest.findChar('#');
    eString line;
    if (cut < 0) {
        line = rest;
        rest = eString();
    } else {
        line = rest.left(cut);
        rest = rest.mid(cut + 1, rest.length() - cut - 1);
    }
    // Characters beyond kMaxLine are lost and not carried over, as rest has already moved past
    // them.
    return line.length() > kMaxLine ? line.left(kMaxLine) : line;
}

eRef<eMaterial> eTextWriter::loadIcon(const eString& name)
{
    if (name.isEmpty())
        return nullptr;
    // Cached by file name: a level loads each picture once.
    eRef<eRefCounter> object = theFactory.get(name, &hudBitmapLoader);
    // The type has to be checked before the static_cast below, which would accept any object.
    if (!object || !object->instanceOf(&eBitmap::_TypeInfo))
        errorf("%s: not a bitmap.", *name);
    eRef<eMaterial> material = new eMaterial(static_cast<eBitmap*>(static_cast<eRefCounter*>(object)));
    // The mode is a two-bit field at bits 1 and 2. It is cleared with the mask 6 first, since OR
    // alone would mix the new mode with the old one.
    material->flags = (material->flags & ~(3u << 1)) | (eMaterial::TM_BLEND << 1) | eMaterial::TWO_SIDED;
    material->upload();
    return material;
}

void eTextWriter::checkTag(const eString& tag, State* state)
{
    // An empty tag is allowed and means no text. A null state only leaves the state's name out of
    // the message.
    if (!tag.isEmpty() && !theLang.hasTag(tag))
        error("Tag <%s> not found in state <%s>.", *tag, state ? *state->getFullName() : "");
}

void eTextWriter::postDraw(eDrawContext* dc)
{
    // setIcon stores its number without a range check, so this test is what guards the array index
    // below. 0 means hidden, and 1 to 3 map to slots 0 to 2.
    if (shownIcon < 1 || shownIcon > 3 || !dc)
        return;
    eMaterial* material = iconMaterials[shownIcon - 1];
    if (!material)
        return;
    dc->setMaterial(material, 0);
    // Icons place themselves in 640 × 480, not the 448 of the menus.
    dc->beginOrtho2D(0.0f, 640.0f, 0.0f, 480.0f);
    // White keeps a colour left over from an earlier draw from tinting the picture.
    glColor3f(1.0f, 1.0f, 1.0f);
    const float size = 64.0f * icon1Scl;
    // The vertical position counts from the top of the screen while the projection counts from the
    // bottom, hence 480 minus it. With the defaults of 10, 400 and 1 the call receives 74, 80,
    // -64, -64: the rectangle is given from its far corner with negative extents and spans x 10 to
    // 74 and y 16 to 80.
    drawTexturedRect(icon1PosX + size, 480.0f - icon1PosY, -size, -size);
    dc->endOrtho2D();
}

int eTextWriter::handler(eObject* self, eMsg* msg)
{
    // The listing gives each property its key, which ties it to the member table above, and its
    // default. Gadget then handles the same message for its own part.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("text", TEXT_KEY, "");
            e->enumAutoFProp3("topMargin", TOP_MARGIN_KEY, 300.0f);
            e->enumAutoFProp3("leftMargin", LEFT_MARGIN_KEY, 50.0f);
            e->enumAutoFProp3("textSize", TEXT_SIZE_KEY, 0.5f);
            e->enumAutoFProp3("lineSpacing", LINE_SPACING_KEY, 30.0f);
            e->enumAutoBProp3("setTextByMsg", SET_TEXT_BY_MSG_KEY, false);
            e->enumAutoFProp3("icon1PosX", ICON1_POS_X_KEY, 10.0f);
            e->enumAutoFProp3("icon1PosY", ICON1_POS_Y_KEY, 400.0f);
            e->enumAutoFProp3("icon1Scl", ICON1_SCL_KEY, 1.0f);
            e->enumAutoFProp3("icon2PosX", ICON2_POS_X_KEY, 10.0f);
            e->enumAutoFProp3("icon2PosY", ICON2_POS_Y_KEY, 400.0f);
            e->enumAutoFProp3("icon2Scl", ICON2_SCL_KEY, 1.0f);
            e->enumAutoSProp3("icon1Name", ICON1_NAME_KEY, "");
            e->enumAutoSProp3("icon2Name", ICON2_NAME_KEY, "");
            e->enumAutoSProp3("icon3Name", ICON3_NAME_KEY, "");
            e->enumAutoFProp3("colorR", COLOR_R_KEY, 0.8f);
            e->enumAutoFProp3("colorG", COLOR_G_KEY, 0.8f);
            e->enumAutoFProp3("colorB", COLOR_B_KEY, 0.8f);
            e->enumMsg("setText", &eString2::_TypeInfo);
            e->enumMsg("setIcon", &eFloat::_TypeInfo);
            e->enumMsg("hideIcon", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* writer = static_cast<eTextWriter*>(self);
    if (writer) {
        float value = 0.0f;
        // Fetched before the message name is known, so it may be null; a setText without a fitting
        // argument falls through to Gadget.
        auto* tag = static_cast<eString2*>(hudRefArg(msg, &eString2::_TypeInfo));
        if (msg->name == "setText" && tag) {
            writer->setText(tag->text);
            return 1;
        }
        if (msg->name == "setIcon" && hudFloatArg(msg, value)) {
            // The argument arrives as a float and is made an integer here; postDraw decides
            // whether the number names an icon.
            writer->shownIcon = hudTruncate(value);
            return 1;
        }
        if (msg->name == "hideIcon") {
            writer->shownIcon = 0;
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- the tag checker

void eTextWriterTagChecker::action(State* visited)
{
    // Stored before any code is walked, because voidAction receives only the instruction and needs
    // the state for its message.
    state = visited;
    Actor* actor = writer->getOwner();
    // A state holds properties of other gadgets as well, so both the owner and the key must match.
    for (Property* p : visited->getProperties())
        if (p && p->getOwner(actor) == writer && p->getKey() == "text")
            writer->checkTag(p->getText(), visited);
    // Each of the three code blocks may be missing. Walking one leads back to voidAction for its
    // instructions.
    for (VoidInstruction* code : {visited->getEnterCode(), visited->getUpdateCode(), visited->getLeaveCode()})
        if (code)
            code->traverse(*this);
    // Code attached to the state's When entries can send setText too, so it is searched in the
    // same way.
    for (When* when : visited->getWhens())
        if (when && when->getCode())
            when->getCode()->traverse(*this);
}

int eTextWriterTagChecker::voidAction(VoidInstruction* instruction)
{
    auto* send = dynamic_cast<MsgInstruction*>(instruction);
    // Only a setText aimed at this very writer counts. The target is resolved through the writer's
    // owner, since other gadgets may receive a message of the same name.
    if (!send || send->getGadget(writer->getOwner()) != writer || !(send->getName() == "setText"))
        return 0;
    eRefCounter* argument = send->getArgument();
    // Only an argument that is itself an eString2 has a text to look up at this point; other
    // arguments are passed over.
    if (argument && argument->instanceOf(&eString2::_TypeInfo))
        writer->checkTag(static_cast<eString2*>(argument)->text, state);
    // Both returns give 0, so a missing tag is reported through checkTag alone and not by the
    // result.
    return 0;
}
