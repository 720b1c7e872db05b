// fxbuild DISC: writes the sample disc's effect archives through the
// engine's own save path (the disc's compiled glow texture must be there):
// particle/fire.ar, particle/burst.ar (with the spark sample
// "fx\burst.wav"), particle/waterfall.ar, particle/beam.ar,
// particle/waterSplash.ar and particle/deszcz_krople.ar.
#include "fxbuild/fxBuild.h"

#include "core/Archive.h"
#include "dvd/dvd.h"
#include "effects/emiter.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fxbuild DISC\n");
        return 1;
    }
    DVDHostSetRoot(argv[1]);
    const struct {
        const char* file;
        eParticleEmiter* (*make)();
    } effects[] = {
        {"particle/fire.ar", fxbuild::fire},
        {"particle/burst.ar", [] { return fxbuild::sparkBurst("fx\\burst.wav"); }},
        {"particle/waterfall.ar", fxbuild::waterfall},
        {"particle/beam.ar", fxbuild::beam},
        {"particle/waterSplash.ar", fxbuild::waterSplash},
        {"particle/deszcz_krople.ar", fxbuild::rainDrops},
        {"particle/fireflies.ar", fxbuild::fireflies},
    };
    for (const auto& fx : effects) {
        eRef<eParticleEmiter> e(fx.make());
        if (!eArchive::save(fx.file, e, eArchive::kCurrentVersion, false)) {
            std::fprintf(stderr, "fxbuild: %s was not saved\n", fx.file);
            return 1;
        }
    }
    return 0;
}
