#include "ui/eCredits.h"

#include "render/GeoSet.h"

egeo::Plane* createRectangle(eMaterial* material, const ePoint4& colour, float width, float height)
{
    auto* plane = new egeo::Plane(eString("eAskYesNoBackground"), nullptr, material, width, height, true, 1, AXIS_Z);
    plane->setALBox(nullptr);
    // Components outside 0 to 1 (and NaN) are held to a byte's range.
    const auto byte = [](float c) {
        const float v = c * 255.0f;
        return static_cast<unsigned char>(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f);
    };
    const eRGBAColor c{byte(colour.x), byte(colour.y), byte(colour.z), byte(colour.w)};
    if (eGeoSet* set = plane->getGeoSet())
        if (set->colors)
            for (int v = 0; v < set->colors->count; ++v)
                set->colors->data[v] = c;
    return plane;
}
