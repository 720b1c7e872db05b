// Placeholder until the median cut lands.
#include "render/Quantizer.h"

#include "core/Logf.h"

eBSPNode::~eBSPNode() = default;

eQuantizer::eQuantizer() : impl(nullptr) {}

eQuantizer::~eQuantizer() = default;

void eQuantizer::quantize8(unsigned char*, int, int, int)
{
    errorf("eQuantizer: not available yet.");
}
