// One frame drawn through the draw context and the console back end, with the
// cases that exercise them: opaque; blended with the alpha test; additive
// under fog; a two-texture material; a mirrored transform; a 2D overlay; a
// palette texture; opacity 0.5. The textures come from the sample disc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoFrame {
    static constexpr unsigned kWidth = 640, kHeight = 448;
    std::vector<uint8_t> rgb;        // kWidth × kHeight × 3, from the embedded frame buffer
    std::vector<std::string> calls;  // every GX call of the frame, in order
};

// Brings the console's video up through the engine (640 × 448), sets the
// fixed graphics state and clears the frame to (r, g, b).
void startDemoFrame(float r, float g, float b);
// What was drawn since recording began: the GX calls and the frame buffer;
// recording stops.
DemoFrame captureDemoFrame();

// After startDemoFrame. disc is the sample disc's folder.
DemoFrame drawEightCases(const std::string& disc);
