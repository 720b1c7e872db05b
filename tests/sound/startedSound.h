// The sound device started over a disc in a temporary folder, as the
// application starts it: samples created meanwhile read their files and are
// uploaded to the sound block. Written with the tools' own sample writer.
// When it goes, the cache is emptied and sound is off again for the tests
// that run after.
#pragma once

#include "core/discFolder.h"

#include "adpcm/dspAdpcm.h"
#include "sound/SoundDevice.h"
#include "sound/VirtualSoundGCN.h"

#include "ax/ax.h"

#include <cmath>
#include <string>
#include <vector>

class StartedSound {
public:
    explicit StartedSound(const std::string& tag) : disc(tag)
    {
        eSoundDevice::removeSmpls();
        eSoundDevice::initialize(nullptr);
    }
    ~StartedSound()
    {
        eSoundDevice::removeSmpls();
        eSoundDevice::isNoSound = true;
    }

    // A tone of n samples at rate as the sample file "sound/" + path.
    void writeTone(const std::string& path, uint32_t n = 700, uint32_t rate = 16000, bool looped = false) const
    {
        disc.write("sound/" + path, bytes(dspadpcm::soundFile(tone(n), rate, looped)));
    }
    static std::vector<int16_t> tone(uint32_t n)
    {
        std::vector<int16_t> pcm;
        for (uint32_t i = 0; i < n; ++i)
            pcm.push_back(int16_t(std::lround(8000.0 * std::sin(0.2 * double(i)))));
        return pcm;
    }
    static std::vector<unsigned char> bytes(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

    DiscFolder disc;
};
