/*
 * Sets up the forest flakes as a field of additive white bubbles. The constructor fixes the motion
 * values, create replaces the colours and sizes the base has filled in, and ofsFunction gives each
 * group its own small sway.
 */
#include "effects/bubbleFlakes.h"

#include "render/Bitmap.h"
#include "render/Material.h"

#include <cmath>

E_REGISTER_CLASS(eBubbleFlakes, 0x323a7e8, eForrestFlakes, &eSnow::handler)

eBubbleFlakes::eBubbleFlakes()
{
    flakeCount = 100;
    groupSize = 10;
    fallPeriod = 390.0f;
    // Negative: the bubbles rise.
    fallAcceleration = -0.000012f;
    volumeSize = 1000.0f;
    layerOffset = -1.0f;
    tilingScale = 2.0f;
    speedSpread = 0.0f;
}

eBubbleFlakes::~eBubbleFlakes() = default;

void eBubbleFlakes::ofsFunction(ePoint3& out, float t, int group)
{
    const float a1 = snowAngle(16.0f * t + static_cast<float>(70 * group));
    const float a2 = snowAngle(17.0f * t + static_cast<float>(33 * group));
    out = ePoint3(3.0f * std::sin(a1), 3.0f * std::cos(a2), 0.0f);
}

void eBubbleFlakes::create(bool b)
{
    eForrestFlakes::create(b);
    const int n = activeCount;
    for (int i = 0; i < n; ++i) {
        colors[i] = ePoint4(1.0f, 1.0f, 1.0f, 0.0f);
        // The last component is the size, growing with the index: with n = 100, flake 50 gets 0.5
        // + 1.5 = 2.
        positions[i] = ePoint4(1.0f, 1.0f, 1.0f, 0.5f + 3.0f * static_cast<float>(i) / static_cast<float>(n));
    }
}

void eBubbleFlakes::setUpMaterial()
{
    setWeatherMaterial(this, tgaLoad("misc/banka.tga"), eMaterial::TM_ADDITIVE);
}
