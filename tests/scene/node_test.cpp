// Scene nodes: defaults, the message table with commit and restart, routing
// up to the parent, the text form, the visibility controller, the alpha draw
// and the record with its version switches.
#include "core/debugKeys.h"
#include "core/messages.h"
#include "fixture/fixture.h"
#include "gx/gx_record.h"
#include "render/DrawContext.h"
#include "scene/testScene.h"

#include <gtest/gtest.h>

#include <sstream>

using fixture::ArchiveWriter;
using testing::ExitedWithCode;

namespace {

// Sends a message that carries nothing but its name. The result is 1 when the node handles it, -1
// when nobody does, and otherwise whatever the parent's handler returned.
int sendNamed(eNode* node, const char* name)
{
    eMsg msg(name);
    return node->vhandler(&msg);
}

TEST(Node, DefaultsAndFlagTable)
{
    eRef<eNode> n(new eNode);
    EXPECT_EQ(n->flags, 0x249Du);
    // Every kind is switched off by default, which is why isCollide is false.
    EXPECT_EQ(n->noCollisionFlags, 0x00FF);
    EXPECT_FALSE(n->isCollide());
    EXPECT_EQ(n->colour, 0x00FFFFFFu);
    EXPECT_LT(n->sphBound.radius, 0.0f);
    EXPECT_EQ(n->flags & NODE_PASS_MASK, 0u);

    // message sequence -> enabled after the sequence, then after a restart.
    struct Case {
        // Two bits are at work: the live enabled state and a stored copy. enable and disable
        // change the live one, disableForever clears both, commit and begin store the live one,
        // and restart copies the stored one back. So disableForever, enable, restart ends
        // disabled, because enable left the stored bit clear; with a commit before the restart it
        // ends enabled.
        std::vector<const char*> steps; // "commit" and "restart" call the operations
        bool enabled;
    } cases[] = {
        {{"disableForever", "restart"}, false},
        {{"disable", "commit", "restart"}, false},
        {{"disable", "restart"}, true},
        {{"disableForever", "enable", "restart"}, false},
        {{"disable", "commit", "enable", "restart"}, false},
        {{"disableForever", "enable", "commit", "restart"}, true},
        {{"disable", "commit", "enable", "begin", "restart"}, true},
    };
    for (const Case& c : cases) {
        // Each sequence needs a fresh node, since the stored bit would carry over into the next
        // case.
        eRef<eNode> node(new eNode);
        for (const char* s : c.steps) {
            if (std::string(s) == "commit")
                node->commit();
            else if (std::string(s) == "restart")
                node->restart(nullptr);
            else if (std::string(s) == "begin")
                node->begin();
            else
                EXPECT_EQ(sendNamed(node, s), 1) << s;
        }
        EXPECT_EQ((node->flags & NODE_ENABLED) != 0, c.enabled) << c.steps.size();
    }
    EXPECT_EQ(sendNamed(n, "hide"), 1);
    EXPECT_FALSE(n->flags & NODE_VISIBLE);
    EXPECT_EQ(sendNamed(n, "show"), 1);
    EXPECT_TRUE(n->flags & NODE_VISIBLE);
}

// A message meant for the parent gives the same -1 as an unknown one when there is no parent to
// take it.
TEST(Node, WithoutParentTouchFallsThroughAndEnumListsTheMessages)
{
    eRef<eNode> lone(new eNode);
    EXPECT_EQ(sendNamed(lone, "touch"), -1);
    EXPECT_EQ(sendNamed(lone, "whatever"), -1);

    class Collect : public eEnumMsg {
    public:
        std::vector<std::string> names;
        void enumMsg(const char* name, const eTypeInfo*) override { names.push_back(name); }
    } e;
    // Given an enumeration message the static handler lists its message names, so it needs no
    // object. The group's own come first, then those of the node. The repeated detachChild is part
    // of the expected list, while touch and the others that go up to the parent do not appear.
    eGroup::handler(nullptr, &e);
    EXPECT_EQ(e.names, (std::vector<std::string>{"detachChild", "detachChild", "detachIthChild",
                                                  "findAndDetachChild", "show", "hide", "enable", "disable",
                                                  "disableForever"}));
}

// A group that records the messages handed up to it.
class RecordingGroup : public eGroup {
public:
    std::vector<std::string> got;
    // The 7 differs from both 1 and -1, so a test can tell that the answer came from the parent.
    // The message is not passed on to eGroup.
    int vhandler(eMsg* msg) override
    {
        got.push_back(*msg->name);
        return 7;
    }
};

TEST(Node, UpRoutedMessagesReachTheParentsHandler)
{
    eRef<RecordingGroup> g(new RecordingGroup);
    eRef<eNode> c(new eNode("c", g));
    for (const char* name : {"murok_stepped_onto", "murok_stepped_out", "destroy", "touch", "untouch"})
        EXPECT_EQ(sendNamed(c, name), 7) << name;
    // The node handles show itself: the result is its own 1, and the parent's list stays at five.
    EXPECT_EQ(sendNamed(c, "show"), 1);
    EXPECT_EQ(g->got.size(), 5u);
}

// The full name joins the names from the root down with "::".
TEST(Node, ToStringAndFullName)
{
    eRef<eGroup> root(new eGroup("Scene Root", nullptr));
    eRef<eGroup> a(new eGroup("a", root));
    eRef<eNode> b(new eNode("b", a));
    EXPECT_EQ(std::string(*b->getFullName()), "Scene Root::a::b");

    b->noCollisionFlags = 0x00E7; // collides with kinds 0x10 and 0x08 only
    // Replaces all the flags, so the expected text depends on these named bits and not on the
    // defaults.
    b->flags = NODE_VISIBLE | NODE_ENABLED | NODE_PASS1 | NODE_UPDATABLE | NODE_TRANSIENT;
    b->alpha = 0.5f;
    // The count of 2 comes from the eRef in this test and the reference held by the group a.
    EXPECT_EQ(std::string(*b->toString()),
              "[eNode]: \"b\"[-/V/C{[0x00E7]_SC__}/E/_/__/__/_/D1/_/_/U/T] / rc=2 / alpha=0.50");
    std::ostringstream os;
    b->dump(os, 2);
    EXPECT_EQ(os.str().substr(0, 9), "  + Node[");
}

// An update copies the controller's value into alpha and sets the visible bit by it; the threshold
// lies between 0.003 and 0.004. When drawing, alpha scales the global opacity for the length of
// the node's own draw.
TEST(Node, VisibilityControllerAndAlphaDraw)
{
    eRef<eNode> n(new eNode);
    eRef<ConstFloatCtrl> c(new ConstFloatCtrl(0.003f));
    n->visCtrl = c.operator ConstFloatCtrl*();
    n->update(nullptr, 1, 0, nullptr, false);
    EXPECT_FALSE(n->flags & NODE_VISIBLE);
    EXPECT_FLOAT_EQ(n->alpha, 0.003f);
    c->value = 0.004f;
    n->update(nullptr, 1, 0, nullptr, false);
    EXPECT_TRUE(n->flags & NODE_VISIBLE);

    // Answers "wholly inside" every time, so culling cannot be why a draw is missing.
    struct DC : eDrawContext {
        unsigned vfSphereCull(const eSphere&) override { return 0xC0; }
    } dc;
    struct Drawn : eNode {
        std::vector<float> at;
        void innerDraw(eDrawContext*) override { at.push_back(eDrawContext_opacity); }
    };
    eRef<Drawn> d(new Drawn);
    // Three draws follow under a global opacity of 0.8. Alpha 0.5 draws at 0.8 * 0.5 = 0.4, alpha
    // 0 does not draw, and alpha 1 draws at 0.8 unchanged, which leaves two logged values.
    eDrawContext_opacity = 0.8f;
    GXHostRecord(true);
    d->alpha = 0.5f;
    d->outerDraw(&dc);
    d->alpha = 0.0f;
    d->outerDraw(&dc);
    d->alpha = 1.0f;
    d->outerDraw(&dc);
    EXPECT_EQ(d->at, (std::vector<float>{0.4f, 0.8f}));
    // The console got 0.4, then 0.8 back, as the opacity of the unlit ambient register.
    std::vector<std::string> opacities;
    for (const std::string& call : GXHostCallLog())
        if (call.starts_with("GXSetTevColor(3,"))
            opacities.push_back(call);
    GXHostRecord(false);
    // 0.4 * 255 = 102 and 0.8 * 255 = 204. There are just two calls, so neither the skipped draw
    // nor the one at full alpha touched the register.
    EXPECT_EQ(opacities, (std::vector<std::string>{"GXSetTevColor(3, (0,0,0,102))", "GXSetTevColor(3, (0,0,0,204))"}));
    EXPECT_EQ(eDrawContext_opacity, 0.8f);
    // The opacity is global, so the variable and the register both go back to 1 for the tests that
    // follow.
    eDrawContext_opacity = 1.0f;
    ets_setOpacity(1.0f, &dc);
}

TEST(Node, DrawPassMaskNotifiesOnlyOnChange)
{
    struct Counting : eGroup {
        int notified = 0;
        void notifyChildDrawPassChanged() override
        {
            ++notified;
            // The base call is needed: it renews the group's pass bits, which the last check
            // reads.
            eGroup::notifyChildDrawPassChanged();
        }
    };
    eRef<Counting> g(new Counting);
    eRef<eNode> n(new eNode("n", g));
    // Attaching n in its constructor may already have notified the group, so the count starts
    // again from 0.
    g->notified = 0;
    n->setDrawPassMask(NODE_PASS1);
    n->setDrawPassMask(NODE_PASS1);
    EXPECT_EQ(g->notified, 1);
    EXPECT_EQ(g->flags & NODE_PASS_MASK, NODE_PASS1);
}

// One node record as an archive of the given version.
fixture::Bytes nodeRecord(int version, uint32_t flags, bool withSphere, bool withMask, uint16_t mask = 0x1234)
{
    // The version in the archive decides which fields the reader expects. The caller says whether
    // the sphere and the mask are there, and a wrong choice would shift every field after it.
    ArchiveWriter w(version);
    w.newObject(0x8000);
    w.string("n");
    w.null();             // parent
    w.u32(0x00ABCDEF);    // colour
    // Versions before 130 carry six more floats between the colour and the box.
    if (version < 130)
        for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f})
            w.f32(f);
    w.null();             // box
    w.u32(flags);
    if (withSphere)
        for (float f : {1.f, 2.f, 3.f, 4.f})
            w.f32(f);
    w.null();             // visibility controller
    if (withMask)
        w.u16(mask);
    return w.bytes();
}

// Every load sets 0x2000. Without a stored mask, flag 0x2 decides it: in version 102 a set bit
// gives 0x00FF and a clear one 0x0000, and up to version 101 it is the other way round.
TEST(Node, RecordVersionSwitches)
{
    struct Case {
        int version;
        uint32_t fileFlags;
        uint32_t flags;   // after loading
        uint16_t mask;
    } cases[] = {
        {137, 0x0000249D, 0x0000249D, 0x1234},
        {137, 0x00000001, 0x00002001, 0x1234},
        {103, 0x00000002, 0x00002002, 0x1234},
        {102, 0x00000002, 0x00002002, 0x00FF},
        {102, 0x00000000, 0x00002000, 0x0000},
        {101, 0x00000002, 0x00002002, 0x0000},
        {101, 0x00000000, 0x00002000, 0x00FF},
        {95, 0x00000400, 0x00002400, 0x00FF},
        {94, 0x00000000, 0x00002080, 0x00FF}, // sphere not stored: dirty
        {93, 0x00000008, 0x00002488, 0x00FF}, // 0x400 added
        {89, 0x00000000, 0x00002488, 0x00FF}, // 0x8 inverted
        {89, 0x00000008, 0x00002480, 0x00FF},
    };
    for (const Case& c : cases) {
        // The sphere is stored from version 95 on and the mask from 103 on.
        const auto bytes = nodeRecord(c.version, c.fileFlags, c.version >= 95, c.version >= 103);
        eRef<eNode> n(static_cast<eNode*>(loadFromBytes(bytes)));
        ASSERT_TRUE(n);
        EXPECT_EQ(n->flags, c.flags) << c.version;
        EXPECT_EQ(n->noCollisionFlags, c.mask) << c.version;
        EXPECT_EQ(n->colour, 0x00ABCDEFu);
        if (c.version >= 95) {
            EXPECT_EQ(n->sphBound.radius, 4.0f);
        }
    }
    // The expected text is a regular expression, so its parentheses are escaped. Version 85 is one
    // below the oldest that loads.
    EXPECT_EXIT(loadFromBytes(nodeRecord(85, 0, false, false)), ExitedWithCode(1),
                "eNode::serialize\\(\\): ar.version\\(\\) 86 required.");
}

// The centre of an empty sphere has no meaning, so it is saved as 0 whatever it held. Saving the
// loaded node again must therefore give the same bytes.
TEST(Node, SavedEmptySphereHasZeroCentreAndRoundTrips)
{
    eRef<eNode> n(new eNode("x", nullptr));
    n->sphBound = eSphere(ePoint3(7, 8, 9), -1.0f);
    n->noCollisionFlags = 0x00F0;
    const auto bytes = saveToBytes(n);
    eRef<eNode> back(static_cast<eNode*>(loadFromBytes(bytes)));
    EXPECT_EQ(back->sphBound.centre.x, 0.0f);
    EXPECT_EQ(back->sphBound.centre.z, 0.0f);
    EXPECT_EQ(back->sphBound.radius, -1.0f);
    EXPECT_EQ(back->noCollisionFlags, 0x00F0);
    EXPECT_EQ(std::string(*back->name), "x");
    EXPECT_EQ(saveToBytes(back), bytes);
}

// A save at an older version writes what a load at that version reads.
TEST(Node, OlderVersionsSaveWhatTheyLoad)
{
    // The versions sit at the edges of the format: 94 is the last without a sphere, 95 the first
    // with one, 102 the last without a mask, 129 the last with the six extra floats.
    for (int version : {94, 95, 102, 129}) {
        eRef<eNode> n(new eNode("old", nullptr));
        n->colour = 0x11223344;
        // A high bit with no part in the version switches, which must come through unchanged.
        n->flags |= 0x40000000;
        eRef<eNode> back(static_cast<eNode*>(loadFromBytes(saveToBytes(n, version))));
        EXPECT_STREQ(*back->name, "old") << version;
        EXPECT_EQ(back->colour, n->colour) << version;
        EXPECT_TRUE(back->flags & 0x40000000) << version;
        EXPECT_EQ(saveToBytes(back, version), saveToBytes(n, version)) << version;
    }
}

} // namespace
