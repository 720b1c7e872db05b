// meshtool KIND OUT.ar: writes one triangle mesh built in code, its geometry
// set in the inline forms the engine reads (the engine does not write them).
// KIND: cube (an indexed list, a colour per face), terrain (a 16 × 16 grid of
// strips), wall (one strip of six quads), disc255 and disc256 (fans of 255
// and 256 vertices, either side of the 8-bit index limit).
#include "meshbuild/meshBuild.h"

#include "core/Archive.h"
#include "render/TriMesh.h"

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    const char* kind = argc == 3 ? argv[1] : "";
    eGeoSet* set = nullptr;
    if (std::strcmp(kind, "cube") == 0)
        set = meshbuild::cube(40);
    else if (std::strcmp(kind, "terrain") == 0)
        set = meshbuild::terrain(16, 40, 4);
    else if (std::strcmp(kind, "wall") == 0)
        set = meshbuild::wall(360, 120, 6);
    else if (std::strcmp(kind, "disc255") == 0)
        set = meshbuild::disc(255, 100);
    else if (std::strcmp(kind, "disc256") == 0)
        set = meshbuild::disc(256, 100);
    if (!set) {
        std::fprintf(stderr, "usage: meshtool cube|terrain|wall|disc255|disc256 OUT.ar\n");
        return 1;
    }
    set->buildAB();
    eBox3 box;
    set->getBound(box);
    eRef<eTriMesh> mesh(new eTriMesh(kind, nullptr, nullptr, box));
    mesh->setGeoSet(set);

    eArchive ar;
    ar.saveBegin(eArchive::kCurrentVersion, false);
    eSerializable* root = mesh;
    ar.serializeObject(root);
    ar.saveClose();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ar.buffer), std::streamsize(ar.fill));
    if (!out.flush()) {
        std::fprintf(stderr, "meshtool: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %s, %d vertices, %d triangles\n", argv[2], kind, set->vertexCount, set->computeNumTris());
    return 0;
}
