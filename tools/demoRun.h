// What the demos that play the sample disc through the game's own start-up
// and frame loop share (huddemo, menudemo): starting the program on a
// command line of host flags and game options, the game's classes
// registered as pim2 registers them, and pictures of the frames shown.
#pragma once

#include "game/gamePackages.h"
#include "host/host.h"
#include "platform/gcn_starter.h"
#include "vi/vi.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The classes of the game's subsystems, registered before the application
// is made.
inline void registerGameClasses()
{
    registerGamePackages();
}

// Starts the host and the application from args (the program's name first,
// then host flags and game options).
inline eApplication* startDemo(std::vector<std::string> args, eApplication* (*make)())
{
    std::vector<char*> ptrs;
    for (std::string& a : args)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    int n = int(args.size());
    char** v = ptrs.data();
    hostTakeFlags(n, v);
    hostStart();
    return startUp(n, v, make);
}

// Writes the frame just presented as dir/<frame>_<what>.png (frame in five
// digits) and answers the file's name; a picture that cannot be written
// ends the program with status 1.
inline std::string writeFramePicture(const std::filesystem::path& dir, int frame, const char* what)
{
    std::vector<u8> rgb;
    u32 w = 0, h = 0;
    if (!VIHostCapture(rgb, w, h))
        return std::string();
    char name[96];
    std::snprintf(name, sizeof name, "%05d_%s.png", frame, what);
    if (!hostWritePng((dir / name).string(), w, h, rgb.data()))
        std::exit(1);
    return name;
}
