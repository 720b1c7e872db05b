// The scene's draw passes: which nodes each pass draws, with the debug
// toggles that merge the passes, draw disabled nodes or add pass 3; the
// frustum state a wholly visible group hands down; the draw trace.
#include "core/debugKeys.h"
#include "platform/debugHooks.h"
#include "render/DrawContext.h"
#include "scene/DrawTrace.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// This program's pivot marker, in place of the console's empty one: it
// notes the size of each marker drawn.
static std::vector<float> pivotMarkers;
void glePivot(float size)
{
    pivotMarkers.push_back(size);
}

namespace {

std::vector<std::string> drawn;

// Records its name, and the mask and frustum state it was drawn under.
class RecordingNode : public eNode {
public:
    unsigned maskSeen = 0, clipSeen = 0;
    RecordingNode(const char* name, unsigned extraFlags) : eNode(name, nullptr) { flags |= extraFlags; }
    void innerDraw(eDrawContext* dc) override
    {
        std::ostringstream text;
        text << name;
        drawn.push_back(text.str());
        maskSeen = dc->drawMask;
        clipSeen = dc->clipState;
    }
};

// Answers the frustum test from a table by node and counts the tests.
class ScriptedCullContext : public eDrawContext {
public:
    unsigned answer = 0xC0;
    int tests = 0;
    unsigned vfSphereCull(const eSphere&) override
    {
        ++tests;
        return answer;
    }
};

// The toggles this suite uses start off and are put back off.
class DrawPasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int key : {34, 94, 118, 119})
            esetKeyToggleCount(key, 0);
        drawn.clear();
    }
    void TearDown() override { SetUp(); }

    // Attaches a node that is never culled, carrying the given flags.
    RecordingNode* add(eGroup* to, const char* name, unsigned extraFlags, unsigned clear = 0)
    {
        auto* n = new RecordingNode(name, extraFlags | NODE_NO_VFC);
        n->flags &= ~clear;
        to->attachChild(n, -1);
        return n;
    }
};

} // namespace

TEST_F(DrawPasses, EachPassDrawsTheNodesOfItsMask)
{
    struct Case {
        const char* what;
        std::vector<int> toggles;
        std::vector<std::string> order;
    } cases[] = {
        {"two passes", {}, {"opaque", "both", "blended", "both"}},
        {"34: one pass of every node", {34}, {"opaque", "blended", "both", "debug"}},
        {"118: disabled nodes too", {118}, {"opaque", "both", "disabled", "blended", "both"}},
        {"119: pass 3 last", {119}, {"opaque", "both", "blended", "both", "debug"}},
        {"34 and 119", {34, 119}, {"opaque", "blended", "both", "debug", "debug"}},
    };
    for (const Case& c : cases) {
        eRef<eScene> scene(new eScene);
        add(scene, "opaque", NODE_PASS1);
        add(scene, "blended", NODE_PASS2);
        add(scene, "both", NODE_PASS1 | NODE_PASS2);
        add(scene, "debug", NODE_PASS3);
        add(scene, "hidden", NODE_PASS1 | NODE_PASS2, NODE_VISIBLE);
        add(scene, "disabled", NODE_PASS1, NODE_ENABLED);
        for (int key : c.toggles)
            esetKeyToggleCount(key, 1);
        eRef<eDrawContext> dc(new eDrawContext);
        drawn.clear();
        scene->draw(dc, nullptr);
        EXPECT_EQ(drawn, c.order) << c.what;
        SetUp();
    }
}

TEST_F(DrawPasses, MaskOfEachPass)
{
    struct Case {
        std::vector<int> toggles;
        std::vector<unsigned> masks; // of the passes, in order
    } cases[] = {
        {{}, {0x10000009, 0x20000009}},
        {{118}, {0x10000001, 0x20000001}},
        {{34}, {0x9}},
        {{34, 118}, {0x1}},
        {{119}, {0x10000009, 0x20000009, 0x40000009}},
        {{118, 119}, {0x10000001, 0x20000001, 0x40000001}},
    };
    for (const Case& c : cases) {
        eRef<eScene> scene(new eScene);
        for (int key : c.toggles)
            esetKeyToggleCount(key, 1);
        eRef<eDrawContext> dc(new eDrawContext);
        std::vector<unsigned> masks;
        // Drawn by every pass: visible, enabled, with every pass bit.
        class Spy : public RecordingNode {
        public:
            std::vector<unsigned>* out;
            Spy(std::vector<unsigned>* o) : RecordingNode("spy", NODE_PASS_MASK | NODE_NO_VFC), out(o) {}
            void innerDraw(eDrawContext* d) override { out->push_back(d->drawMask); }
        };
        scene->attachChild(new Spy(&masks), -1);
        scene->draw(dc, nullptr);
        EXPECT_EQ(masks, c.masks) << "toggles " << c.toggles.size();
        SetUp();
    }
}

// A group holding a blended node and an opaque one is entered in both
// passes and draws each child in its own.
TEST_F(DrawPasses, GroupIsEnteredForEveryPassItsChildrenHold)
{
    eRef<eScene> scene(new eScene);
    auto* group = new eGroup("mixed", nullptr);
    group->flags |= NODE_NO_VFC;
    scene->attachChild(group, -1);
    add(group, "glass", NODE_PASS2);
    add(group, "rock", NODE_PASS1);
    EXPECT_EQ(group->flags & NODE_PASS_MASK, unsigned(NODE_PASS1 | NODE_PASS2));
    eRef<eDrawContext> dc(new eDrawContext);
    scene->draw(dc, nullptr);
    EXPECT_EQ(drawn, (std::vector<std::string>{"rock", "glass"}));
}

// A group found wholly inside the frustum hands that state down: its
// children are not tested, in either pass; a crossing group's children are.
TEST_F(DrawPasses, WhollyVisibleGroupIsNotTestedAgainBelow)
{
    struct Case {
        unsigned groupAnswer;
        int tests; // over both passes
        unsigned childClip;
    } cases[] = {{0x40, 2, 0x40}, {0xC0, 6, 0xC0}};
    for (const Case& c : cases) {
        eRef<eScene> scene(new eScene);
        auto* group = new eGroup("g", nullptr);
        scene->attachChild(group, -1);
        auto* a = new RecordingNode("a", NODE_PASS1 | NODE_PASS2);
        auto* b = new RecordingNode("b", NODE_PASS1 | NODE_PASS2);
        group->attachChild(a, -1);
        group->attachChild(b, -1);
        eRef<ScriptedCullContext> dc(new ScriptedCullContext);
        dc->answer = c.groupAnswer;
        scene->draw(dc, nullptr);
        EXPECT_EQ(dc->tests, c.tests) << std::hex << c.groupAnswer;
        EXPECT_EQ(a->clipSeen, c.childClip) << std::hex << c.groupAnswer;
        EXPECT_EQ(drawn.size(), 4u);
        // Each pass starts from the frame's state again.
        EXPECT_EQ(dc->clipState, 0xC0u);
        drawn.clear();
    }
}

// Pass 3 is drawn with back faces culled, and the frame ends that way too.
TEST_F(DrawPasses, CullFaceIsFrontAfterThePasses)
{
    for (int toggle : {0, 1}) {
        eRef<eScene> scene(new eScene);
        add(scene, "debug", NODE_PASS3);
        esetKeyToggleCount(119, (unsigned char)toggle);
        eRef<eDrawContext> dc(new eDrawContext);
        dc->setCullFace(0);
        scene->draw(dc, nullptr);
        EXPECT_EQ(dc->cullMode, 1) << toggle;
    }
}

// The second debug switch draws one pivot marker a frame, before the passes.
TEST_F(DrawPasses, PivotMarkerSwitchDrawsOneMarkerAFrame)
{
    for (bool on : {false, true}) {
        pivotMarkers.clear();
        eRef<eScene> scene(new eScene);
        eRef<eDrawContext> dc(new eDrawContext);
        dc->debugSwitches[1] = on;
        scene->draw(dc, nullptr);
        scene->draw(dc, nullptr);
        const std::vector<float> want = on ? std::vector<float>{1000.0f, 1000.0f} : std::vector<float>();
        EXPECT_EQ(pivotMarkers, want) << on;
    }
}

// One press of toggle 94 traces one frame, each transform's subtree
// indented by 2 more.
TEST_F(DrawPasses, TraceOfOneFrame)
{
    std::ostringstream out;
    dumper.os = &out;
    eRef<eScene> scene(new eScene);
    scene->name = "root";
    auto* outer = new eTransform("outer", nullptr);
    outer->flags |= NODE_NO_VFC;
    scene->attachChild(outer, -1);
    auto* inner = new eTransform("inner", nullptr);
    inner->flags |= NODE_NO_VFC;
    outer->attachChild(inner, -1);
    add(inner, "leaf", NODE_PASS1);
    eRef<eDrawContext> dc(new eDrawContext);
    esetKeyToggleCount(94, 1);
    scene->draw(dc, nullptr);
    EXPECT_EQ(egetKeyToggleCount(94), 0);
    const std::string text = out.str();
    scene->draw(dc, nullptr);
    dumper.os = &std::clog;
    EXPECT_EQ(out.str(), text) << "a second frame is not traced";

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string separator = "// " + std::string(77, '-') + " // ";
    ASSERT_EQ(lines.size(), 14u) << text;
    EXPECT_EQ(lines[0], separator);
    EXPECT_EQ(lines[1], "pass#1");
    EXPECT_EQ(lines[2].rfind("eTransform::outerDraw(): \"root\", local: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("  eTransform::outerDraw(): \"outer\", local: ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("    eTransform::outerDraw(): \"inner\", local: ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[4].substr(lines[4].size() - 2), " {");
    EXPECT_EQ(lines[5], "    }");
    EXPECT_EQ(lines[6], "  }");
    EXPECT_EQ(lines[7], "}");
    EXPECT_EQ(lines[8], separator);
    EXPECT_EQ(lines[9], "pass#2");
    // Pass 2 enters the root only: nothing below holds pass 2.
    EXPECT_EQ(lines[10].rfind("eTransform::outerDraw(): \"root\"", 0), 0u) << lines[10];
    EXPECT_EQ(lines[11], "}");
    EXPECT_EQ(lines[12], separator);
    EXPECT_EQ(dumper.indent, 0);
}
