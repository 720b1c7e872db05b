// Placeholder until the console layouts land: nothing is ever uploaded.
#include "render/Bitmap.h"

#include "core/Logf.h"

void eBitmap::upload()
{
    errorf("eBitmap::upload: not available yet.");
}

void eBitmap::unload()
{
}

void gcnSwizzleRGBA8(unsigned char*, const unsigned char*, int, int)
{
    errorf("gcnSwizzleRGBA8: not available yet.");
}

void gcnSwizzle16(unsigned char*, const unsigned char*, int, int)
{
    errorf("gcnSwizzle16: not available yet.");
}
