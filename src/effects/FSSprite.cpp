#include "effects/FSSprite.h"

#include "core/debugKeys.h"
#include "core/messages.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "render/gcn/gl.h"

E_REGISTER_CLASS(eFSSprite, 0xff777790, eFSOp, &eFSSprite::handler)

bool eFSSprite::_NoFSS = false;

eFSSprite theFSSprite;
// Lives as long as the program: a script's counted reference must not delete it.
[[maybe_unused]] static const bool theFSSpriteHeld = (theFSSprite.mkRef(), true);

eFSSprite::eFSSprite()
{
    name = "fsSprite";
    // A flat colour: no texture, blended, both sides.
    material.flags = static_cast<uint8_t>(eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
    // Held by value: the draw context's counted reference to the bound
    // material must never delete it.
    material.mkRef();
}

int eFSSprite::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (option && *option == "-nofss") {
            _NoFSS = true;
            return 1;
        }
    }
    return eFSOp::handler(self, msg);
}

void eFSSprite::begin(Actor* actor, State* state)
{
    eFSOp::begin(actor, state);
    gleSetPostAACallback(&eFSSprite::postAACallback);
}

void eFSSprite::end(Actor* actor, State* state)
{
    gleSetPostAACallback(nullptr);
    eFSOp::end(actor, state);
}

void eFSSprite::postDraw(eDrawContext* dc)
{
    drawFader(dc);
}

void eFSSprite::postAACallback()
{
    eDrawContext* dc = eApplication::_Current ? eApplication::_Current->getDrawContext() : nullptr;
    if (dc)
        theFSSprite.drawFader(dc);
}

void eFSSprite::drawFader(eDrawContext* dc)
{
    if (_NoFSS || suppressed)
        return;
    const float a = alpha.computeValue();
    // The developer's curve of the fade, drawn by the frame statistics.
    if (egetKeyToggleCount(0x5C) % 13 == 1) {
        userRName = "alpha * 50.f + 10.f";
        userRData = a * 50.0f + 10.0f;
    }
    if (a <= 0.0f)
        return;
    dc->beginOrtho2D(0.0f, 1.0f, 0.0f, 1.0f);
    dc->setMaterial(&material, 0);
    ets_setVtxAlphaMode(true);
    glColor4f(color.x, color.y, color.z, a);
    drawTexturedRect(0.0f, 0.0f, 1.0f, 1.0f);
    ets_setVtxAlphaMode(false);
    dc->endOrtho2D();
}
