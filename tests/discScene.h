// A level archive of the built sample disc (build/disc/output/<file>), read
// whole and loaded through the engine's archive, for the tests that look at
// what a level holds. Null when the file is missing or holds no scene.
#pragma once

#include "core/Archive.h"
#include "platform/vmuser.h"
#include "scene/Scene.h"

#include <fstream>
#include <iterator>
#include <string>

inline eRef<eScene> readDiscScene(const char* file)
{
    vmbeginLoad();
    std::ifstream in(std::string(PIM2_BINARY_DIR "/disc/output/") + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.empty())
        return eRef<eScene>();
    eArchiveMemoryBlock block;
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    eObject* root = eArchive::load(block.name(), eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    if (!root || !root->instanceOf(&eScene::_TypeInfo)) {
        delete root;
        return eRef<eScene>();
    }
    return eRef<eScene>(static_cast<eScene*>(root));
}
