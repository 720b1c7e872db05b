// herobuild DISC SOURCE [FILE]: builds the hero's archive from the text in
// the folder SOURCE (skeleton.txt, body.txt, tracks.txt: see
// data/characters/pim/) and saves it through the engine on the disc DISC as
// FILE (default build/gcn/characters/pim/pim.ea, which the hero script's
// "misc.mesh" names). A bad line stops it with the file and line named.
#include "herobuild/heroBuild.h"

#include "core/Archive.h"
#include "dvd/dvd.h"
#include "script/Actor.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: herobuild DISC SOURCE [FILE]\n");
        return 1;
    }
    DVDHostSetRoot(argv[1]);
    const herobuild::Hero hero = herobuild::read(argv[2]);
    const char* file = argc == 4 ? argv[3] : "build/gcn/characters/pim/pim.ea";
    eRef<Actor> actor(herobuild::build(hero, "pim"));
    if (!eArchive::save(file, actor, eArchive::kCurrentVersion, false)) {
        std::fprintf(stderr, "herobuild: %s was not saved\n", file);
        return 1;
    }
    return 0;
}
