// Fatal errors, warnings, the panic screen's layout and the global memory
// operators.
#include "core/Logf.h"
#include "core/mem.h"
#include "core/panic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The allocation-failure tests need malloc to answer null as the C library does.
extern "C" const char* __asan_default_options()
{
    // The sanitizer would otherwise stop the program itself on an impossible size, before operator
    // new could print its own message.
    return "allocator_may_return_null=1";
}
#endif

using testing::ExitedWithCode;

namespace {

// Death tests see the error stream only: send the standard output there too,
// so the order of both is checked.
void joinOutputs()
{
    // Text already buffered has to leave by the old descriptor. After dup2 it would end up in the
    // stream that the patterns are matched against.
    std::fflush(stdout);
    dup2(2, 1);
}

} // namespace

TEST(Fatal, MessageAndReasonThenExitStatusOne)
{
    struct Row {
        int err;
        const char* expected;
    };
    // The patterns are anchored at both ends, so with errno at 0 they also prove that no reason
    // line is printed. The reason texts are the C library's own.
    const Row rows[] = {
        {0, "^boom 42\n$"},
        {ENOENT, "^boom 42\nbecause: \\[2\\] No such file or directory\n$"},
        {ENOMEM, "^boom 42\nbecause: \\[12\\] Cannot allocate memory\n$"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected);
        // The statement runs in a child process, so redirecting the output and setting errno there
        // leave the test program as it was. errno is set right before errorf because the calls in
        // between could change it.
        EXPECT_EXIT(
            {
                joinOutputs();
                errno = r.err;
                errorf("boom %i", 42);
            },
            ExitedWithCode(1), r.expected);
    }
}

TEST(Fatal, LogFileGetsTheSourceFileWithoutDirectoriesAndTheLine)
{
    // errorf is called exactly five lines below this one. Adding or removing a line between them
    // means changing the 5.
    const std::string expected = "Error\\[fatal_test\\.cpp\\(" + std::to_string(__LINE__ + 5) + "\\)\\]: bad";
    EXPECT_EXIT(
        {
            logFile = stderr;
            errno = 0;
            errorf("bad");
        },
        ExitedWithCode(1), expected);
}

// Both kinds of slash separate directories, and the last one of either kind decides. A path that
// ends in a slash has an empty name.
TEST(Fatal, BaseName)
{
    EXPECT_STREQ(errorfBaseName("src/core/Logf.cpp"), "Logf.cpp");
    EXPECT_STREQ(errorfBaseName("c:\\work\\x.cpp"), "x.cpp");
    EXPECT_STREQ(errorfBaseName("a\\b/c.cpp"), "c.cpp");
    EXPECT_STREQ(errorfBaseName("plain.cpp"), "plain.cpp");
    EXPECT_STREQ(errorfBaseName("dir/"), "");
}

TEST(Fatal, LongMessageIsCut)
{
    const std::string longText(20000, 'x');
    // 4000 + 4000 + 2239 = 10,239 of the 20,000 characters survive. The pattern ends without a
    // newline, because the cut takes that off as well.
    EXPECT_EXIT(
        {
            errno = 0;
            errorf("%s", longText.c_str());
        },
        ExitedWithCode(1), "^x{4000}x{4000}x{2239}$");
}

TEST(Warning, OneLineWithThePrefix)
{
    // Warnings go to the standard output and return, so they can be captured here without a child
    // process.
    testing::internal::CaptureStdout();
    warningf("option \"%s\" not recognized by any class.", "-foo");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: option \"-foo\" not recognized by any class.\n");
}

TEST(Memory, FailedAllocationIsFatal)
{
    // 1 << 62 is the 4611686018427387904 in the message. volatile keeps the compiler from working
    // with the known size, and the volatile pointer below keeps it from dropping the unused
    // allocation.
    volatile std::size_t huge = std::size_t(1) << 62;
    EXPECT_EXIT(
        {
            errno = 0;
            void* volatile p = ::operator new(huge);
            (void)p;
        },
        ExitedWithCode(1), "Failed to allocate 4611686018427387904 bytes\n");
    EXPECT_EXIT(
        {
            errno = 0;
            void* volatile p = ::operator new[](huge);
            (void)p;
        },
        ExitedWithCode(1), "Failed to allocate 4611686018427387904 bytes\n");
}

TEST(Memory, ZeroSizeGivesDistinctBlocksAndAllocationsAreCounted)
{
    // The counter covers the whole program, so only the difference from this starting value means
    // anything.
    const int live = eMem_LiveAllocations;
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(eMem_LiveAllocations.load(), live + 2);
    ::operator delete(a);
    ::operator delete[](b);
    ::operator delete(nullptr);
    // Three deletes follow two allocations, so deleting null must not lower the count.
    EXPECT_EQ(eMem_LiveAllocations.load(), live);
}

namespace {

// Keeps just the grid position and the code of a cell. The defaulted comparison lets whole vectors
// be compared in one check.
struct Placed {
    int row, col, code;
    bool operator==(const Placed&) const = default;
};

// Lays the text out from column 0 of the message row and collects the cells in the order they are
// reported.
std::vector<Placed> layout(const char* text)
{
    std::vector<Placed> cells;
    panicLayoutText(text, ePanicMessageRow, 0, [&](const ePanicCell& c) { cells.push_back({c.row, c.col, c.code}); });
    return cells;
}

} // namespace

TEST(Panic, Layout)
{
    struct Row {
        const char* text;
        std::vector<Placed> cells;
    };
    const std::string forty(40, 'x');
    std::vector<Placed> wrapped;
    // A row holds 34 columns: character 33 is at row 5, column 33, and character 34 starts row 6.
    for (int i = 0; i < 40; ++i)
        wrapped.push_back({5 + i / 34, i % 34, 'x'});
    // In the third row the string literal is split because a hex escape would otherwise take the
    // following C as another digit.
    const Row rows[] = {
        {"AB", {{5, 0, 'A'}, {5, 1, 'B'}}},
        {"A\nB", {{5, 0, 'A'}, {6, 0, 'B'}}},
        // Space, tab, control and upper codes only advance the column.
        {"A B\t\x8C" "C", {{5, 0, 'A'}, {5, 2, 'B'}, {5, 5, 'C'}}},
        {"!~", {{5, 0, '!'}, {5, 1, '~'}}},
        {forty.c_str(), wrapped},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(layout(r.text), r.cells);
    }
}

TEST(Panic, TitleAndCellGeometry)
{
    std::vector<ePanicCell> cells;
    panicLayout("A", [&](const ePanicCell& c) { cells.push_back(c); });
    ASSERT_EQ(cells.size(), 13u); // "pim2 panic..." without its space, then the message
    EXPECT_EQ(cells[0].row, 2);
    EXPECT_EQ(cells[0].col, 8);
    EXPECT_EQ(cells[0].code, 'p');
    // The title starts at column 8, so "pim2" fills 8 to 11 and the space takes 12 without
    // producing a cell.
    EXPECT_EQ(cells[4].col, 13); // 'p' of "panic", after the space
    const ePanicCell& a = cells.back();
    EXPECT_EQ(a.row, 5);
    EXPECT_EQ(a.col, 0);
    // Cells are 16 wide and 32 high with a left margin of 48, so row 5 starts at y = 5 * 32 = 160.
    // The glyph's u range is its code over 128, and 'A' is 65.
    EXPECT_FLOAT_EQ(a.x0, 48.0f);
    EXPECT_FLOAT_EQ(a.x1, 64.0f);
    EXPECT_FLOAT_EQ(a.y0, 160.0f);
    EXPECT_FLOAT_EQ(a.y1, 192.0f);
    EXPECT_FLOAT_EQ(a.u0, 65.0f / 128.0f);
    EXPECT_FLOAT_EQ(a.u1, 66.0f / 128.0f);
    // Showing the panic screen does not end the program, so the test carries on past this call.
    panic("returns after showing the message");
}
