// Start-up code of the stand-in: takes the host flags out of the arguments,
// opens the window if they ask for one, then calls the game's entry.
#include "host/host.h"

int main(int argc, char** argv)
{
    hostTakeFlags(argc, argv);
    hostStart();
    return gameMain(argc, argv);
}
