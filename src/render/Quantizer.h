// eQuantizer: 32-bit pixels to 8-bit indices and a palette of at most 256
// colours, by a median cut recorded in a tree of two-way splits, then a remap
// with a nearest search through that tree and error diffusion.
#pragma once

#include <cstdint>

struct eCContainer;

struct eBSPNode {
    int32_t axis = 0;      // the byte cut on
    int32_t threshold = 0;
    eBSPNode* left = nullptr;
    eBSPNode* right = nullptr;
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

    // Quantises width × height 4-byte pixels into `colours` colours; the
    // palette and index output are then read from the quantizer.
    void quantize8(unsigned char* pixels, int width, int height, int colours);

    // 256 entries of four bytes; entries past the box count stay unset.
    unsigned char palette[1024];
    // width × height indices, owned by the quantizer.
    unsigned char* indices = nullptr;
    int boxCount = 0;

private:
    struct Impl;
    Impl* impl;
};
