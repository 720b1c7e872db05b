// Being built: the console half of the draw context.
#include "render/DrawContext.h"

#include "core/Logf.h"

void ets_setOpacity(float, eDrawContext*) {}
void eDrawContext::setGlobalAmbient(const ePoint4&) { errorf("not built yet"); }
void eDrawContext::setMaterial(eMaterial*, int) { errorf("not built yet"); }
void eDrawContext::setMaterialState(eMaterialState*) { errorf("not built yet"); }
void eDrawContext::setFogEnv(eFogEnv*) { errorf("not built yet"); }
void eDrawContext::setTexTransform(eTexTransform*) { errorf("not built yet"); }
void eDrawContext::syncTransform() { errorf("not built yet"); }
void eDrawContext::beginOrtho2D(float, float, float, float) { errorf("not built yet"); }
void eDrawContext::endOrtho2D() { errorf("not built yet"); }

#include "render/FogEnv.h"
E_REGISTER_CLASS(eFogEnv, 0x3f800002, eRefCounter, &eObject::handler)
void eFogEnv::serialize(eArchive&) { errorf("not built yet"); }
