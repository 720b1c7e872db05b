// The configuration files that are stored scrambled on the disc, and the key
// they are scrambled with. The file tokenizer and tools/scramble both take
// them from here, so a change of key reaches both at once. Scrambling is a
// repeating exclusive or, so one routine both scrambles and unscrambles.
#pragma once

#include <cstring>

inline constexpr char eScrambleKey[] = "Qh7#vLm2@xR9!kTz$4pWn&8cJy*Ed5^uGs(0bFo)3iAq+6rXe%1K";
inline constexpr unsigned eScrambleKeyLength = 52;
static_assert(sizeof(eScrambleKey) == eScrambleKeyLength + 1, "the key has 52 characters");

constexpr bool eScrambleKeyIsPrintable()
{
    for (unsigned i = 0; i < eScrambleKeyLength; ++i)
        if (eScrambleKey[i] < 0x21 || eScrambleKey[i] > 0x7E)
            return false;
    return true;
}
static_assert(eScrambleKeyIsPrintable(), "the key is printable text");

// A file is scrambled when its name holds one of these (case-sensitive).
inline constexpr const char* eScrambledFileNames[] = {"corvette2.ini", "misc/localize/lang.ini", "items.ini",
                                                      "levels.ini"};

inline bool isScrambledFileName(const char* name)
{
    for (const char* s : eScrambledFileNames)
        if (std::strstr(name, s))
            return true;
    return false;
}

// Byte i is combined with key byte i mod 52, from the first byte of the file.
inline void scrambleBuffer(unsigned char* data, unsigned size)
{
    for (unsigned i = 0; i < size; ++i)
        data[i] ^= (unsigned char)eScrambleKey[i % eScrambleKeyLength];
}
