// Loads any bytes as an archive: every input must load or stop with a fatal
// message, never crash, hang or touch memory it does not own.
#include "fuzzSupport.h"

#include <cstddef>
#include <cstdint>

E_REGISTER_CLASS(FuzzNode, 0x7EF00001, eRefCounter, &eObject::handler)

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    errorfHook = &fuzzFatal;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    eArchive ar;
    eArchiveMemoryBlock block;
    block.data = data;
    block.size = unsigned(size);
    try {
        ar.load(block.name());
        ar.loadBegin(eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
        eSerializable* root = nullptr;
        ar.serializeObject(root);
    } catch (const FuzzFatal&) {
    }
    freeLoadedObjects(ar);
    return 0;
}
