// A text compared with its reviewed copy tests/data/<file>; with
// PIM2_UPDATE_GOLDEN set (not "0") the copy is written from the text first,
// for review.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

inline void expectReviewedText(const std::string& file, const std::string& actual)
{
    const std::string path = std::string(PIM2_TEST_DATA "/") + file;
    const char* update = std::getenv("PIM2_UPDATE_GOLDEN");
    if (update && *update && std::strcmp(update, "0") != 0)
        std::ofstream(path, std::ios::binary) << actual;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing " << path << " (run with PIM2_UPDATE_GOLDEN=1 to write it)";
    EXPECT_EQ(actual, std::string(std::istreambuf_iterator<char>(in), {}));
}
