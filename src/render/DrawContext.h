// The draw context as the scene tree's draw walk uses it: the state handed
// from node to node while one frame is drawn. The class belongs to rendering
// (frame begin and end, the frustum tests, the console half of drawing); this
// declaration holds what the tree reads and calls. The frustum test and the
// hand-over of the opacity to the console are the rendering share's, reached
// here through two abstract operations.
#pragma once

#include "core/Point.h"
#include "render/MatrixStack.h"

class eTransform;

class eDrawContext {
public:
    // The draw pass in progress: a node is drawn only when its flags hold
    // every bit of the mask.
    unsigned drawMask = 0x30000000;
    // The frustum class of the subtree being drawn: 0x40 wholly inside, so
    // children are not tested again.
    unsigned clipState = 0xC0;
    // The transform being drawn.
    eTransform* currentTransform = nullptr;
    eMatrixStack matrixStack;

    eDrawContext() = default;
    eDrawContext(const eDrawContext&) = delete;
    eDrawContext& operator=(const eDrawContext&) = delete;
    virtual ~eDrawContext() = default;

    void pushTransform(eTransform*& saved) { saved = currentTransform; }
    void popTransform(eTransform* transform) { currentTransform = transform; }

    // Frustum class of a sphere given in the space of the stack's top: 0
    // outside (or empty), 0x40 inside, 0x80 or 0xC0 crossing.
    virtual unsigned vfSphereCull(const eSphere& sphere) = 0;
    // Hands the opacity of the following draws to the console.
    virtual void applyOpacity(float opacity) = 0;
};

// The opacity in force, which a node's alpha multiplies while it draws.
extern float eDrawContext_opacity;

// Sets the opacity (clamped to 0..1) of the following draws.
inline void ets_setOpacity(float opacity, eDrawContext* dc)
{
    dc->applyOpacity(opacity < 0.0f ? 0.0f : opacity > 1.0f ? 1.0f : opacity);
}
