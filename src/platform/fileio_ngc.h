// eFSRaw: single files on the optical disc through the console's DVD calls.
// One file is open at a time; reads are multiples of 32 bytes into 32-byte
// aligned buffers. While a read waits, the drive is watched: its problems
// (cover open, no disc, wrong disc, retry, fatal error) show an error box until
// they are fixed, the reset button stays live, and the read is issued again.
#pragma once

#include <atomic>

#include "dvd/dvd.h"

class eFSRaw {
public:
    // The open file; the handle callers get stands for it.
    static DVDFileInfo _DFI;
    // Disc offset of the next read: 0 after opening, -1 after closing.
    static s32 _Offset;
    // 0 while a read is pending, 1 once it succeeded, the SDK's negative
    // result when it failed. Set by the completion callback.
    static std::atomic<s32> _ReadDone;
    // The last read, kept so that it can be issued again.
    static void* _ireadFile_Buffer;
    static u32 _ireadFile_Count32;
    static s32 _ireadFile_Offset;

    // The handle of the one open file.
    static constexpr int kHandle = 1;

    // Opens output/<name normalised to lower case, '/' separators>. A file the
    // disc does not hold is fatal. The bool is not used.
    static int openFile(const char* name, bool stream = false);
    static unsigned int readFile(int handle, void* buffer, unsigned int n);
    static int fileSize(int handle);
    static void closeFile(int handle);
    static void* loadFile(const char* name, unsigned int& size, int terminate);
    static void* allocBuffer(int n);
    static void freeBuffer(void* buffer);
    // Written inside the disc folder: to a temporary file, then renamed over
    // the old one, so a failed save leaves the old file whole.
    static int saveFile(const char* name, const void* data, int size);
    // Whether the disc holds output/<name> (normalised as openFile does).
    static bool fileExists(const char* name);

    // Starts reading n bytes rounded up to a multiple of 32 at the current
    // offset, advances the offset by that count and returns at once.
    static s32 ireadFile(int handle, void* buffer, unsigned int n);
    // Waits for the pending read, recovering from drive problems.
    static void isyncFile(int handle);
    static void seekFile(int handle, unsigned int offset);
    static void ireadCallback(s32 result, DVDFileInfo* file);
};

// Polls the drive until it is idle, asks for a retry or reports a fatal error,
// showing the error box of each state met; true when it asked for a retry.
bool pollDeviceStatus();
