// Full-screen movie playback through the console's simple movie player.
#pragma once

// Plays a movie of the disc (a path below the common path) full screen and
// returns when it has ended, when Start is pressed, or after a failure (open,
// memory, preload, decode or a disc problem), which it prints. The first 20
// frames fade in. Afterwards the engine's graphics state is restored.
void playVideo(const char* path);
