// Sound gadgets and speech. For now only the level load's speech upload
// exists; the gadgets come with the sound system.
#pragma once

class eSnd {
public:
    // Loads the level's pending speech samples (recorded).
    static void uploadAllSpeeches();
};
