/*
 * Serves open, read, size, close and load requests from the packed stream while one is open and
 * from eFSRaw otherwise; buffers, saving and existence checks use eFSRaw in both modes. The stream
 * branches ignore the handle, since the stream keeps its one open item in _Entry. While a group is
 * recorded, a name is noted before the disc is asked for it.
 */
#include "core/fileio.h"

#include "core/Logf.h"
#include "platform/fileio_ngc.h"

#include <cctype>

eString eFS::_BuildPath("build/gcn/");
eString eFS::_LocalCommonPath("output/");
eString eFS::_RemoteCommonPath("output/");

void eFS::setBuildPath(eString path)
{
    _BuildPath = path;
}

eString eFS::getBuildPath()
{
    return _BuildPath;
}

eString eFS::getLocalCommonPath()
{
    return _LocalCommonPath;
}

eString eFS::getCommonPath()
{
    return _LocalCommonPath;
}

void eFS::normalizeFilePath(eString& path, eString& name, eString in, bool lower)
{
    constexpr int kMaxComponent = 1032;
    char component[kMaxComponent + 1];
    int n = 0;
    eString out;
    // "/Data//Tex.TGA" with lower set: the first slash finds n at 0 and adds nothing, "data" is
    // flushed with its separator, the second slash is skipped, and the tail gives name "tex.tga"
    // and path "data\tex.tga".
    for (const char* p = *in; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            if (n > 0) {
                component[n] = 0;
                out += component;
                out += '\\';
                n = 0;
            }
            continue;
        }
        // Index 1,032 is the array's last and is kept for the terminating 0, so this must stop
        // before the store below.
        if (n == kMaxComponent)
            errorf("'%s': a path component is longer than %i characters.", *in, kMaxComponent);
        // tolower and toupper are undefined for a negative char, hence the unsigned cast.
        const int c = (unsigned char)*p;
        component[n++] = char(lower ? std::tolower(c) : std::toupper(c));
    }
    component[n] = 0;
    name = component;
    out += name;
    path = out;
}

eString eFS::addExt(eString name, eString ext)
{
    const int dot = name.findChar('.');
    if (dot < 0)
        return name + ext;
    return name.left(dot + 1) + ext;
}

bool eFS::climbsOut(const char* name)
{
    const char* part = name;
    // The final 0 counts as a separator, so the last component is tested too: "a/.." is true,
    // "a..b" and "..." are false.
    for (const char* p = name;; ++p) {
        if (*p != '/' && *p != '\\' && *p != 0)
            continue;
        if (p - part == 2 && part[0] == '.' && part[1] == '.')
            return true;
        if (*p == 0)
            return false;
        part = p + 1;
    }
}

bool eFS::staysInDiscFolder(const char* name)
{
    // Testing name[0] first keeps name[1] from being read beyond an empty name, which is accepted.
    if (!name || name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
        return false;
    return !climbsOut(name);
}

// Outside a stream every file operation goes to the disc; inside one, to the
// stream (FSCDStream).

int eFS::openFile(const char* name)
{
    if (isInStreamMode())
        return streamOpenFile(name);
    if (_RecordingGroup)
        recordOpen(name);
    return eFSRaw::openFile(name, false);
}

unsigned int eFS::readFile(int handle, void* buffer, unsigned int n)
{
    if (isInStreamMode())
        return streamReadFile(buffer, n);
    return eFSRaw::readFile(handle, buffer, n);
}

int eFS::fileSize(int handle)
{
    if (isInStreamMode())
        return _Entry.size;
    return eFSRaw::fileSize(handle);
}

void eFS::closeFile(int handle)
{
    if (isInStreamMode())
        streamCloseFile();
    else
        eFSRaw::closeFile(handle);
}

void* eFS::loadFile(const char* name, unsigned int& size, int terminate)
{
    if (isInStreamMode())
        return streamLoadFile(name, size, terminate);
    if (_RecordingGroup)
        recordOpen(name);
    return eFSRaw::loadFile(name, size, terminate);
}

void* eFS::allocBuffer(int n)
{
    return eFSRaw::allocBuffer(n);
}

void eFS::freeBuffer(void* buffer)
{
    eFSRaw::freeBuffer(buffer);
}

int eFS::saveFile(const char* name, const void* data, int size)
{
    return eFSRaw::saveFile(name, data, size);
}

bool eFS::fileExists(const char* name)
{
    return eFSRaw::fileExists(name);
}

void eFS::notifyFileOpen(const char*) {}
void eFS::beginLoadTest() {}
void eFS::endLoadTest(bool) {}
void eFS::setFileOpenCallback(FileOpenCallback*) {}
