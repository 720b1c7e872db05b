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

    // Told how far a packed stream has been read: bytes so far and the total.
    // The loading screen draws its bar from it.
    class StreamProgressCallback {
    public:
        virtual void notifyStreamProgress(int position, int total) = 0;

    protected:
        ~StreamProgressCallback() = default;
    };

    // A packed stream's item entry: "item", the data size, two words nobody
    // reads, and the file name (0-terminated within its 112 bytes).
    struct StreamEntry {
        char magic[4];
        int size; // -1 while no item is open
        unsigned word8, word12;
        char name[112];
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
    // True when a component of the name, split at '/' and '\\', is "..":
    // such a name would lead out of the folder it is read from.
    static bool climbsOut(const char* name);
    // False for a name that could lead out of the disc folder: an absolute
    // path (a leading separator or a drive letter) or one that climbs out.
    // Script and visual names taken from data are checked with it before any
    // file is opened.
    static bool staysInDiscFolder(const char* name);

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
    // Whether a raw file of that name is on the disc; packed streams are not
    // searched.
    static bool fileExists(const char* name);

    static void notifyFileOpen(const char* name);
    static void beginLoadTest();
    static void endLoadTest(bool);
    static void setFileOpenCallback(FileOpenCallback* callback);

    // Packed streams. A level's files, packed in the order the loader opens
    // them into "<group>.PAK": a language-neutral part, then up to eight
    // language parts of which only one is read. While a stream is open every
    // open, read and load above is served from it, front to back, through two
    // 64 KB buffers with the next chunk's read in flight.
    //
    // Opens the stream and picks the language part whose code matches lang
    // (the first one, with a notice, when none does).
    static void beginGroup(const char* group, const char* lang);
    // After the last neutral file: the next file comes from the language part.
    static void startLang();
    static void endGroup();
    // True while a packed stream is open.
    static bool isInStreamMode();
    // Inside a stream: a pointer to the next bytes of the open file in the
    // stream's buffer, without copying; size is lowered to the bytes there.
    // The bytes stay valid until the next call that reads the stream.
    static void grabData(int handle, unsigned char*& data, unsigned int& size);
    static void setStreamProgressCallback(StreamProgressCallback* callback);

    // Recording, for making streams: with a folder set, a group opens no
    // ".PAK" but reads the loose files, noting every name opened until
    // endGroup, which writes them as "<folder>/<group>.list" in paktool's list
    // format (the language part after a "[lang]" line where startLang was
    // called), each name with its host file relative to that folder. An
    // empty folder turns recording off.
    static void setRecordFolder(eString folder);
    static bool isRecording();

    // Stream state.
    static int _StreamHandle; // the raw file's handle, -1 when no stream is open
    static unsigned char* _Buffers[2];
    static int _CurrentBuffer;
    static unsigned char* _DataPtr;       // next byte of the current buffer
    static unsigned _BytesLeftInBuffer;   // bytes after it
    static unsigned _BytesPending;        // the read in flight into the other buffer
    static unsigned _BytesLeftToRead;     // of the stream part being read, the read in flight included
    static unsigned _StreamSize;          // neutral part + the chosen language part
    static unsigned _StreamNSize, _StreamLSize, _LPartOffset;
    static bool _HasLPart;
    static bool _AlreadyInLPart;          // reads have moved on to the language part
    static bool _PendingInLPart;          // the read in flight belongs to it
    static bool _CurrentInLPart;          // the current buffer belongs to it
    static unsigned _StreamPosForNotify;
    static StreamProgressCallback* _Progress;
    static StreamEntry _Entry;            // the open item
    static unsigned _ItemLeft;            // its data bytes not yet read
    static bool _CheckStreamName;
    static bool _RecordingGroup;          // a group is being recorded instead of read

private:
    static void recordOpen(const char* name);
    static int streamOpenFile(const char* name);
    static unsigned int streamReadFile(void* buffer, unsigned int n);
    static void streamCloseFile();
    static void* streamLoadFile(const char* name, unsigned int& size, int terminate);
};
