// The built-in font: an engine archive holding one eFont, made at build time
// and linked into the program, so that text can be drawn before the disc has
// been read. The archive fills the first __FontArchiveSize bytes of a fixed
// image of kFontArchiveImageSize bytes (0 in a program linked without it).
// Once the font has been read, vminit reuses the image as the virtual
// memory's page buffer, so nothing may keep pointing into it.
#pragma once

constexpr unsigned kFontArchiveImageSize = 0xB1000;

extern "C" unsigned char __FontArchive[];
extern "C" const unsigned __FontArchiveSize;
