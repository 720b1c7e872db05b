// Program entry. The game's start-up sequence is not in place yet; until it
// is, the entry runs the console stand-in's demonstration.
#include "host/host.h"

int gameMain(int argc, char** argv)
{
    return hostDemo(argc, argv);
}
