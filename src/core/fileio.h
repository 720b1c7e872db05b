// eFS: the engine's file service. Every file the game reads goes through it.
// It forwards to the disc layer (eFSRaw) unless a packed level stream is open,
// in which case files are served in order from that stream. It also owns the
// path conventions: the build path, the common path that prefixes every disc
// path, and path normalisation.
#pragma once

#include "core/String.h"

class eFS {
public:
    // Told about every file the disc layer opens; nothing is delivered on this console.
    class FileOpenCallback {
    public:
        virtual void notifyFileOpen(const char* name) = 0;

    protected:
        ~FileOpenCallback() = default;
    };

    // Where compiled data lives; "build/gcn/" at start.
    static eString _BuildPath;
    // Both "output/": the prefix of every disc path.
    static eString _LocalCommonPath;
    static eString _RemoteCommonPath;

    static void setBuildPath(eString path);
    static eString getBuildPath();
    static eString getLocalCommonPath();
    static eString getCommonPath();

    // Splits in at '\' and '/' (runs count as one, leading ones are dropped),
    // maps every other character through the lower-case table (lower) or the
    // upper-case one, and joins the components with '\'. name is the last
    // component; a trailing separator leaves it empty. A component longer than
    // 1,032 characters is fatal.
    static void normalizeFilePath(eString& path, eString& name, eString in, bool lower);
    // With a '.' in name: name up to and including its first '.', then ext.
    // Otherwise name and ext joined directly.
    static eString addExt(eString name, eString ext);

    static int openFile(const char* name);
    // Reads n bytes at the current position and returns n. Outside a stream
    // the disc reads a multiple of 32 bytes: buffer must hold n rounded up.
    static unsigned int readFile(int handle, void* buffer, unsigned int n);
    static int fileSize(int handle);
    static void closeFile(int handle);
    // The whole file in a new buffer (freed with freeBuffer); with terminate
    // set one more byte, 0, follows the data.
    static void* loadFile(const char* name, unsigned int& size, int terminate);
    // max(n, 1) bytes rounded up to a multiple of 32, 32-byte aligned; null
    // when the heap has no room.
    static void* allocBuffer(int n);
    static void freeBuffer(void* buffer);
    // Writes a whole file; 1 on success, 0 (after a warning) on failure.
    static int saveFile(const char* name, const void* data, int size);

    static void notifyFileOpen(const char* name);
    static void beginLoadTest();
    static void endLoadTest(bool);
    static void setFileOpenCallback(FileOpenCallback* callback);

    // True while a packed stream is open.
    static bool isInStreamMode();
    // Inside a stream: a pointer to the next bytes of the open file in the
    // stream's buffer, without copying; size is lowered to the bytes there.
    static void grabData(int handle, unsigned char*& data, unsigned int& size);
};
