// The built-in font on screen: every disc error box in each language and a
// paragraph of the font's special cases, against the reviewed pictures.
#include "demoframe/textFrames.h"

#include "gx_util.h"
#include "ui/fontArchive.h"

#include <gtest/gtest.h>

TEST(TextFrames, ErrorBoxesAndParagraphMatchTheReviewedPictures)
{
    if (__FontArchiveSize == 0)
        GTEST_SKIP() << "the program holds no built-in font";
    startTextFrames();
    for (const TextFrame& f : allTextFrames()) {
        SCOPED_TRACE(f.name);
        gxt::expectGolden(f.name, f.rgb, f.width, f.height, "ui");
    }
}
