/*
 * Sets the look and drift of the plankton on top of the forest flakes, which supply the rest of
 * the behaviour.
 */
#include "effects/planktonFlakes.h"

#include "core/random.h"
#include "render/Bitmap.h"
#include "render/Material.h"

#include <cmath>

E_REGISTER_CLASS(ePlanktonFlakes, 0x323a7e7, eForrestFlakes, &eSnow::handler)

ePlanktonFlakes::ePlanktonFlakes()
{
    flakeCount = 100;
    groupSize = 5;
    fallPeriod = 590.0f;
    fallAcceleration = 0.0f;
    volumeSize = 1000.0f;
    layerOffset = 0.0f;
    tilingScale = 2.0f;
    speedSpread = 0.004f;
}

ePlanktonFlakes::~ePlanktonFlakes() = default;

void ePlanktonFlakes::ofsFunction(ePoint3& out, float t, int group)
{
    // The x and y path is an ellipse run at half the pace of the z swing. The group offsets of 70
    // and 33 keep groups out of step.
    const float a1 = snowAngle(0.5f * t + static_cast<float>(70 * group));
    const float a2 = snowAngle(t + static_cast<float>(33 * group));
    out = ePoint3(200.0f * std::sin(a1), 300.0f * std::cos(a1), 64.0f * std::sin(a2));
}

void ePlanktonFlakes::create(bool b)
{
    eForrestFlakes::create(b);
    const int n = activeCount;
    for (int i = 0; i < n; ++i) {
        // Separate statements fix the order of the draws, which C++ leaves open among call
        // arguments.
        const float d1 = eRnd::draw();
        const float d2 = eRnd::draw();
        const float d3 = eRnd::draw();
        colors[i] = ePoint4(0.5f + 0.5f * d3, 0.5f + 0.5f * d2, 0.7f + 0.3f * d1, 1.0f);
        // The half-width in w grows with the index: 100 flakes run from 3.5 to 4.985.
        positions[i] = ePoint4(1.0f, 1.0f, 1.0f, 3.5f + 1.5f * static_cast<float>(i) / static_cast<float>(n));
    }
    // The record normally brings the material; a node without one has no
    // flag to clear.
    if (material)
        material->flags = static_cast<uint8_t>(material->flags & ~eMaterial::ALPHA_TEST);
}

void ePlanktonFlakes::setUpMaterial()
{
    setWeatherMaterial(this, tgaLoad("particle/tga/plankton.tga"), eMaterial::TM_BLEND);
    if (material)
        material->flags = static_cast<uint8_t>(material->flags & ~eMaterial::ALPHA_TEST);
}
