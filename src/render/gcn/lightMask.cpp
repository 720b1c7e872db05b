// Which hardware lights light colour channel 0, as the environments switch
// them along the drawn path.
#include "render/gcn/backend.h"

int _numActiveA3DLights = 0;
int _TopLight = 0;
unsigned char _LightMask = 0;

void GXEnableLight(unsigned char mask)
{
    if (_LightMask & mask)
        return;
    _LightMask |= mask;
    setColor0ChannelCtrl(_LightMask);
}

void GXDisableLight(unsigned char mask)
{
    if (!(_LightMask & mask))
        return;
    _LightMask &= static_cast<unsigned char>(~mask);
    setColor0ChannelCtrl(_LightMask);
}
