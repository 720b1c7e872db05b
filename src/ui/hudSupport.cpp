/*
 * Turns script messages and bitmap names into what the gadgets of the head-up display work with.
 * The argument readers test the message's class and then its parameter's class before casting, and
 * hudFloatArg builds on hudRefArg for this. hudMaterial wraps a bitmap fetched through theFactory,
 * which is given hudBitmapLoader as the loader. A message that does not fit is answered by the
 * return value, while a missing overlay or a wrong object class goes to an error call.
 */
#include "ui/hudSupport.h"

#include "core/fileio.h"
#include "core/messages.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/Gadget.h"

#include <climits>
#include <cmath>

eRef<eRefCounter> hudBitmapLoader(const char* name)
{
    eRef<eBitmap> bitmap = eBitmap::load(name);
    return eRef<eRefCounter>(static_cast<eBitmap*>(bitmap));
}

eRefCounter* hudRefArg(eMsg* msg, const eTypeInfo* type)
{
    if (!msg->instanceOf(&eRefMsg::_TypeInfo))
        return nullptr;
    eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
    return p && p->instanceOf(type) ? p : nullptr;
}

bool hudFloatArg(eMsg* msg, float& value)
{
    eRefCounter* p = hudRefArg(msg, &eFloat::_TypeInfo);
    if (!p)
        return false;
    value = static_cast<eFloat*>(p)->value;
    return true;
}

int hudTruncate(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float, 2147483647 rounds up to 2147483648, so this test catches that value too. The
    // largest float below it, 2147483520, still fits an int.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

eGroup* hudOverlay(Gadget* gadget)
{
    eScene* scene = eScene::current();
    // With no current scene the lookup is skipped, and the null overlay takes the same error path
    // as a missing node.
    eNode* overlay = scene ? findNode(scene, eString("OrthoNode")) : nullptr;
    if (!overlay || !overlay->instanceOf(&eGroup::_TypeInfo)) {
        Actor* actor = gadget->getOwner();
        gadget->error("Cannot find ortho node \"OrthoNode\" in the scene for actor %s",
                      actor ? *actor->getName() : "<none>");
    }
    return static_cast<eGroup*>(overlay);
}

eRef<eMaterial> hudMaterial(const char* bitmapName, bool emissive)
{
    eRef<eRefCounter> object = theFactory.get(eString(bitmapName), &hudBitmapLoader);
    eBitmap* bitmap = object && object->instanceOf(&eBitmap::_TypeInfo) ? static_cast<eBitmap*>(object.operator eRefCounter*()) : nullptr;
    if (!bitmap)
        errorf("%s: not a bitmap.", bitmapName);
    eRef<eTexture> texture = new eTexture(bitmap);
    texture->flags |= eTexture::CLAMP_S | eTexture::CLAMP_T;
    eRef<eMaterial> material = new eMaterial(static_cast<eTexture*>(texture));
    material->flags |= eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1);
    if (emissive) {
        material->state = new eMaterialState;
        material->state->emissive = ePoint4(1.0f, 1.0f, 1.0f, 1.0f);
    }
    return material;
}

bool hudBitmapExists(const char* bitmapName)
{
    return eFS::fileExists(*compiledTextureName(bitmapName));
}

void hudEnumMessages(eEnumMsg* e, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        e->enumMsg(name, nullptr);
}
