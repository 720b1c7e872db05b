// The game package's registration: names the class-id variable of each game
// class that exists, so that the linker keeps every one of them and the type
// registry knows them before archives and scripts refer to them.
#pragma once

// Reads each class id in the catalogue's order and returns their wrapping
// sum; callers ignore the result. A class added to the game is added here.
unsigned gameRegistration();
