// CARD module of the console stand-in: the memory card in slot A (channel 0).
// The card is one host file given by --card (format in README.md "Memory
// card"); without it slot A is empty. Mount and check run "asynchronously":
// they finish after a set number of CARDGetResultCode polls. Every other call
// is synchronous. Every change is written to the host file atomically
// (temporary file, flush, rename), so after any failure the host file holds
// wholly the old card or wholly the new one. A file CARDCreate makes reaches
// the host file together with its data and status, when its status is set or
// it is closed, so that a program stopped while saving for the first time
// leaves the card without the file rather than with a file it cannot read.
#pragma once
#include <string>
#include <vector>
#include "types.h"

#define CARD_RESULT_READY 0
#define CARD_RESULT_BUSY -1
#define CARD_RESULT_WRONGDEVICE -2
#define CARD_RESULT_NOCARD -3
#define CARD_RESULT_NOFILE -4
#define CARD_RESULT_IOERROR -5
#define CARD_RESULT_BROKEN -6
#define CARD_RESULT_EXIST -7
#define CARD_RESULT_NOENT -8
#define CARD_RESULT_INSSPACE -9
#define CARD_RESULT_NOPERM -10
#define CARD_RESULT_LIMIT -11
#define CARD_RESULT_NAMETOOLONG -12
#define CARD_RESULT_ENCODING -13
#define CARD_RESULT_CANCELED -14
#define CARD_RESULT_FATAL_ERROR -128

#define CARD_SLOT_A 0
#define CARD_NUM_CHANS 1
// Bytes the library's work area must hold for a mounted card.
#define CARD_WORKAREA_SIZE (5 * 8 * 1024)
// Longest file name, without its terminator.
#define CARD_FILENAME_MAX 32
// Files a card's directory holds.
#define CARD_MAX_FILE 127
// Reads go by whole units of this many bytes.
#define CARD_READ_SIZE 512
#define CARD_ICON_MAX 8

// Status fields of a file.
#define CARD_STAT_BANNER_NONE 0
#define CARD_STAT_BANNER_C8 1
#define CARD_STAT_BANNER_RGB5A3 2
#define CARD_STAT_BANNER_MASK 3
#define CARD_STAT_ANIM_LOOP 0x00
#define CARD_STAT_ANIM_BOUNCE 0x04
#define CARD_STAT_ANIM_MASK 0x04
#define CARD_STAT_ICON_NONE 0
#define CARD_STAT_ICON_C8 1
#define CARD_STAT_ICON_RGB5A3 2
#define CARD_STAT_ICON_MASK 3
#define CARD_STAT_SPEED_END 0
#define CARD_STAT_SPEED_FAST 1
#define CARD_STAT_SPEED_MIDDLE 2
#define CARD_STAT_SPEED_SLOW 3
#define CARD_STAT_SPEED_MASK 3

struct CARDFileInfo {
    s32 chan;
    s32 fileNo; // directory entry, -1 when closed
};

struct CARDStat {
    char fileName[CARD_FILENAME_MAX + 1]; // read only
    u32 length;                           // read only
    u32 commentAddr;                      // two 32-byte comment lines
    u32 iconAddr;                         // banner, then the icon frames
    u8 bannerFormat;                      // banner format and icon animation
    u16 iconFormat;                       // 2 bits per icon frame
    u16 iconSpeed;                        // 2 bits per icon frame
};

inline void CARDSetCommentAddress(CARDStat* s, u32 addr) { s->commentAddr = addr; }
inline void CARDSetIconAddress(CARDStat* s, u32 addr) { s->iconAddr = addr; }
inline void CARDSetBannerFormat(CARDStat* s, u32 f)
{
    s->bannerFormat = u8((s->bannerFormat & ~CARD_STAT_BANNER_MASK) | (f & CARD_STAT_BANNER_MASK));
}
inline void CARDSetIconAnim(CARDStat* s, u32 f)
{
    s->bannerFormat = u8((s->bannerFormat & ~CARD_STAT_ANIM_MASK) | (f & CARD_STAT_ANIM_MASK));
}
inline void CARDSetIconFormat(CARDStat* s, u32 n, u32 f)
{
    s->iconFormat = u16((s->iconFormat & ~(CARD_STAT_ICON_MASK << (2 * n))) | ((f & CARD_STAT_ICON_MASK) << (2 * n)));
}
inline void CARDSetIconSpeed(CARDStat* s, u32 n, u32 f)
{
    s->iconSpeed = u16((s->iconSpeed & ~(CARD_STAT_SPEED_MASK << (2 * n))) | ((f & CARD_STAT_SPEED_MASK) << (2 * n)));
}
inline u32 CARDGetBannerFormat(const CARDStat* s) { return s->bannerFormat & CARD_STAT_BANNER_MASK; }
inline u32 CARDGetIconAnim(const CARDStat* s) { return s->bannerFormat & CARD_STAT_ANIM_MASK; }
inline u32 CARDGetIconFormat(const CARDStat* s, u32 n) { return (s->iconFormat >> (2 * n)) & CARD_STAT_ICON_MASK; }
inline u32 CARDGetIconSpeed(const CARDStat* s, u32 n) { return (s->iconSpeed >> (2 * n)) & CARD_STAT_SPEED_MASK; }

typedef void (*CARDCallback)(s32 chan, s32 result);

// Reads the card file named by --card (hostConfig().cardFile) if not yet done.
void CARDInit(void);
// Whether a card is present, with its size in megabits and its sector size in bytes.
s32 CARDProbeEx(s32 chan, s32* memSize, s32* sectorSize);
// Start mounting or checking the card; CARDGetResultCode tells the end.
s32 CARDMountAsync(s32 chan, void* workArea, CARDCallback detachCallback, CARDCallback attachCallback);
s32 CARDCheckAsync(s32 chan, CARDCallback callback);
// The result of the last call on the channel; BUSY while a mount or check runs.
s32 CARDGetResultCode(s32 chan);
s32 CARDFreeBlocks(s32 chan, s32* bytesNotUsed, s32* filesNotUsed);
s32 CARDOpen(s32 chan, const char* fileName, CARDFileInfo* fileInfo);
// Makes a file of size bytes (a whole number of sectors), filled with zeros,
// without a status (comment and icon addresses 0xFFFFFFFF), and opens it.
s32 CARDCreate(s32 chan, const char* fileName, u32 size, CARDFileInfo* fileInfo);
s32 CARDGetStatus(s32 chan, s32 fileNo, CARDStat* stat);
s32 CARDSetStatus(s32 chan, s32 fileNo, CARDStat* stat);
// length and offset are multiples of CARD_READ_SIZE, and lie within the file.
s32 CARDRead(CARDFileInfo* fileInfo, void* buf, s32 length, s32 offset);
// length and offset are multiples of the sector size, and lie within the file.
s32 CARDWrite(CARDFileInfo* fileInfo, const void* buf, s32 length, s32 offset);
s32 CARDClose(CARDFileInfo* fileInfo);
s32 CARDDelete(s32 chan, const char* fileName);
s32 CARDFormat(s32 chan);

// ---- Host controls (tests and tools) ----

// The calls whose results can be injected.
enum CARDHostCall {
    CARD_HOST_PROBE,
    CARD_HOST_MOUNT,  // the mount's final result, told by CARDGetResultCode
    CARD_HOST_CHECK,  // the check's final result, told by CARDGetResultCode
    CARD_HOST_FREEBLOCKS,
    CARD_HOST_OPEN,
    CARD_HOST_CREATE,
    CARD_HOST_GETSTATUS,
    CARD_HOST_SETSTATUS,
    CARD_HOST_READ,
    CARD_HOST_WRITE,
    CARD_HOST_CLOSE,
    CARD_HOST_DELETE,
    CARD_HOST_FORMAT,
    CARD_HOST_CALLS
};

// The steps of writing the host file.
enum CARDHostWriteStep {
    CARD_HOST_WRITE_OPEN,   // making the temporary file
    CARD_HOST_WRITE_DATA,   // writing the card into it
    CARD_HOST_WRITE_FLUSH,  // flushing it to the host's disk
    CARD_HOST_WRITE_RENAME, // renaming it over the card file
    CARD_HOST_WRITE_STEPS
};

#define CARD_HOST_FOREVER 0xFFFFFFFFu
// A call answering BUSY this many times in a row answers IOERROR next, so a
// caller that retries while busy cannot hang on a stuck device.
#define CARD_HOST_BUSY_LIMIT 100

// Sets the card file (as --card does) and forgets every injection; an empty
// name empties slot A. The file is read at the next CARDInit or probe: a
// missing file stands for a new formatted card with no files, written on the
// first change; a file that is not a card reads as a broken card (mount and
// check answer BROKEN until it is formatted) after a "WARNING: " line.
void CARDHostSetFile(const std::string& path);
// Empties slot A (no file) and forgets every injection.
void CARDHostReset(void);
// The next `times` calls of `call` (CARD_HOST_FOREVER: every call) answer
// `result` and do nothing else; after `skip` calls that run as usual.
void CARDHostInject(CARDHostCall call, s32 result, u32 times = 1, u32 skip = 0);
// The next `times` host writes fail at `step`, after `skip` writes that succeed;
// the call that wrote answers IOERROR and the card stays as it was.
void CARDHostFailWrite(CARDHostWriteStep step, u32 times = 1, u32 skip = 0);
// CARDGetResultCode polls a mount or check answers BUSY before its result (default 2).
void CARDHostSetPolls(u32 polls);
// Sector size the probe reports (default 8,192), for cards the game must refuse.
void CARDHostSetSectorSize(s32 bytes);
// Host writes of the card file made so far.
u32 CARDHostWriteCount(void);
// Called after each step of a host write of the card file that succeeded (after
// CARD_HOST_WRITE_RENAME the change is on the host's disk); a test that ends the
// process there stands for a power cut at that point. nullptr: none.
typedef void (*CARDHostWriteHook)(int step);
void CARDHostSetWriteHook(CARDHostWriteHook hook);

// The host card file format, for cardtool and the tests.
struct CARDHostFile {
    std::string name;
    CARDStat stat; // fileName and length are ignored: name and data hold them
    std::string data;
};
struct CARDHostImage {
    u32 memSize = 4;       // megabits: 4 gives 59 user sectors of 8,192 bytes
    u32 formatted = 1;     // 0: needs formatting (BROKEN), 2: formatted for another region (ENCODING)
    std::vector<CARDHostFile> files;
};
// The bytes of an image in the host format.
std::string CARDHostEncode(const CARDHostImage& image);
// Reads the host format; on an error returns false and sets why.
bool CARDHostDecode(const std::string& bytes, CARDHostImage& image, std::string& why);
// User sectors of a card of memSize megabits, and sectors a file of length bytes takes.
u32 CARDHostUserSectors(u32 memSize);
u32 CARDHostSectorsOf(u32 length);
