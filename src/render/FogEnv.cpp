/*
 * Archives a fog's colour and distances and, from version 119, its factor, which is clamped on
 * loading.
 */
#include "render/FogEnv.h"

#include "core/Archive.h"
#include "render/gcn/colors.h"

E_REGISTER_CLASS(eFogEnv, 0x3f800002, eRefCounter, &eObject::handler)

void eFogEnv::serialize(eArchive& ar)
{
    ar << colour;
    ar.swap4(&start);
    ar.swap4(&end);
    if (ar.version() >= 119) {
        ar.swap4(&factor);
        if (ar.isLoading())
            factor = clamp01(factor);
    } else if (ar.isLoading()) {
        // Older records hold no factor, so a reused object must not keep its previous one.
        factor = 1.0f;
    }
}
