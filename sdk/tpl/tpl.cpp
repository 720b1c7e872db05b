#include "tpl/tpl.h"

void TEXGetPalette(TEXPalette** pal, const char*)
{
    *pal = nullptr;
}

TEXDescriptor* TEXGet(TEXPalette* pal, u32 id)
{
    if (!pal || id >= pal->numDescriptors)
        return nullptr;
    return &pal->descriptors[id];
}

void TEXReleasePalette(TEXPalette** pal)
{
    if (pal)
        *pal = nullptr;
}
