// Environments: hardware indices handed out along the drawn path (limits,
// nesting, lighting off), the light mask and channel control seen by the
// subtree, everything taken back after the draw, the fog bound for the
// subtree, the emissive message, clone and records; and a lit picture drawn
// through the software graphics processor.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archiveBytes.h"
#include "backendFixture.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "render/Environment.h"
#include "render/GeoSet.h"
#include "render/gcn/endc.h"

using fixture::ArchiveWriter;
using fixture::Bytes;

namespace {

std::string applied; // "name@index " per apply

template <class Base>
class Probed : public Base {
public:
    explicit Probed(const char* n) { this->name = n; }
    void apply(eDrawContext* dc, int index) override
    {
        applied += std::string(*this->name) + "@" + std::to_string(index) + " ";
        Base::apply(dc, index);
    }
};

// What the subtree saw while it was drawn.
struct Seen {
    unsigned mask = 0, chanMask = 0;
    int infinite = 0, ranged = 0;
    eEnvironment* env = nullptr;
    eFogEnv* fog = nullptr;
    int draws = 0;
};

class Probe : public eNode {
public:
    Seen* seen;
    std::function<void(eDrawContext*)> draw;
    explicit Probe(Seen* s) : seen(s) { flags |= NODE_PASS1 | NODE_PASS2 | NODE_NO_VFC; }
    void innerDraw(eDrawContext* dc) override
    {
        seen->mask = _LightMask;
        seen->chanMask = GXHostSnapshot().chan[GX_COLOR0].lightMask;
        seen->infinite = _numActiveA3DLights;
        seen->ranged = _TopLight;
        seen->env = dc->currentEnvironment;
        seen->fog = dc->boundFog;
        ++seen->draws;
        if (draw)
            draw(dc);
    }
};

void addLights(eEnvironment* env, const char* kinds, char prefix)
{
    for (int i = 0; kinds[i]; ++i) {
        const std::string n = std::string(1, prefix) + std::to_string(i);
        eLight* l = kinds[i] == 'D'   ? static_cast<eLight*>(new Probed<eDirectionalLight>(n.c_str()))
                    : kinds[i] == 'O' ? static_cast<eLight*>(new Probed<eOmniLight>(n.c_str()))
                                      : static_cast<eLight*>(new Probed<eAmbientLight>(n.c_str()));
        env->lights.add(eRef<eLight>(l));
    }
}

class Environment : public BackendTest {
protected:
    eRef<eMaterialState> lit{new eMaterialState};

    void SetUp() override
    {
        BackendTest::SetUp();
        applied.clear();
        eEnvironment::_WarnedInfinite = eEnvironment::_WarnedRanged = false;
    }
};

TEST_F(Environment, IndicesMaskAndCountersAlongThePath)
{
    struct Case {
        const char* what;
        const char* outer;
        const char* inner; // null: no inner environment
        bool lighting;
        const char* indices;
        unsigned mask;
        int infinite, ranged;
        const char* warning;
    };
    const Case cases[] = {
        {"four directional: the fourth skipped", "DDDD", nullptr, true, "o0@0 o1@1 o2@2 ", 0x07, 4, 0,
         "more than 3 infinity lights in hierarchy. env: outer\n"},
        {"six omni: the sixth skipped", "OOOOOO", nullptr, true, "o0@3 o1@4 o2@5 o3@6 o4@7 ", 0xF8, 0, 6,
         "more than 5 lights with range in hierarchy. env: outer\n"},
        {"nested: the inner ones follow the outer ones", "DD", "DD", true, "o0@0 o1@1 i0@2 ", 0x07, 4, 0,
         "more than 3 infinity lights in hierarchy. env: outer::inner\n"},
        {"lighting off: infinite lights applied, only the ranged bits", "DOA", nullptr, false, "o0@0 o1@3 o2@1 ",
         0x08, 2, 1, ""},
        {"mixed kinds nested", "OA", "DO", true, "o0@3 o1@0 i0@1 i1@4 ", 0x1B, 2, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        applied.clear();
        eEnvironment::_WarnedInfinite = eEnvironment::_WarnedRanged = false;
        dc->setMaterialState(c.lighting ? static_cast<eMaterialState*>(lit) : nullptr);
        eRef<eEnvironment> outer(new eEnvironment(eString("outer")));
        addLights(outer, c.outer, 'o');
        eEnvironment* innermost = outer;
        if (c.inner) {
            innermost = new eEnvironment(eString("inner"));
            innermost->flags |= NODE_PASS1 | NODE_PASS2 | NODE_NO_VFC;
            addLights(innermost, c.inner, 'i');
            outer->attachChild(innermost, -1);
        }
        Seen seen;
        innermost->attachChild(new Probe(&seen), -1);
        eEnvironment* before = reinterpret_cast<eEnvironment*>(&seen); // any distinct value
        dc->currentEnvironment = before;

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first draw" : "second draw: no warning again");
            applied.clear();
            calls();
            testing::internal::CaptureStdout();
            outer->innerDraw(dc.get());
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(applied, c.indices);
            EXPECT_EQ(seen.mask, c.mask);
            EXPECT_EQ(seen.chanMask, c.mask);
            EXPECT_EQ(seen.infinite, c.infinite);
            EXPECT_EQ(seen.ranged, c.ranged);
            EXPECT_EQ(seen.env, innermost);
            EXPECT_EQ(out, round == 0 ? c.warning : "");
            EXPECT_EQ(_numActiveA3DLights, 0);
            EXPECT_EQ(_TopLight, 0);
            EXPECT_EQ(_LightMask, 0);
            EXPECT_EQ(GXHostSnapshot().chan[GX_COLOR0].lightMask, 0u);
            EXPECT_EQ(GXHostSnapshot().chan[GX_COLOR1].lightMask, 0u);
            EXPECT_EQ(dc->currentEnvironment, before);
        }
    }
}

TEST_F(Environment, LightingSwitchedInsideTheScopeFollowsTheCounters)
{
    // The material state turns lighting on inside the subtree: the back end
    // adds the active infinite lights' bits, and the environment removes
    // them on the way out.
    eRef<eEnvironment> env(new eEnvironment(eString("e")));
    addLights(env, "DD", 'o');
    Seen seen;
    Probe* p = new Probe(&seen);
    p->draw = [&](eDrawContext* d) {
        d->setMaterialState(lit);
        seen.mask = _LightMask;
    };
    env->attachChild(p, -1);
    env->innerDraw(dc.get());
    EXPECT_EQ(seen.mask, 0x03u);
    EXPECT_EQ(_LightMask, 0);
    EXPECT_EQ(_numActiveA3DLights, 0);
}

TEST_F(Environment, OnlyChildDisabledSkipsEverything)
{
    eRef<eEnvironment> env(new eEnvironment(eString("e")));
    env->flags |= eEnvironment::HAS_FOG;
    addLights(env, "DO", 'o');
    Seen seen;
    Probe* p = new Probe(&seen);
    p->flags &= ~NODE_ENABLED;
    env->attachChild(p, -1);
    const int traversed = numTraversedEnvironments, lights = numProcessedLights, fogs = numProcessedFogs;
    calls();
    env->innerDraw(dc.get());
    EXPECT_EQ(applied, "");
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(numTraversedEnvironments, traversed);
    EXPECT_EQ(numProcessedLights, lights);
    EXPECT_EQ(numProcessedFogs, fogs);

    // With a second child the environment draws.
    Seen other;
    env->attachChild(new Probe(&other), -1);
    env->innerDraw(dc.get());
    EXPECT_EQ(other.draws, 1);
    EXPECT_EQ(numTraversedEnvironments, traversed + 1);
    EXPECT_EQ(numProcessedLights, lights + 2);
    EXPECT_EQ(numProcessedFogs, fogs + 1);
}

TEST_F(Environment, FogBoundForTheSubtreeAndTheOuterOneRestored)
{
    eRef<eFogEnv> outerFog(new eFogEnv);
    outerFog->start = 10;
    outerFog->end = 20;
    eRef<eFogEnv> mine(new eFogEnv);
    mine->start = 30;
    mine->end = 40;
    struct Case {
        const char* what;
        bool flag;
        eFogEnv* fog;
        eFogEnv* seen;
        const char* fogCallInside; // prefix of the GXSetFog sent on the way in, null for none
    };
    const Case cases[] = {
        {"own fog", true, mine, mine, "GXSetFog(2, 30, 40"},
        {"has-fog flag with a null fog: fog off", true, nullptr, nullptr, "GXSetFog(0, 0, 1"},
        {"no flag: the fog is not used", false, mine, outerFog, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dc->setFogEnv(outerFog);
        eRef<eEnvironment> env(new eEnvironment(eString("e")));
        if (c.flag)
            env->flags |= eEnvironment::HAS_FOG;
        env->fog = c.fog;
        Seen seen;
        std::vector<std::string> inside;
        Probe* p = new Probe(&seen);
        p->draw = [&](eDrawContext*) { inside = calls({"GXSetFog"}); };
        env->attachChild(p, -1);
        calls();
        env->innerDraw(dc.get());
        EXPECT_EQ(seen.fog, c.seen);
        EXPECT_EQ(static_cast<eFogEnv*>(dc->boundFog), outerFog);
        const std::vector<std::string> after = calls({"GXSetFog"});
        if (c.fogCallInside) {
            ASSERT_EQ(inside.size(), 1u);
            EXPECT_TRUE(inside[0].starts_with(c.fogCallInside)) << inside[0];
            ASSERT_EQ(after.size(), 1u);
            EXPECT_TRUE(after[0].starts_with("GXSetFog(2, 10, 20")) << after[0];
        } else {
            EXPECT_TRUE(inside.empty());
            EXPECT_TRUE(after.empty());
        }
    }
}

class EnumNames : public eEnumMsg {
public:
    std::string seen;
    void enumMsg(const char* name, const eTypeInfo* type) override
    {
        seen += std::string(name) + ":" + (type ? type->getName() : "-") + " ";
    }
};

TEST(EnvironmentMessages, SetEmissiveColorTakesOnlyAFloat)
{
    struct Case {
        const char* what;
        eMsg* msg;
        float want;
    };
    const Case cases[] = {
        {"an eFloat object", new eRefMsg("setEmissiveColor", new eFloat(0.25f)), 0.25f},
        {"a float message", new eFloatMsg("setEmissiveColor", 0.5f), 0.5f},
        {"a string object is ignored", new eRefMsg("setEmissiveColor", new eString2(eString("0.75"))), 0.0f},
        {"no parameter is ignored", new eRefMsg("setEmissiveColor", nullptr), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eRef<eMsg> msg(c.msg);
        eRef<eEnvironment> env(new eEnvironment(eString("e")));
        env->colourAlpha = 0.5f;
        EXPECT_EQ(env->vhandler(msg), 1);
        EXPECT_EQ(env->colour.x, c.want);
        EXPECT_EQ(env->colour.z, c.want);
        EXPECT_EQ(env->colourAlpha, c.want != 0.0f ? 1.0f : 0.5f);
    }
    EnumNames e;
    eRef<eEnvironment> env(new eEnvironment(eString("e")));
    env->vhandler(&e);
    EXPECT_TRUE(e.seen.starts_with("setEmissiveColor:eFloat ")) << e.seen;
    EXPECT_NE(e.seen.find("detachIthChild:eFloat"), std::string::npos) << "passed on to the group";
}

TEST(EnvironmentClone, CopiesOfTheLightsAndNoFog)
{
    eRef<eEnvironment> env(new eEnvironment(eString("e")));
    eDirectionalLight* sun = new eDirectionalLight("sun", env);
    env->lights.add(eRef<eLight>(sun));
    eRef<eAmbientLight> outside(new eAmbientLight);
    env->lights.add(eRef<eLight>(outside));
    env->colour = ePoint3(0.1f, 0.2f, 0.3f);
    env->colourAlpha = 0.5f;
    env->flags |= eEnvironment::HAS_FOG;
    env->fog = new eFogEnv;
    eCloner cloner(eCloner::CopyAll);
    eRef<eEnvironment> copy(cloner.clone(env));
    ASSERT_EQ(copy->lights.count, 2);
    EXPECT_EQ(static_cast<eNode*>(copy->lights[0]), copy->getIthChild(0)); // the child's one copy
    EXPECT_NE(static_cast<eLight*>(copy->lights[0]), static_cast<eLight*>(sun));
    EXPECT_NE(static_cast<eLight*>(copy->lights[1]), static_cast<eLight*>(outside));
    EXPECT_NE(dynamic_cast<eAmbientLight*>(static_cast<eLight*>(copy->lights[1])), nullptr);
    EXPECT_EQ(copy->colour.y, 0.2f);
    EXPECT_EQ(copy->colourAlpha, 0.5f);
    EXPECT_FALSE(copy->fog);
}

// ---- records

// An environment without children holding one ambient light, then the fog part.
Bytes envRecord(int version, uint32_t flags, const std::function<void(ArchiveWriter&)>& fogPart)
{
    ArchiveWriter w(version);
    w.newObject(0x3f800001);
    writeNodePart(w, version, "env", flags);
    w.u32(0); // children
    w.u32(1);
    w.newObject(0x3454503);
    writeNodePart(w, version, "amb", 0x249D);
    for (int i = 0; i < 12; ++i)
        w.f32(0.5f);
    for (float f : {0.1f, 0.2f, 0.3f, 0.4f})
        w.f32(f);
    fogPart(w);
    return w.bytes();
}

void fogBody(ArchiveWriter& w, float start)
{
    for (float f : {0.f, 1.f, 0.f, start, 99.f, 0.5f})
        w.f32(f);
}

TEST(EnvironmentRecord, FogInlineBefore120ByReferenceAfter)
{
    struct Case {
        const char* what;
        int version;
        uint32_t flags;
        std::function<void(ArchiveWriter&)> fogPart;
        float wantStart; // NaN: no fog
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"119, has fog: the record inline", 119, 0x249D | eEnvironment::HAS_FOG,
         [](ArchiveWriter& w) { fogBody(w, 7.f); }, 7.f},
        {"120, has fog: a reference", 120, 0x249D | eEnvironment::HAS_FOG,
         [](ArchiveWriter& w) {
             w.newObject(0x3f800002);
             fogBody(w, 8.f);
         },
         8.f},
        {"120, has fog, null", 120, 0x249D | eEnvironment::HAS_FOG, [](ArchiveWriter& w) { w.null(); }, none},
        {"119 without the flag: nothing stored", 119, 0x249D, [](ArchiveWriter&) {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes b = envRecord(c.version, c.flags, c.fogPart);
        eRef<eEnvironment> env(dynamic_cast<eEnvironment*>(loadBytes(b)));
        ASSERT_TRUE(env);
        ASSERT_EQ(env->lights.count, 1);
        EXPECT_NE(dynamic_cast<eAmbientLight*>(static_cast<eLight*>(env->lights[0])), nullptr);
        EXPECT_EQ(env->colour.x, 0.1f);
        EXPECT_EQ(env->colourAlpha, 0.4f);
        if (std::isnan(c.wantStart)) {
            EXPECT_FALSE(env->fog);
        } else {
            ASSERT_TRUE(env->fog);
            EXPECT_EQ(env->fog->start, c.wantStart);
            EXPECT_EQ(env->fog->factor, 0.5f);
        }
    }
}

TEST(EnvironmentRecord, SavedAndLoadedBothSidesOfTheSwitch)
{
    for (int version : {119, 137}) {
        SCOPED_TRACE(version);
        eRef<eEnvironment> env(new eEnvironment(eString("e")));
        eDirectionalLight* sun = new eDirectionalLight("sun", env);
        env->lights.add(eRef<eLight>(sun));
        env->flags |= eEnvironment::HAS_FOG;
        env->fog = new eFogEnv;
        env->fog->end = 33.0f;
        const Bytes b = saveBytes(env, version);
        eRef<eEnvironment> back(dynamic_cast<eEnvironment*>(loadBytes(b)));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->lights.count, 1);
        EXPECT_EQ(static_cast<eNode*>(back->lights[0]), back->getIthChild(0));
        ASSERT_TRUE(back->fog);
        EXPECT_EQ(back->fog->end, 33.0f);
    }
}

TEST(EnvironmentDump, ListsTheLights)
{
    eRef<eEnvironment> env(new eEnvironment(eString("e")));
    env->lights.add(eRef<eLight>(new eDirectionalLight("sun", env)));
    std::ostringstream s;
    env->dump(s, 0);
    EXPECT_NE(s.str().find("\n  #1: eDirectionalLight - \"e::sun\"\n"), std::string::npos) << s.str();
}

// ---- a lit picture

// A 16 x 16 square at eye depth 0.5 with one normal and black vertex colours.
eRef<eGeoSet> square(const ePoint3& normal)
{
    eRef<eGeoSet> s = new eGeoSet;
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::COLORS);
    s->setVertexCount(4);
    const ePoint3 corners[4] = {{0, 0, -0.5f}, {16, 0, -0.5f}, {0, 16, -0.5f}, {16, 16, -0.5f}};
    for (int i = 0; i < 4; ++i) {
        s->positions[0]->data[i] = corners[i];
        s->normals[0]->data[i] = normal;
        s->colors->data[i] = {0, 0, 0, 255};
    }
    s->setTriangleCount(2);
    const unsigned short idx[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        s->indices->data[i] = idx[i];
    s->endEdit();
    return s;
}

TEST_F(Environment, LitByADirectionalAndAnAmbientLight)
{
    GXHostSetRasterize(true);
    gxt::orthoPixels(16, 16);
    GXSetCullMode(GX_CULL_NONE);
    dc->matrixStack.loadIdentity(); // the view: eye space is world space
    Mtx identity;
    PSMTXIdentity(identity);
    struct Case {
        const char* what;
        ePoint3 normal;
        GXColor want;
    };
    // Diffuse (0.5, 0.25, 0) from the eye's side; ambient (0, 0, 0.5) added.
    for (const Case& c : {Case{"facing the light", {0, 0, 1}, {127, 63, 127, 255}},
                          Case{"facing away: ambient only", {0, 0, -1}, {0, 0, 127, 255}}}) {
        SCOPED_TRACE(c.what);
        gxt::clear({0, 0, 0, 255});
        eRef<eEnvironment> env(new eEnvironment(eString("e")));
        eDirectionalLight* sun = new eDirectionalLight;
        sun->direction = ePoint3(0, 0, 1);
        sun->diffuse = ePoint4(0.5f, 0.25f, 0.0f, 1.0f);
        sun->ambient = ePoint4(0, 0, 0, 0);
        eAmbientLight* sky = new eAmbientLight;
        sky->ambient = ePoint4(0, 0, 0.5f, 1.0f);
        env->lights.add(eRef<eLight>(sun));
        env->lights.add(eRef<eLight>(sky));
        eRef<eMaterial> m = makeMaterial(0, {}, lit);
        eRef<eGeoSet> set = square(c.normal);
        Seen seen;
        Probe* p = new Probe(&seen);
        p->draw = [&](eDrawContext* d) {
            d->setMaterial(m, 0);
            GXLoadPosMtxImm(identity, GX_PNMTX0);
            GXLoadNrmMtxImm(identity, GX_PNMTX0);
            drawGeoSet(d, set, 0);
        };
        env->attachChild(p, -1);
        env->innerDraw(dc.get());
        EXPECT_EQ(seen.draws, 1);
        EXPECT_EQ(_GlobalAmbAsCXColor.b, 0) << "the ambient sum without the scope's lights again";
        const std::vector<u8> px = gxt::readEfb(16, 16);
        const size_t at = 3 * (8 * 16 + 8); // RGB
        ASSERT_EQ(px.size(), 3u * 16 * 16);
        EXPECT_NEAR(px[at], c.want.r, 4);
        EXPECT_NEAR(px[at + 1], c.want.g, 4);
        EXPECT_NEAR(px[at + 2], c.want.b, 4);
        dc->setMaterial(nullptr, 0);
    }
}

} // namespace
