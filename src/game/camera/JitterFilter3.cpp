/*
 * Empties the sample buffer by zeroing its count; old sample values stay.
 */
#include "game/camera/JitterFilter3.h"

void eJitterFilter3::restart()
{
    sampleCount = 0;
}
