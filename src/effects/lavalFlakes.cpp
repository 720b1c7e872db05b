/*
 * Sets up a snow variant: the constructor supplies its tuning, and create overwrites colours and
 * sizes once the snow's own create has run.
 */
#include "effects/lavalFlakes.h"

#include "core/random.h"
#include "effects/forrestFlakes.h"
#include "render/Bitmap.h"
#include "render/Material.h"

E_REGISTER_CLASS(eLavaFlakes, 0x323a7f9, eSnow, &eSnow::handler)

eLavaFlakes::eLavaFlakes()
{
    flakeCount = 400;
    groupSize = 100;
    fallPeriod = 300.0f;
    fallAcceleration = 0.000002f;
    volumeSize = 512.0f;
    layerOffset = 0.0f;
    tilingScale = 12.0f;
    speedSpread = 0.0045f;
}

eLavaFlakes::~eLavaFlakes() = default;

void eLavaFlakes::create(bool b)
{
    eSnow::create(b);
    const int n = activeCount;
    for (int i = 0; i < n; ++i) {
        // Separate statements fix the draw order as blue, green, red; draws inside the ePoint4
        // arguments would be evaluated in an unspecified order.
        const float d1 = eRnd::draw();
        const float d2 = eRnd::draw();
        const float d3 = eRnd::draw();
        colors[i] = ePoint4(0.4f + 0.6f * d3, 0.4f * d2, 0.3f * d1, 0.0f);
        // With n = 400, slot 200 gets size 2.
        positions[i] = ePoint4(1.0f, 1.0f, 1.0f, 1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n));
    }
}

void eLavaFlakes::setUpMaterial()
{
    setWeatherMaterial(this, bmpLoad("misc/spark_Szary.bmp"), eMaterial::TM_ADDITIVE);
}
