// defc [--disc DIR] SCRIPT.def: compiles an actor script against the
// program's registered classes and prints it (scriptdump/scriptDump.h): the
// header, the state tree, the gadget table, the node references, and the
// properties, handlers and code the script has. Without --disc the script is
// a host file and its folder stands for the disc (base scripts are looked
// for from there); with --disc, SCRIPT is a name on the disc folder DIR, as
// the game opens it. A script the compiler refuses gives the compiler's
// message and status 1.
//
// defc --verify --disc DIR LEVEL.ar: loads the level archive (a host file) as
// the level load does, its proxies and their scripts from the disc folder
// DIR, prints the verify line and runs the scene verifier and the
// state-machine hazard checker over it: silent with status 0 when both find
// nothing, else their warnings and status 1.
#include "levelLoad.h"
#include "scriptdump/scriptDump.h"

#include "core/fileio.h"
#include "dvd/dvd.h"
#include "game/gamePackages.h"
#include "scene/engineRegistration.h"
#include "core/Application.h"
#include "platform/vmuser.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "script/Parser.h"
#include "script/verify.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: defc [--disc DIR] SCRIPT.def\n       defc --verify --disc DIR LEVEL.ar\n");
    return 1;
}

// The level begun with its scripts, then both checkers; a finding is fatal.
int verifyLevel(const char* file, const char* disc)
{
    ToolLoad load;
    eRef<eScene> scene = readSceneFile("defc", file);
    if (!scene)
        return 1;
    startLevel(scene, disc);
    std::cout << "  -------------------------------.verify.-------------------------------" << std::endl;
    verifyScene(scene);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* disc = nullptr;
    const char* script = nullptr;
    bool verify = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verify") == 0 && !verify)
            verify = true;
        else if (std::strcmp(argv[i], "--disc") == 0 && i + 1 < argc && !disc)
            disc = argv[++i];
        else if (argv[i][0] != '-' && !script)
            script = argv[i];
        else
            return usage();
    }
    if (!script || (verify && !disc))
        return usage();
    if (verify)
        return verifyLevel(script, disc);

    std::string name = script;
    if (disc) {
        DVDHostSetRoot(disc);
    } else {
        // The script's folder is the disc, its files named as they are.
        const std::filesystem::path path(script);
        DVDHostSetRoot(path.has_parent_path() ? path.parent_path().string() : ".");
        eFS::_LocalCommonPath = "";
        eFS::_RemoteCommonPath = "";
        name = path.filename().string();
    }
    engineRegistration();
    registerGamePackages();
    eRef<Namespace> ns = emox_parser::parseActor(name.c_str());
    dumpScript(ns, std::cout);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
