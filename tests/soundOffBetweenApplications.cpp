// Linked into the test programs of the engine. An application starts sound
// and nothing stops it again, so in one test process every test after the
// first application would find sound on and its samples read from the disc.
// A test that finds no application running starts with sound off, as the
// program does before its application starts it; suites that keep an
// application across their tests keep its sound.
#include "core/Application.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

namespace {

class SoundOffBetweenApplications : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        if (eApplication::_InstanceCount == 0)
            eSoundDevice::isNoSound = true;
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SoundOffBetweenApplications);
    return true;
}();

} // namespace
