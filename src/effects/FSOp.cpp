/*
 * Runs the common life of a full-screen pass and draws textured rectangles. begin enters the pass
 * in the current application's post-draw list and end takes it out again, while the application
 * field remembers which list holds it. The handler lets scripts set the colour directly and passes
 * what concerns the alpha on to eFloatValue.
 */
#include "effects/FSOp.h"

#include "core/messages.h"
#include "render/gcn/backend.h"
#include "render/gcn/gl.h"
#include "scene/Scene.h"

#include <cstdio>

E_REGISTER_ABSTRACT(eFSOp, 0xff777789, Gadget, &eFSOp::handler)

// "alpha.blendTime", "alpha.easeFrom" and "alpha.easeTo": a script that
// declares a pass gets them as properties with their defaults.
static eFloatValueMembers<&eFSOp::alpha> fsOpAlphaMembers(&eFSOp::_TypeInfo, 0);

int eFSOp::handler(eObject* self, eMsg* msg)
{
    // op may be null when the message is "enum", which asks what the class offers; hence the null
    // alpha handed on further down.
    auto* op = static_cast<eFSOp*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumMsg("setColor", &eFloatTriple::_TypeInfo);
    } else if (op && msg->name == "setColor" && msg->instanceOf(&eRefMsg::_TypeInfo)) {
        eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
        if (p && p->instanceOf(&eFloatTriple::_TypeInfo)) {
            auto* t = static_cast<eFloatTriple*>(p);
            op->color = ePoint3(t->x, t->y, t->z);
        }
    }
    // "setColor" acts but still counts as not handled.
    if ((op || msg->name == "enum") && eFloatValue::handler(op ? &op->alpha : nullptr, 0, "alpha", msg, 0.0f) == 1)
        return 1;
    return eObject::handler(self, msg);
}

void eFSOp::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (!isPostDrawCallbackRequired())
        return;
    // A second begin without an end in between must not add the pass to the same list twice.
    if (application && application == eApplication::_Current) {
        std::printf("eFSOp::begin() PostDrawCallback already registered.\n");
        return;
    }
    if (eApplication::_Current) {
        eApplication::_Current->addPostDrawCallback(this);
        application = eApplication::_Current;
    }
}

void eFSOp::end(Actor* actor, State* state)
{
    // Passes that do not register skip all of this, so isPostDrawCallbackRequired has to give the
    // same answer in begin and end.
    if (isPostDrawCallbackRequired() && eApplication::_Current) {
        if (application == eApplication::_Current)
            eApplication::_Current->removePostDrawCallback(this);
        else if (!application)
            std::printf("eFSOp::end() PostDrawCallback already unregistered.\n");
        else
            std::printf("eFSOp::end() PostDrawCallback registered in other application.\n");
        application = nullptr;
    }
    Gadget::end(actor, state);
}

void eFSOp::restart()
{
    alpha.restart(eScene::current());
    // Set after the restart, so that the pass begins at alpha 0 whatever the restart left.
    alpha.set(0.0f);
}

void drawTexturedRect(float x, float y, float w, float h)
{
    glBegin(0x98);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x, y, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x + w, y, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x, y + h, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x + w, y + h, 0.0f);
    glEnd();
}

void drawTexturedAlphaRect(float x, float y, float w, float h, const ePoint3& color, float a)
{
    ets_setVtxAlphaMode(true);
    glColor4f(color.x, color.y, color.z, a);
    drawTexturedRect(x, y, w, h);
    ets_setVtxAlphaMode(false);
}
