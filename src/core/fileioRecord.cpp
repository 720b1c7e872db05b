// Recording packed streams: a level loaded from loose files tells which files
// its stream must hold and in what order. The group calls of eFS land here
// while a record folder is set; endGroup writes the list paktool packs from.
#include "core/fileioRecord.h"

#include "core/Logf.h"
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "host/host.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

bool eFS::_RecordingGroup = false;

namespace {

struct Recording {
    bool configured = false; // the folder has been taken from the host flags or set
    std::string folder;
    std::string group, lang;
    std::string lines;
    bool inLang = false;
};

Recording& recording()
{
    static Recording r;
    if (!r.configured) {
        r.configured = true;
        r.folder = hostConfig().recordStreams;
    }
    return r;
}

// The host file the disc layer opens for a name (see eFSRaw::openFile).
fs::path hostFile(const char* name)
{
    eString normalised, file;
    eFS::normalizeFilePath(normalised, file, name, true);
    normalised.replace('\\', '/');
    return fs::path(DVDHostRoot()) / *(eFS::getCommonPath() + normalised);
}

// A name paktool would read back differently, or one no stream entry holds.
bool listable(const char* name)
{
    const size_t n = std::strlen(name);
    if (n == 0 || n >= sizeof eFS::StreamEntry::name || name[0] == '#' || name[0] == '[')
        return false;
    if (std::isspace((unsigned char)name[0]) || std::isspace((unsigned char)name[n - 1]))
        return false;
    return !std::strstr(name, " = ") && !std::strpbrk(name, "\r\n");
}

} // namespace

void eFS::setRecordFolder(eString folder)
{
    Recording& r = recording();
    if (_RecordingGroup)
        errorf("eFS::setRecordFolder(): group %s is being recorded.", r.group.c_str());
    r.folder = *folder;
}

bool eFS::isRecording()
{
    return !recording().folder.empty();
}

void eFS::recordOpen(const char* name)
{
    Recording& r = recording();
    if (!listable(name))
        errorf("'%s': this name cannot be recorded in the stream %s.", name, r.group.c_str());
    const fs::path from = fs::absolute(r.folder);
    r.lines += name;
    r.lines += " = ";
    r.lines += hostFile(name).lexically_relative(from).generic_string();
    r.lines += '\n';
}

void fsRecordBegin(const char* group, const char* lang)
{
    Recording& r = recording();
    if (eFS::_RecordingGroup)
        errorf("eFS::beginGroup(): %s: stream already opened.", group);
    // The list is named after the group and lies in the record folder.
    if (!*group || fs::path(group).filename().string() != group || !eFS::staysInDiscFolder(group))
        errorf("eFS::beginGroup(): '%s' cannot name a stream list.", group);
    r.group = group;
    r.lang = lang ? lang : "";
    r.lines = "# " + r.group + ": the files the loader opened, in order\n";
    r.inLang = false;
    eFS::_RecordingGroup = true;
}

void fsRecordStartLang()
{
    Recording& r = recording();
    if (!eFS::_RecordingGroup || r.inLang)
        return;
    r.inLang = true;
    r.lines += "[" + r.lang + "]\n";
}

void fsRecordEnd()
{
    Recording& r = recording();
    eFS::_RecordingGroup = false;
    const fs::path folder = fs::absolute(r.folder);
    const fs::path list = folder / (r.group + ".list");
    const fs::path temp = folder / (r.group + ".list.tmp");
    std::error_code ec;
    fs::create_directories(folder, ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << r.lines;
        if (!out.flush())
            errorf("eFS::endGroup(): cannot write %s.", temp.c_str());
    }
    fs::rename(temp, list, ec);
    if (ec)
        errorf("eFS::endGroup(): cannot write %s.", list.c_str());
    std::printf("stream list %s: recorded\n", list.c_str());
}
