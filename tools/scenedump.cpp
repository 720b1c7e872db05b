// scenedump [--proxies DISC] [--passes] [--steps N] [--dt FRAMES] FILE [-o OUT]: loads
// a scene archive (a host file), prints its tree with placements and
// animation states, runs N scene update steps of FRAMES animation frames each
// (default 1, that is 1/30 s) and prints the tree again. With --proxies the
// level's proxies are uploaded from the disc folder DISC first, as the level
// load does (then the no-collision pass, every node's begin and the scene's
// restart, which starts the actors' scripts), and the tree is printed before
// and after. With --passes the level goes through the passes of the game's
// level load instead: proxies uploaded (with --proxies), textures merged,
// static meshes batched, the compile-time passes run and the walk maps
// rebuilt (unless the scene is marked ".COMPILED."), every node begun, the scene restarted, the key data
// laid out and the level's fixes made (the level's name is the file's without
// ".ar"); the tree is printed after them. The text goes to
// OUT, or to the standard output after the arena's start-up lines; the
// passes' own lines go to the standard output.
#include "ai/MapGenerator.h"
#include "core/Archive.h"
#include "platform/vmuser.h"
#include "dvd/dvd.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/engineRegistration.h"
#include "core/Application.h"
#include "render/Observer.h"
#include "core/Logf.h"
#include "game/ctrlsLayoutInVM.h"
#include "game/level15_fix.h"
#include "game/pim2occluders.h"
#include "game/pim2validateEverything.h"
#include "game/pim2vs.h"
#include "render/WSGroup.h"
#include "scene/combineTextures.h"
#include "levelLoad.h"
#include "scenetext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: scenedump [--proxies DISC] [--passes] [--steps N] [--dt FRAMES] FILE [-o OUT]\n");
    return 1;
}

bool number(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == 0;
}

// A level's name: its archive's file name without folders and ".ar".
eString levelNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    eString name(slash ? slash + 1 : path);
    if (name.right(3) == ".ar")
        name = name.mid(0, name.length() - 3);
    return name;
}

// The game's level load on a scene already read, without the hero, the
// menus and the loading screen and without compiling for drawing, which
// leave the tree as it is.
void loadWithPasses(eScene* scene, const char* disc, const char* file)
{
    if (disc) {
        DVDHostSetRoot(disc);
        readLanguageTable();
        eProxy::uploadProxies(scene, 0xFFFFFFFF, true);
    }
    combineTextures(scene, false);
    createWSGroups(scene);
    if (scene->getDescription().findSubString(eString(".COMPILED.")) < 0) {
        createVS(scene);
        const char* banner = "  -----------------------------.compile.-------------------------------\n";
        std::fputs(banner, stdout);
        logStream() << banner;
        validateEverything(scene);
        convertProxiesToPX_OCC(scene);
        regenerateNPCMaps(scene);
    }
    setupNoCollisionFlags(scene);
    if (disc)
        hangUserInterface(scene);
    beginScene(scene);
    scene->restart(scene);
    changeCtrlsLayoutInVM();
    vmendLoad();
    fixLevelData(levelNameOf(file));
}

} // namespace

int main(int argc, char** argv)
{
    long steps = 0;
    float dt = 1.0f;
    const char* file = nullptr;
    const char* out = nullptr;
    const char* disc = nullptr;
    bool passes = false;
    for (int i = 1; i < argc; ++i) {
        double v = 0;
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc && number(argv[i + 1], v) && v >= 0 &&
            v <= 1e7 && v == double(long(v))) {
            steps = long(v);
            ++i;
        } else if (std::strcmp(argv[i], "--dt") == 0 && i + 1 < argc && number(argv[i + 1], v) && v > 0 &&
                   v <= 1000) {
            dt = float(v);
            ++i;
        } else if (std::strcmp(argv[i], "--proxies") == 0 && i + 1 < argc) {
            disc = argv[++i];
        } else if (std::strcmp(argv[i], "--passes") == 0) {
            passes = true;
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (argv[i][0] != '-' && !file) {
            file = argv[i];
        } else {
            return usage();
        }
    }
    if (!file)
        return usage();

    ToolLoad load;
    eRef<eScene> scene = readSceneFile("scenedump", file);
    if (!scene)
        return 1;

    std::ofstream outFile;
    if (out) {
        outFile.open(out);
        if (!outFile) {
            std::fprintf(stderr, "scenedump: cannot write %s\n", out);
            return 1;
        }
    }
    std::ostream& os = out ? outFile : std::cout;
    os << "scene \"" << scene->getDescription() << "\"\n";
    if (passes) {
        loadWithPasses(scene, disc, file);
        os << "after passes\n";
    } else {
        if (disc) {
            os << "before uploadProxies\n";
            printSceneTree(os, scene);
            startLevel(scene, disc);
            os << "after uploadProxies\n";
        }
        os << "step 0\n";
    }
    printSceneTree(os, scene);
    float t = 0.0f;
    for (long i = 0; i < steps; ++i) {
        scene->update(dt, t);
        t += dt;
    }
    if (steps > 0) {
        os << "step " << steps << "\n";
        printSceneTree(os, scene);
    }
    os.flush();
    if (!os) {
        std::fprintf(stderr, "scenedump: writing failed\n");
        return 1;
    }
    return 0;
}
