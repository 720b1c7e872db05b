// Loads any bytes as an archive: every input must load or stop with a fatal
// message, never crash, hang or touch memory it does not own.
#include "fuzzSupport.h"

#include <cstddef>
#include <cstdint>

E_REGISTER_CLASS(FuzzNode, 0x7EF00001, eRefCounter, &eObject::handler)

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    errorfHook = &jumpBackToFuzzer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept outside the frames a fatal error jumps over.
    static eArchive* ar;
    static eArchiveMemoryBlock block;
    ar = new eArchive;
    block.data = data;
    block.size = unsigned(size);
    if (setjmp(g_fatalJump) == 0) {
        ar->load(block.name());
        ar->loadBegin(eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
        eSerializable* root = nullptr;
        ar->serializeObject(root);
    }
    freeLoadedObjects(*ar);
    delete ar;
    return 0;
}
