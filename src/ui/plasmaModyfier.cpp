/*
 * Builds an animated palette texture and rewrites its pixels each time it is evaluated.
 * initTexture makes the bitmap, its alpha ramp and the material; init ties an evaluator to the
 * bitmap and must run before eval, which does nothing until then. Each eval sums six cosine table
 * lookups per pixel and then moves the phases for the next one.
 */
#include "ui/plasmaModyfier.h"

#include "core/Application.h"
#include "core/random.h"

#include <cmath>
#include <cstring>

void eMenuPlasmaModyfier::initTexture(int width, int height, eRef<eBitmap>& bitmap, eRef<eMaterial>& material)
{
    bitmap = new eBitmap(width, height, eBitmap::PAL8_RGBA8);
    bitmap->name = "plasma";
    std::memset(bitmap->pixels, 0, bitmap->getImageSize());
    for (int i = 0; i < 256; i++) {
        // The sine runs over two turns: entry 0 has s = 0 and alpha 64, entry 32 is near the crest
        // with 127, entry 96 near the trough with 0.
        const float s = std::sin(720.0f * float(i) / 255.0f * 0.017453292f);
        unsigned char* entry = bitmap->palette + 4 * i;
        entry[0] = entry[1] = entry[2] = 0;
        entry[3] = (unsigned char)(int(64.0f * s + 128.0f) - 64);
    }
    material = new eMaterial(static_cast<eBitmap*>(bitmap));
    material->flags = (material->flags | eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1)) & ~4;
    material->state = new eMaterialState;
    material->state->emissive = ePoint4(1.0f, 1.0f, 1.0f, 1.0f);
}

void eMenuPlasmaModyfier::init(eBitmap* b)
{
    bitmap = b;
    time = 0.0f;
    phase[0] = 100.0f;
    phase[1] = 500.0f;
    phase[2] = 1000.0f;
    phase[3] = -500.0f;
    // Values run from 63 at 0 down to 1 at 128, so six of them sum to between 6 and 378, and the
    // mask in eval folds sums above 255 back to the start of the palette.
    for (int i = 0; i < 256; i++)
        table[i] = (unsigned char)int(31.0f * std::cos(6.2831855f * float(i) / 256.0f) + 32.0f);
}

void eMenuPlasmaModyfier::eval(float)
{
    if (!bitmap)
        return;
    // The uploaded copy is in the console's tile order: take the rows back,
    // so the texture code uploads the new pixels at this bind.
    bitmap->unload();
    lastTime = -1.0f;

    const int p1 = int(phase[0]), p2 = int(phase[1]), p3 = int(phase[2]), p4 = int(phase[3]);
    const int w = bitmap->width, h = bitmap->height;
    for (int y = 0; y < h; y++) {
        // Two's complement makes "& 255" the modulo of negative values too.
        const int rowSum = table[y & 255] + table[(p4 + 9 * y) & 255] + table[(p3 + 4 * y) & 255];
        unsigned char* row = bitmap->pixels + size_t(y) * size_t(bitmap->dataWidth);
        for (int x = 0; x < w; x++)
            row[x] = (unsigned char)((table[x & 255] + table[(p1 + 4 * x) & 255] + table[(p2 - 7 * x) & 255] +
                                      rowSum) &
                                     255);
    }
    time += 0.01f;

    // f is 1 at 60 frames a second, which keeps the drift speed independent of the frame rate.
    const float f = 60.0f * eApplication_tick_delta;
    phase[0] -= 2.0f * f;
    phase[2] += 2.0f * f;
    const float u1 = eRnd::draw(), u2 = eRnd::draw(), u3 = eRnd::draw(), u4 = eRnd::draw();
    phase[0] += f * u1;
    phase[1] += f * u2;
    phase[2] += f * 0.5f * u3;
    phase[3] += f * u4;
}
