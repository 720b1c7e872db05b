// The developer options file. The console has no command line, so start-up
// reads option words from "corvette2.ini", one per line, and puts them in
// front of the real arguments, as if they had been typed after the program
// name.
#pragma once

// On return *argc and *argv hold the program name, every option word of the
// file, then the old arguments from 1 on. A null fileName means
// "corvette2.ini". The words live in one static area of 1,024 bytes and the
// vector in one static array of 64 entries; going past either is fatal.
void parseConfigFile(int* argc, char*** argv, const char* fileName);
