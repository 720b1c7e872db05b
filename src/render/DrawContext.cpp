#include "render/DrawContext.h"

#include "core/Logf.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/Observer.h"

// Being built: frames and culling.
eDrawContext* eDrawContext::_Current = nullptr;
float eDrawContext_opacity = 1.0f;
int eDrawContext_numTextureBinds, eDrawContext_numPlaneXforms, numTraversedEnvironments, numProcessedLights,
    numProcessedFogs, numVFSphCulls, numVFBoxCulls, numMultiLoadXform, numLoadTransforms, numMultTransforms;

eDrawContext::eDrawContext()
{
    _Current = this;
}

eDrawContext::~eDrawContext()
{
    if (_Current == this)
        _Current = nullptr;
}

void eDrawContext::beginFrame(eObserver*) { errorf("not built yet"); }
void eDrawContext::endFrame() { errorf("not built yet"); }
unsigned eDrawContext::vfSphereCull(const eSphere&) { errorf("not built yet"); }
unsigned eDrawContext::vfBoxCull(const eBox3&) { errorf("not built yet"); }
void eDrawContext::dirtyTransform() { loadedTransform = nullptr; }
void eDrawContext::setCullFace(int) { errorf("not built yet"); }
void eDrawContext::disableTexture() { errorf("not built yet"); }
bool eDrawContext::isA3DEnabled() const { errorf("not built yet"); }
void eDrawContext::beginAmbient() { errorf("not built yet"); }
void eDrawContext::printStats() {}
