/*
 * Reads files from the disc one at a time through static state, so a handle does not select a
 * file. openFile sets up the file, ireadFile records and starts a read, the callback sets
 * _ReadDone, and isyncFile waits for it, showing drive trouble to the player and repeating the
 * read when needed. readFile and loadFile are built on these, while saveFile writes through the
 * host instead.
 */
#include "platform/fileio_ngc.h"

#include "core/Logf.h"
#include "core/fileio.h"
#include "os/os.h"
#include "platform/gcn_reset.h"
#include "ui/errorBox.h"

DVDFileInfo eFSRaw::_DFI = {{DVD_STATE_END, 0}, 0, 0, nullptr, -1};
s32 eFSRaw::_Offset = -1;
// 0 means no result yet, 1 that the read is done, and a negative value is the error the callback
// received.
std::atomic<s32> eFSRaw::_ReadDone{0};
void* eFSRaw::_ireadFile_Buffer = nullptr;
u32 eFSRaw::_ireadFile_Count32 = 0;
s32 eFSRaw::_ireadFile_Offset = 0;

namespace {

// The box that tells the player what the drive is waiting for.
void showDriveStatus(s32 status)
{
    ErrorBoxEnum kind;
    switch (status) {
    case DVD_STATE_FATAL_ERROR: kind = ERRORBOX_FATAL; break;
    case DVD_STATE_NO_DISK: kind = ERRORBOX_NO_DISC; break;
    case DVD_STATE_COVER_OPEN: kind = ERRORBOX_COVER_OPEN; break;
    case DVD_STATE_WRONG_DISK: kind = ERRORBOX_WRONG_DISC; break;
    case DVD_STATE_RETRY: kind = ERRORBOX_RETRY; break;
    default: return;
    }
    errorBox(kind, 10, 1.0f, 240.0f);
}

// Polls until the drive is idle, wants a retry or has failed for good.
s32 waitForDrive()
{
    s32 status;
    do {
        status = DVDGetDriveStatus();
        showDriveStatus(status);
        // Checked on each pass, so that a restart can still be asked for while the drive waits for
        // the player.
        egcn_reset::checkRestartDemand();
    } while (status != DVD_STATE_END && status != DVD_STATE_RETRY && status != DVD_STATE_FATAL_ERROR);
    return status;
}

void issueRead()
{
    DVDReadAsyncPrio(&eFSRaw::_DFI, eFSRaw::_ireadFile_Buffer, s32(eFSRaw::_ireadFile_Count32),
                     eFSRaw::_ireadFile_Offset, &eFSRaw::ireadCallback, 2);
}

// The disc path of a name: the common path, then the lower-case name with '/'.
eString discPath(const char* name, eString& normalised)
{
    eString file;
    eFS::normalizeFilePath(normalised, file, name, true);
    normalised.replace('\\', '/');
    return eFS::getCommonPath() + normalised;
}

} // namespace

bool pollDeviceStatus()
{
    // An idle drive and a fatal error both answer false.
    return waitForDrive() == DVD_STATE_RETRY;
}

void eFSRaw::ireadCallback(s32 result, DVDFileInfo*)
{
    // A result of 0 is stored as 1 too, since 0 would read as still pending.
    _ReadDone = result < 0 ? result : 1;
}

int eFSRaw::openFile(const char* name, bool)
{
    DVDSetAutoFatalMessaging(TRUE);
    eFS::notifyFileOpen(name);
    eString path;
    const eString full = discPath(name, path);
    // One file at a time: a new open replaces the old one.
    if (_DFI.hostFd >= 0)
        DVDClose(&_DFI);
    _Offset = 0;
    if (!DVDOpen(*full, &_DFI))
        errorf("'%s': File not found.", *path);
    _ReadDone = 0;
    return kHandle;
}

s32 eFSRaw::ireadFile(int, void* buffer, unsigned int n)
{
    _ireadFile_Buffer = buffer;
    // The drive transfers multiples of 32 bytes: 100 becomes 128, so the buffer needs room for the
    // rounded count, and the offset moves on by 128.
    _ireadFile_Count32 = (n + 31u) & ~31u;
    _ireadFile_Offset = _Offset;
    _ReadDone = 0;
    if (_ireadFile_Count32 == 0) {
        // Nothing to bring in: the read is done at once.
        _ReadDone = 1;
        return TRUE;
    }
    _Offset += s32(_ireadFile_Count32);
    return DVDReadAsyncPrio(&_DFI, buffer, s32(_ireadFile_Count32), _ireadFile_Offset, &ireadCallback, 2);
}

// Call this once for each ireadFile: it takes the done mark, and a further call would wait for a
// callback that does not come.
void eFSRaw::isyncFile(int)
{
    for (;;) {
        bool retried = false;
        while (_ReadDone.load() == 0) {
            if (waitForDrive() == DVD_STATE_RETRY) {
                retried = true;
                DVDCancel(&_DFI.cb);
            }
        }
        const s32 done = _ReadDone.load();
        _ReadDone = 0;
        // After a cancel the read is repeated even if it reported success, as the buffer may be
        // only partly filled.
        if (done > 0 && !retried)
            return;
        // The same read again: same buffer, count and offset.
        issueRead();
    }
}

unsigned int eFSRaw::readFile(int handle, void* buffer, unsigned int n)
{
    if (n == 0)
        return 0;
    ireadFile(handle, buffer, n);
    isyncFile(handle);
    return n;
}

int eFSRaw::fileSize(int)
{
    return int(_DFI.length);
}

void eFSRaw::closeFile(int)
{
    DVDClose(&_DFI);
    _Offset = -1;
}

void eFSRaw::seekFile(int, unsigned int offset)
{
    _Offset = s32(offset);
}

void* eFSRaw::allocBuffer(int n)
{
    // Rounded the same way as in ireadFile, so that a whole read fits: 33 becomes 64, and 0 or
    // less becomes 32.
    const u32 size = (u32(n < 1 ? 1 : n) + 31u) & ~31u;
    return OSAllocFromHeap(OSGetCurrentHeap(), size);
}

void eFSRaw::freeBuffer(void* buffer)
{
    if (buffer)
        OSFreeToHeap(OSGetCurrentHeap(), buffer);
}

void* eFSRaw::loadFile(const char* name, unsigned int& size, int terminate)
{
    const int handle = openFile(name, false);
    size = _DFI.length;
    if (size == 0)
        errorf("'%s': empty file.", name);
    void* buffer = allocBuffer(int(terminate ? size + 1 : size));
    if (!buffer)
        errorf("'%s': no memory for %u bytes.", name, size);
    readFile(handle, buffer, size);
    // The zero must follow the read, which fills up to the rounded count: for a size of 100 it
    // writes 128 bytes, covering byte 100.
    if (terminate)
        static_cast<char*>(buffer)[size] = 0;
    closeFile(handle);
    return buffer;
}

bool eFSRaw::fileExists(const char* name)
{
    eString path;
    const eString full = discPath(name, path);
    // A file record of its own leaves the currently open file undisturbed.
    DVDFileInfo info;
    if (!DVDOpen(*full, &info))
        return false;
    DVDClose(&info);
    return true;
}

int eFSRaw::saveFile(const char* name, const void* data, int size)
{
    // Null data is let through when the size is 0.
    if (!name || size < 0 || (!data && size > 0)) {
        warningf("'%s': nothing to save.", name ? name : "");
        return 0;
    }
    eString path;
    const eString full = discPath(name, path);
    if (!DVDHostWriteFile(*full, data, u32(size))) {
        warningf("'%s': could not be saved.", *path);
        return 0;
    }
    return 1;
}
