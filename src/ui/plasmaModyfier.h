// The menu's plasma texture: a palette bitmap whose 8-bit indices form a
// moving pattern over a palette of black with a sine of alpha, so that the
// texture is a shifting veil of translucent black. The evaluator rewrites the
// pixels whenever the texture is bound for drawing and drifts the pattern
// with the application's frame time and the shared random generator.
#pragma once

#include "render/Material.h"
#include "render/Texture.h"

class eMenuPlasmaModyfier : public eBitmapEvaluator {
public:
    eBitmap* bitmap = nullptr; // not counted: the bitmap owns its evaluator
    float time = 0.0f;         // grows by 0.01 per evaluation
    float phase[4] = {};       // pattern offsets, in table steps
    unsigned char table[256] = {};

    // bitmap: width x height palette indices (format 2) over a palette of
    // black whose alpha runs twice through a sine between 0 and 127;
    // material: two-sided, blended, lit full white.
    static void initTexture(int width, int height, eRef<eBitmap>& bitmap, eRef<eMaterial>& material);

    // Remembers the bitmap; phases 100, 500, 1000, -500; fills the table.
    void init(eBitmap* bitmap) override;
    // Writes the pattern, marks the bitmap for upload and advances the
    // phases. The time argument is not used.
    void eval(float time) override;
};
