// For tests of code that shows disc error boxes, which draw and present
// frames: the video is up, the global font is a test font and the record of
// boxes shown is empty.
#pragma once

#include "platform/demo_mw.h"
#include "render/gcn/backend.h"
#include "testFont.h"
#include "ui/errorBox.h"

#include <gtest/gtest.h>

class BoxScreen : public testing::Test {
protected:
    void SetUp() override
    {
        DEMOInitCW(nullptr);
        drawInit();
        errorBoxClearCalls();
    }

    TestFontScope fontScope;
};
