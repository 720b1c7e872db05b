// eQuantizer: 32-bit pixels to 8-bit indices and a palette of at most 256
// colours, by a median cut recorded in a tree of two-way splits, then a remap
// with a nearest search through that tree and error diffusion.
//
// Colours are four bytes numbered 0 to 3 in memory order (red, green, blue,
// alpha for bitmap pixels). Whole colours compare as 32-bit words whose most
// significant byte is byte 0, whatever the host's byte order.
#pragma once

#include <cstdint>

struct eBSPNode;

// A box of the median cut: histogram entries [first, end) and their bounds.
struct eCContainer {
    int32_t first = 0;
    int32_t end = 0;
    uint32_t count = 0;  // pixels
    uint16_t depth = 0;  // how often the box was cut
    uint8_t min[4] = {}; // per byte, indexed by byte number
    uint8_t max[4] = {};
    uint32_t volume = 0;
    int32_t palIndex = 0;
    eBSPNode* leaf = nullptr; // null once the tree is gone
    int32_t radius = 0;
};

struct eBSPNode {
    int32_t axis = 0; // the byte cut on
    int32_t threshold = 0;
    eBSPNode* left = nullptr;  // values at or above the threshold
    eBSPNode* right = nullptr; // values at or below it
    eBSPNode* parent = nullptr;
    eCContainer* box = nullptr; // leaves only
    ~eBSPNode();
};

class eQuantizer {
public:
    eQuantizer();
    ~eQuantizer();
    eQuantizer(const eQuantizer&) = delete;
    eQuantizer& operator=(const eQuantizer&) = delete;

    // Quantises width × height 4-byte pixels into at most `colours` (1 to 256)
    // colours; the palette and index output are then read from the quantizer.
    // Bad arguments are fatal.
    void quantize8(const unsigned char* pixels, int width, int height, int colours);

    // 256 entries of four bytes; entries past the box count are zero.
    unsigned char palette[1024];
    // width × height indices, owned by the quantizer.
    unsigned char* indices = nullptr;
    int boxCount = 0;

    // One median cut: the box that was cut, the byte it was cut on and the
    // threshold; the new box took the next index. boxCount − 1 of them.
    struct Cut {
        int box;
        int axis;
        int threshold;
    };
    const Cut* cuts() const;
    // The boxes of the last quantize8, 0 to boxCount − 1.
    const eCContainer& box(int i) const;

private:
    struct Impl;
    Impl* impl;
};
