/*
 * Sets up a variant of the snow system: the constructor supplies its tuning, create recolours and
 * resizes the particles, and ofsFunction gives each group its own phase of the drift.
 */
#include "effects/forrestFlakes.h"

#include "core/random.h"
#include "render/Bitmap.h"
#include "render/Material.h"

#include <cmath>

E_REGISTER_CLASS(eForrestFlakes, 0x323a7f7, eSnow, &eSnow::handler)

eForrestFlakes::eForrestFlakes()
{
    flakeCount = 100;
    groupSize = 10;
    fallPeriod = 320.0f;
    fallAcceleration = 0.0000015f;
    volumeSize = 2000.0f;
    layerOffset = 0.0f;
    tilingScale = 2.0f;
    speedSpread = 0.0045f;
}

eForrestFlakes::~eForrestFlakes() = default;

void eForrestFlakes::ofsFunction(ePoint3& out, float t, int group)
{
    const float a1 = snowAngle(0.25f * t + static_cast<float>(70 * group));
    const float a2 = snowAngle(0.37f * t + static_cast<float>(33 * group));
    // The product sin(a2) * cos(a2) peaks at one half, so x stays within 250 of zero, while y can
    // reach 600.
    out = ePoint3(500.0f * std::sin(a1) * std::sin(a2) * std::cos(a2), 600.0f * std::cos(a1) * std::sin(a2), 0.0f);
}

void eForrestFlakes::create(bool b)
{
    eSnow::create(b);
    const int n = activeCount;
    for (int i = 0; i < n; ++i) {
        const float d = eRnd::draw();
        // With n = 100, slot 50 has share 0.5, giving green 0.6 and size 3.5.
        const float share = static_cast<float>(i) / static_cast<float>(n);
        colors[i] = ePoint4(0.4f + 0.4f * d, 0.4f + 0.4f * share, 0.2f, 0.0f);
        positions[i] = ePoint4(1.0f, 1.0f, 1.0f, 2.0f + 3.0f * share);
    }
}

void eForrestFlakes::setUpMaterial()
{
    setWeatherMaterial(this, bmpLoad("misc/snow.bmp"), eMaterial::TM_ADDITIVE);
}
