// DVD module of the console stand-in: the disc is a host folder. Reads are
// asynchronous and complete at the next poll (a drive-status query or a retrace),
// never inside the call that issues them.
#pragma once
#include <string>
#include <vector>
#include "types.h"

// Drive states (DVDGetDriveStatus).
#define DVD_STATE_FATAL_ERROR -1
#define DVD_STATE_END 0
#define DVD_STATE_BUSY 1
#define DVD_STATE_WAITING 2
#define DVD_STATE_COVER_CLOSED 3
#define DVD_STATE_NO_DISK 4
#define DVD_STATE_COVER_OPEN 5
#define DVD_STATE_WRONG_DISK 6
#define DVD_STATE_MOTOR_STOPPED 7
#define DVD_STATE_PAUSING 8
#define DVD_STATE_IGNORED 9
#define DVD_STATE_CANCELED 10
#define DVD_STATE_RETRY 11

// Results handed to read callbacks (a successful read hands its byte count).
#define DVD_RESULT_GOOD 0
#define DVD_RESULT_FATAL_ERROR -1
#define DVD_RESULT_IGNORED -2
#define DVD_RESULT_CANCELED -3

struct DVDFileInfo;
typedef void (*DVDCallback)(s32 result, DVDFileInfo* fileInfo);

struct DVDCommandBlock {
    s32 state;          // DVD_STATE_END when idle, DVD_STATE_BUSY while a read is queued
    u32 transferredSize;
};

struct DVDFileInfo {
    DVDCommandBlock cb;
    u32 startAddr;
    u32 length;         // the file's length in bytes
    DVDCallback callback;
    int hostFd;         // stand-in: the open host file, -1 when closed
};

void DVDInit(void);
// Opens a file of the disc by its path relative to the disc's root. Absolute
// paths, ".." components and anything resolving outside the disc folder fail.
BOOL DVDOpen(const char* fileName, DVDFileInfo* fileInfo);
BOOL DVDClose(DVDFileInfo* fileInfo);
// Queues a read of length bytes (a positive multiple of 32) at offset (a
// multiple of 4) into addr (32-byte aligned). Bytes past the end of the file read as 0.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset,
                      DVDCallback callback, s32 prio);
// Cancels a queued read; its callback receives DVD_RESULT_CANCELED at once. Returns 0.
s32 DVDCancel(DVDCommandBlock* block);
s32 DVDGetDriveStatus(void);
void DVDSetAutoFatalMessaging(BOOL enable);

// ---- Host controls (tests and tools) ----
void DVDHostSetRoot(const std::string& folder);
// Drive states delivered one per DVDGetDriveStatus call, in order, before the
// drive reports itself ready again. Reads stay queued while such a state shows,
// except idle (0) and busy (1).
void DVDHostScriptDriveStatus(const std::vector<s32>& states);
// The next n reads to complete, after the first `after` of them, report
// DVD_RESULT_FATAL_ERROR and transfer nothing.
void DVDHostFailReads(u32 n, u32 after = 0);
// Runs the completions of queued reads (also done by DVDGetDriveStatus and each retrace).
void DVDHostPoll(void);
u32 DVDHostPendingReads(void);
BOOL DVDHostAutoFatalMessaging(void);
// Writes a whole file of the disc folder (the host's disc is writable): to a
// temporary file beside it, then renamed over the old one, so the file is
// either the old one or the new one. Missing folders are made. Paths that
// fail DVDOpen's rules, or lead out of the disc folder, fail. TRUE on success.
BOOL DVDHostWriteFile(const char* fileName, const void* data, u32 size);
// The disc folder on the host (canonical, without a trailing '/').
std::string DVDHostRoot(void);
// Top-level entries of the disc folder, sorted, folders with a trailing '/'.
std::vector<std::string> DVDHostListRoot(void);
