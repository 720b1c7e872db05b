// The configuration files the game reads scrambled, written onto a test disc
// as the disc holds them.
#pragma once

#include "core/discFolder.h"
#include "script/scrambleKey.h"

#include <string>
#include <vector>

inline void writeScrambled(const DiscFolder& disc, const std::string& path, const std::string& text)
{
    std::vector<unsigned char> bytes(text.begin(), text.end());
    scrambleBuffer(bytes.data(), unsigned(bytes.size()));
    disc.write(path, bytes);
}
