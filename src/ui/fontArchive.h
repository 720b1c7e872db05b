// The built-in font: an engine archive holding one eFont, made at build time
// and linked into the program, so that text can be drawn before the disc has
// been read. A program linked without it has a size of 0.
#pragma once

extern "C" const unsigned char __FontArchive[];
extern "C" const unsigned __FontArchiveSize;
