// Lights: what apply loads into the hardware light and the ambient table
// (eye-space direction far away, omni position through world and view,
// attenuation, the clamped colour), the records at the version switch that
// moves old lights to the debug pass, and the dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "archiveBytes.h"
#include "backendFixture.h"
#include "core/Cloner.h"
#include "render/Light.h"
#include "scene/Transform.h"

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;

namespace {

// A view turning world x into eye y, and moved by (5, 6, 7).
eMatrix4 testView()
{
    // Points are multiplied as rows, with the translation in elements 12 to 14, so (x, y, z) goes
    // to (5 - y, 6 + x, 7 + z). An omni light at world (4, 0, 0) arrives at (5, 10, 7); a
    // direction takes the turn but not the offsets.
    eMatrix4 v{};
    v.m[1] = 1.0f;  // x -> y
    v.m[4] = -1.0f; // y -> -x
    v.m[10] = 1.0f;
    v.m[12] = 5.0f;
    v.m[13] = 6.0f;
    v.m[14] = 7.0f;
    v.m[15] = 1.0f;
    return v;
}

// Sets the world placement directly, so a test needs no chain of parents to get one. The result is
// a bare pointer that the caller puts into an eRef.
eTransform* placedTransform(const eQuat& r, const ePoint3& p, float s)
{
    eTransform* t = new eTransform;
    t->setWorld(eSRP(r, p, s));
    return t;
}

// A directional light under a transform at from, aimed from a target at to.
eDirectionalLight* aimed(eRef<eTransform>& parent, const ePoint3& from, const ePoint3& to)
{
    // The parent goes out through the reference, so the caller keeps it counted while it uses the
    // light. Both transforms are unturned and unscaled, which leaves only their positions: from
    // (0, 0, 3) and to (1, 0, 1) give the direction (-1, 0, 2), which the view turns into (0, -1,
    // 2).
    parent = placedTransform(eQuat(0, 0, 0, 1), from, 1);
    eDirectionalLight* l = new eDirectionalLight("d", parent);
    l->target = placedTransform(eQuat(0, 0, 0, 1), to, 1);
    return l;
}

class LightApply : public BackendTest {};

TEST_F(LightApply, LoadsTheHardwareLightAndTheAmbientTable)
{
    // apply takes the view from the top of this stack, so it has to be loaded before the first
    // case.
    dc->matrixStack.load(testView(), 1.0f);
    // Sine and cosine of 45 degrees, the half angle that a quaternion holds for a turn of 90.
    const float h = std::sqrt(0.5f);
    const float far = 1.0e9f;
    struct Case {
        const char* what;
        std::function<eLight*(eRef<eTransform>&)> make;
        int index;
        ePoint3 pos;
        GXColor colour;
        ePoint3 k;
        // False where apply must leave the table alone; the entry then still holds the -1 written
        // before the call.
        bool ambientEntry;
    };
    const Case cases[] = {
        {"directional, no parent: rotation of the view only",
         [](eRef<eTransform>&) { return new eDirectionalLight; }, 1, {0, far, 0}, {255, 255, 255, 255}, {1, 0, 0},
         true},
        {"directional under a parent turned 90 degrees about y (the engine's turn takes x to z)",
         [h](eRef<eTransform>& t) {
             t = placedTransform(eQuat(0, h, 0, h), ePoint3(9, 9, 9), 1);
             return new eDirectionalLight("d", t);
         },
         0, {0, 0, far}, {255, 255, 255, 255}, {1, 0, 0}, true},
        {"directional with a target: from the target to the parent, not normalised",
         [](eRef<eTransform>& t) { return aimed(t, ePoint3(0, 0, 3), ePoint3(1, 0, 1)); },
         2, {0, -far, 2 * far}, {255, 255, 255, 255}, {1, 0, 0}, true},
        {"directional whose target sits at the parent: the eye origin",
         [](eRef<eTransform>& t) { return aimed(t, ePoint3(4, 4, 4), ePoint3(4, 4, 4)); },
         0, {0, 0, 0}, {255, 255, 255, 255}, {1, 0, 0}, true},
        {"omni: world placement (scale 2, moved 2 in x), then the full view; its attenuation",
         [](eRef<eTransform>& t) {
             // The local x of 1 is doubled by the scale and then moved by 2, giving world x 4
             // before the view is applied.
             t = placedTransform(eQuat(0, 0, 0, 1), ePoint3(2, 0, 0), 2);
             eOmniLight* l = new eOmniLight;
             t->attachChild(l, -1);
             l->position = ePoint3(1, 0, 0);
             l->c = 0.5f;
             l->l = 0.25f;
             l->q = 0.125f;
             // 2.0 is held at 1 and becomes 255, -1.0 is held at 0, and 0.5 becomes 127 because
             // 127.5 is cut, not rounded.
             l->diffuse = ePoint4(2.0f, -1.0f, 0.5f, 1.0f); // clamped before the bytes
             return l;
         },
         5, {5, 10, 7}, {255, 0, 127, 255}, {0.5f, 0.25f, 0.125f}, false},
        {"ambient: a black light, only the table entry",
         [](eRef<eTransform>&) { return new eAmbientLight; }, 2, {0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No light here has an ambient of -1, so an entry that apply wrote can be told from one it
        // left alone.
        for (ePoint4& e : _AmbLightTable)
            e = ePoint4(-1, -1, -1, -1);
        eRef<eTransform> parent;
        eRef<eLight> light(c.make(parent));
        light->ambient = ePoint4(0.25f, 0.5f, 0.75f, 1.0f);
        // Called only to empty the record. Without it the count of one load below would include
        // the loads of earlier cases.
        calls();
        light->apply(dc.get(), c.index);
        const std::vector<std::string> loads = calls({"GXLoadLightObjImm"});
        ASSERT_EQ(loads.size(), 1u);
        // The last argument of the load is a bit, not a number: index 1 is loaded as 2 and index 5
        // as 32.
        EXPECT_TRUE(loads[0].ends_with(", " + std::to_string(1 << c.index) + ")")) << loads[0];
        const GXLightObj& o = GXHostSnapshot().lights[c.index];
        const float tol = 1e-6f * far;
        EXPECT_NEAR(o.pos[0], c.pos.x, tol);
        EXPECT_NEAR(o.pos[1], c.pos.y, tol);
        EXPECT_NEAR(o.pos[2], c.pos.z, tol);
        EXPECT_EQ(o.color.r, c.colour.r);
        EXPECT_EQ(o.color.g, c.colour.g);
        EXPECT_EQ(o.color.b, c.colour.b);
        EXPECT_EQ(o.color.a, c.colour.a);
        EXPECT_EQ(o.k[0], c.k.x);
        EXPECT_EQ(o.k[1], c.k.y);
        EXPECT_EQ(o.k[2], c.k.z);
        // Only entries 0 to 2 are looked at. The omni light at index 5 is checked against entry 0,
        // which must still be untouched.
        const ePoint4& entry = _AmbLightTable[c.index < 3 ? c.index : 0];
        EXPECT_EQ(entry.y, c.ambientEntry ? 0.5f : -1.0f);
        EXPECT_EQ(entry.z, c.ambientEntry ? 0.75f : -1.0f);
    }
}

// ---- records

void colours(ArchiveWriter& w)
{
    // Three colours of four floats, rising by 0.1. Diffuse comes first and specular last, so
    // diffuse.y is value 1 (0.1) and specular.w is value 11 (1.1).
    for (int i = 0; i < 12; ++i)
        w.f32(0.1f * float(i));
}

TEST(LightRecord, OldLightsMoveToTheDebugPass)
{
    // The stored flags ask for passes 1 and 2, so a loaded pass 3 can only come from the version
    // rule.
    const uint32_t pass12 = 0x249D | NODE_PASS1 | NODE_PASS2;
    struct Case {
        uint32_t uid;
        int version;
        uint32_t wantPass;
    };
    // Each class is loaded on both sides of the switch: 120 is the last version whose lights are
    // moved, 121 the first that keeps its stored passes.
    for (const Case& c : {Case{0x3454501, 120, NODE_PASS3}, Case{0x3454501, 121, NODE_PASS1 | NODE_PASS2},
                          Case{0x3454502, 120, NODE_PASS3}, Case{0x3454502, 121, NODE_PASS1 | NODE_PASS2},
                          Case{0x3454503, 120, NODE_PASS3}, Case{0x3454503, 121, NODE_PASS1 | NODE_PASS2}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.uid << std::dec << " v" << c.version);
        ArchiveWriter w(c.version);
        w.newObject(c.uid);
        writeNodePart(w, c.version, "lamp", pass12);
        colours(w);
        // After the shared colours a directional light holds its direction and a target, and an
        // omni light its position and then c, l and q. The third class adds nothing.
        if (c.uid == 0x3454501) {
            for (float f : {0.f, 0.f, 2.f})
                w.f32(f);
            w.null(); // target
        } else if (c.uid == 0x3454502) {
            for (float f : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f})
                w.f32(f);
        }
        const Bytes b = w.bytes();
        eRef<eLight> o(dynamic_cast<eLight*>(loadBytes(b)));
        ASSERT_TRUE(o);
        eLight* l = o;
        EXPECT_EQ(l->flags & NODE_PASS_MASK, c.wantPass);
        EXPECT_EQ(l->diffuse.y, 0.1f);
        EXPECT_EQ(l->specular.w, 0.1f * 11.0f);
        if (auto* d = dynamic_cast<eDirectionalLight*>(l)) {
            EXPECT_EQ(d->direction.z, 2.0f);
        }
        if (auto* om = dynamic_cast<eOmniLight*>(l)) {
            EXPECT_EQ(om->position.z, 3.0f);
            EXPECT_EQ(om->c, 4.0f);
            EXPECT_EQ(om->q, 6.0f);
        }
    }
}

TEST(LightRecord, SavedAndLoadedWithTheTargetCounted)
{
    eRef<eTransform> root(new eTransform);
    eRef<eTransform> aim(new eTransform);
    root->attachChild(aim, -1);
    // The constructor attaches the light to root, so the children are the aim at 0, this light at
    // 1 and the omni light at 2.
    eDirectionalLight* d = new eDirectionalLight("sun", root);
    d->direction = ePoint3(0, 1, 2);
    d->target = aim;
    eOmniLight* o = new eOmniLight;
    root->attachChild(o, -1);
    o->q = 0.25f;
    const Bytes b = saveBytes(root);
    eRef<eTransform> back(dynamic_cast<eTransform*>(loadBytes(b)));
    ASSERT_TRUE(back);
    eTransform* r = back;
    ASSERT_EQ(r->getNumChildren(), 3);
    auto* d2 = dynamic_cast<eDirectionalLight*>(r->getIthChild(1));
    ASSERT_NE(d2, nullptr);
    // The target is also a child of root, so loading must give one object reached by both ways,
    // not a second transform.
    EXPECT_EQ(static_cast<eTransform*>(d2->target), r->getIthChild(0));
    EXPECT_EQ(d2->direction.z, 2.0f);
    auto* o2 = dynamic_cast<eOmniLight*>(r->getIthChild(2));
    ASSERT_NE(o2, nullptr);
    EXPECT_EQ(o2->q, 0.25f);
    EXPECT_EQ(o2->flags & NODE_PASS_MASK, unsigned(NODE_PASS3));
}

TEST(LightRecord, ATargetOfAnotherClassIsFatal)
{
    ArchiveWriter w(137);
    w.newObject(0x3454501);
    writeNodePart(w, 137, "lamp", 0x249D);
    colours(w);
    for (float f : {0.f, 0.f, 2.f})
        w.f32(f);
    // The fog record is complete, so the class of the object is the only thing wrong with the
    // file.
    w.newObject(0x3f800002); // a fog where a transform belongs
    for (float f : {1.f, 0.f, 1.f, -1.f, -1.f, 1.f})
        w.f32(f);
    const Bytes b = w.bytes();
    EXPECT_EXIT(loadBytes(b), ExitedWithCode(1), "");
}

TEST(Light, PlainLightIsNeverMadeAndCloneCopiesKinds)
{
    // The base class has type information but cannot be created through it; only the derived kinds
    // can.
    EXPECT_EQ(eLight::_TypeInfo.newObject(), nullptr);
    eAmbientLight a;
    EXPECT_EQ(a.diffuse.x, 0.0f);
    EXPECT_EQ(a.diffuse.w, 0.0f);
    EXPECT_EQ(a.flags & NODE_PASS_MASK, unsigned(NODE_PASS3));

    eRef<eTransform> root(new eTransform);
    eRef<eTransform> aim(new eTransform);
    root->attachChild(aim, -1);
    eDirectionalLight* d = new eDirectionalLight("sun", root);
    d->target = aim;
    d->diffuse = ePoint4(0.5f, 0.5f, 0.5f, 1.0f);
    eCloner cloner(eCloner::CopyAll);
    eRef<eTransform> copy(cloner.clone(root));
    auto* d2 = dynamic_cast<eDirectionalLight*>(copy->getIthChild(1));
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(static_cast<eTransform*>(d2->target), copy->getIthChild(0)); // the copy's own target
    EXPECT_EQ(d2->diffuse.x, 0.5f);
}

TEST(Light, Dumps)
{
    struct Case {
        float q;
        const char* lastLine;
    };
    // With q at zero the last line lists the three factors; with q above zero a line with a radius
    // comes last.
    for (const Case& c : {Case{0.0f, "  atten: c: 1, l: 0, q: 0"}, Case{0.25f, "far atten start radius: c: 2"}}) {
        eOmniLight o;
        o.q = c.q;
        std::ostringstream s;
        o.dump(s, 2);
        const std::string text = s.str();
        EXPECT_NE(text.find("ambient:  (1, 1, 1, 1)\ndiffuse:  (1, 1, 1, 1)\nspecular: (0, 0, 0, 0)\n"),
                  std::string::npos)
            << text;
        // Drops the final newline first, since the search for the last one would otherwise find it
        // and leave an empty line.
        std::string last = text.substr(0, text.size() - 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(last, c.lastLine);
    }
    eDirectionalLight d;
    std::ostringstream s;
    d.dump(s, 3);
    EXPECT_TRUE(s.str().ends_with("   target = null\n")) << s.str();
}

} // namespace
