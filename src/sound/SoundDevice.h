// The sound device as the application frame drives it: started and stopped
// with the application, and told where each frame begins and ends so that
// voices no emitter refreshed can be brought up to date. Nothing plays yet:
// the mixer and the samples come with the sound system.
#pragma once

class eSoundDevice {
public:
    // Starts the sound system; the window handle is null on this console.
    static void initialize(void* windowHandle);
    // Releases every cached sample.
    static void removeSmpls();
    // Nothing to stop on this console.
    static void terminate();
};

// Marks every playing voice at the start of a frame.
void setDirtFlagForSounds();
// After the frame's updates: refreshes the playing voices that no emitter
// refreshed, with the scene's two animation time values.
void updateSoundsFromPausedEmiters(float time, float rate);
