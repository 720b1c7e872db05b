// Electric arcs. The strip modifier: its geometry layout, the noise table
// against values worked out apart from the engine, a shape that changes only
// with the scene clock's whole units and differs between phases. The gadget:
// its ends ordered per axis, the material's blend, the actor's broad-phase
// box, the on/off cycle through the restart that ends a level's load, the
// looped hum restarted by a second enable, a one-shot hum that gives no
// sound to keep, and the fatal empty texture name.
#include "effects/electricity.h"

#include "../sound/startedSound.h"
#include "archiveBytes.h"
#include "classRecord.h"
#include "effectsRig.h"
#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "core/random.h"
#include "render/Bitmap.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

constexpr const char* kTexture = "misc/arc.tga";

// The vocabulary with the events, which the shared helper leaves out.
struct ArcVocabulary : effectsrig::Vocabulary {
    void enumEvent(const char* name, const eTypeInfo*) override { add(std::string("event ") + name); }
};

// Remembers the name of every message sent to it.
class EventActor : public Actor {
public:
    std::vector<std::string> heard;
    explicit EventActor(const char* name) : Actor(eString(name)) {}
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return Actor::vhandler(msg);
    }
};

void writeTexture(const DiscFolder& disc)
{
    eRef<eBitmap> picture(new eCheckerboard(8, 8, 2, 2, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF808080u));
    std::string path = *compiledTextureName(kTexture);
    for (char& c : path)
        c = char(std::tolower((unsigned char)c));
    disc.write(path, saveBytes(picture));
}

// An actor in a current scene with an arc gadget the test sets up before
// begin; sound off unless the test starts it.
struct ArcRig {
    eRef<eScene> scene{new eScene};
    eRef<EventActor> actor{new EventActor("pylon")};
    eRef<eElectricity> arc{new eElectricity};

    explicit ArcRig(const DiscFolder& disc)
    {
        writeTexture(disc);
        scene->setAsCurrent();
        scene->attachChild(actor, -1);
        arc->setName("arc");
        arc->textureName = kTexture;
    }
    ~ArcRig()
    {
        theFactory.purge();
        scene->discard();
    }
    void begin() { arc->begin(actor, nullptr); }
    int message(const char* name)
    {
        eMsg msg(name);
        return eElectricity::handler(arc, &msg);
    }
};

struct ElectricityGadget : testing::Test {
    DiscFolder disc{"electricity"};
    void SetUp() override { eSoundDevice::isNoSound = true; }
};

const ePoint3& vertex(eGeoSet* set, int v)
{
    return set->positions[0]->data[v];
}

void expectNear(const ePoint3& p, const ePoint3& want)
{
    EXPECT_NEAR(p.x, want.x, 1e-3f);
    EXPECT_NEAR(p.y, want.y, 1e-3f);
    EXPECT_NEAR(p.z, want.z, 1e-3f);
}

// A modifier set up on a fresh mesh from start (0,0,0) to end (900,0,90).
struct Strip {
    eRef<eTriMesh> mesh{new eTriMesh};
    eRef<eElectricityModyfier> mod{new eElectricityModyfier};
    explicit Strip(int n, float radius = 32.0f, float width = 10.0f)
    {
        mod->setUp(mesh, n, radius, width, ePoint4(0, 0, 0, 1), ePoint4(900, 0, 90, 1));
    }
    eGeoSet* set() const { return mesh->geoSet; }
    std::vector<ePoint3> shapeAt(float clock) const
    {
        mod->evalAt(set(), clock);
        const e3fXArray* p = set()->positions[0];
        return std::vector<ePoint3>(p->data, p->data + p->count);
    }
};

int stops(const eSound* sound)
{
    return int(std::count_if(soundCalls.begin(), soundCalls.end(), [&](const eSoundCall& c) {
        return c.kind == eSoundCall::STOP && c.sound == sound;
    }));
}

bool sameShape(const std::vector<ePoint3>& a, const std::vector<ePoint3>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const ePoint3& p, const ePoint3& q) {
               return p.x == q.x && p.y == q.y && p.z == q.z;
           });
}

} // namespace

TEST(ElectricityRecord, ClassesAndVocabulary)
{
    for (const ClassRecord& c : {ClassRecord{"eElectricity", 0x3b3e6942, "Gadget"},
                                 ClassRecord{"eElectricityModyfier", 0x301022, "eModifier"}})
        expectClassRecord(c);
    ArcVocabulary v;
    eElectricity::handler(nullptr, &v);
    EXPECT_EQ(v.text, "bool alwaysActive=false; bool emitSound=false; int numSegments=8; float minX=0.000000; "
                      "float minY=0.000000; float minZ=0.000000; float maxX=0.000000; float maxY=0.000000; "
                      "float maxZ=0.000000; float preDelay=0.000000; int blendMode=2; const MATERIAL_BLEND=1; "
                      "const MATERIAL_OPAQUE=0; const MATERIAL_ADDITIVE=2; string textureName=\"\"; "
                      "float activeTime=90.000000; float notActiveTime=30.000000; float radius=32.000000; "
                      "float width=16.000000; event isActive; event isNotActive; msg enableElectricity; "
                      "msg disableElectricity");
    eRef<eElectricity> arc(new eElectricity);
    EXPECT_EQ(arc->numSegments, 8);
    EXPECT_EQ(arc->blendMode, 2);
    EXPECT_EQ(arc->activeTime, 90.0f);
    EXPECT_EQ(arc->width, 16.0f);
    EXPECT_STREQ(arc->getGadgetName(), "eElectricity");
}

TEST(ElectricityStrip, TheNoiseTableMatchesValuesWorkedOutApart)
{
    eElectricityModyfier::fillNoiseTable();
    // Worked out in double precision with 32-bit wrapping integers, outside
    // the engine: a signed or 64-bit product would give other numbers.
    const struct {
        int i;
        double value;
    } rows[] = {{0, 0.06564444929361343},  {1, -0.10978215921923518}, {2, 0.03201358539909124},
                {37, -0.7608812385891378}, {128, 0.14158225925683973}, {255, -0.017473273820430027}};
    for (const auto& row : rows)
        EXPECT_NEAR(eElectricityModyfier::perlinNoiseLookUp[row.i], row.value, 2e-6) << row.i;
    for (float v : eElectricityModyfier::perlinNoiseLookUp)
        EXPECT_LE(std::fabs(v), 2.38336f);
    EXPECT_FLOAT_EQ(eElectricityModyfier::integerNoise(0), float(1.0 - 1376312589.0 / 1073741824.0));
}

TEST(ElectricityStrip, LayoutOfTheFourStrips)
{
    const struct {
        int n;
        // Where the first and the second arc's last pair sit, as a part of
        // the way from start to end.
        float firstReach, secondReach;
    } rows[] = {{1, 0.0f, 0.5f}, {2, 1.0f / 3.0f, 2.0f / 3.0f}, {8, 7.0f / 9.0f, 8.0f / 9.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        const int n = row.n;
        Strip strip(n);
        eGeoSet* set = strip.set();
        ASSERT_EQ(set->vertexCount, 8 * n);
        EXPECT_EQ(static_cast<eModifier*>(set->modifier), static_cast<eModifier*>(strip.mod));
        EXPECT_EQ(set->flags & 0xFu, 0xDu);
        ASSERT_TRUE(set->stripLengths);
        ASSERT_EQ(set->stripLengths->count, 4);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(set->stripLengths->data[s], 2 * n);
        for (int s = 0; s < 4; ++s)
            for (int j = 0; j < 2 * n; ++j) {
                const int v = s * 2 * n + j;
                EXPECT_FLOAT_EQ(set->texCoords[0]->data[v].x, 0.99f * 8.0f * float(j) / float(2 * n));
                EXPECT_FLOAT_EQ(set->texCoords[0]->data[v].y, j % 2 ? 0.99f : 0.0f);
                const eRGBAColor c = set->colors->data[v];
                EXPECT_TRUE(c.r == 153 && c.g == 153 && c.b == 153 && c.a == 255) << v;
            }

        strip.shapeAt(5.0f);
        // End segments are straight and thin: 0.3 of the width (3 here),
        // 0.8 of that on the second arc.
        const int last = 2 * (n - 1);
        const ePoint3 end(900, 0, 90);
        const ePoint3 first = end * row.firstReach;
        const ePoint3 second = end * row.secondReach;
        expectNear(vertex(set, last), first + ePoint3(0, 3, 0));
        expectNear(vertex(set, last + 1), first - ePoint3(0, 3, 0));
        expectNear(vertex(set, 2 * n + last), first + ePoint3(3, 0, 0));
        expectNear(vertex(set, 4 * n + last), second + ePoint3(0, 2.4f, 0));
        expectNear(vertex(set, 6 * n + last + 1), second - ePoint3(2.4f, 0, 0));
        expectNear(vertex(set, 0), ePoint3(0, 3, 0));
        // Only x and y bend: every vertex of segment i keeps its line's z.
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(vertex(set, 2 * i).z, 90.0f * float(i) / float(n + 1), 1e-3f) << i;
    }

    // No segments: no vertices and four empty strips; evaluating is harmless.
    Strip none(0);
    EXPECT_EQ(none.set()->vertexCount, 0);
    ASSERT_EQ(none.set()->stripLengths->count, 4);
    EXPECT_EQ(none.set()->stripLengths->data[3], 0);
    EXPECT_TRUE(none.shapeAt(3.0f).empty());
}

TEST(ElectricityStrip, TheShapeFollowsTheClocksWholeUnitsAndThePhase)
{
    Strip a(8), b(8);
    a.mod->phase = 0.0f;
    b.mod->phase = 0.0f;
    // Within one whole unit of the clock, and with the clock standing, the
    // arc keeps its shape; the next unit bends it anew.
    const auto at10 = a.shapeAt(10.0f);
    EXPECT_TRUE(sameShape(at10, a.shapeAt(10.0f)));
    EXPECT_TRUE(sameShape(at10, a.shapeAt(10.9f)));
    EXPECT_FALSE(sameShape(at10, a.shapeAt(11.0f)));
    EXPECT_TRUE(sameShape(at10, b.shapeAt(10.0f)));
    // A middle segment is really bent off the straight line.
    EXPECT_NE(at10[2].y, 10.0f);
    // The table wraps: 256 units later the arc repeats.
    EXPECT_TRUE(sameShape(at10, a.shapeAt(266.0f)));

    // The phase comes from the shared generator, so arcs set up together
    // differ.
    eRnd::randomSeed = 18;
    Strip c(8), d(8);
    EXPECT_NE(c.mod->phase, d.mod->phase);
    EXPECT_GE(c.mod->phase, 0.0f);
    EXPECT_LT(c.mod->phase, 1000.0f);
    EXPECT_FALSE(sameShape(c.shapeAt(10.0f), d.shapeAt(10.0f)));

    // The scene clock drives the draw-time evaluation; a paused scene's
    // standing clock keeps the shape.
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    scene->clock = 40.0f;
    c.mod->evalState(c.set());
    const std::vector<ePoint3> drawn(c.set()->positions[0]->data, c.set()->positions[0]->data + 64);
    EXPECT_TRUE(sameShape(drawn, c.shapeAt(40.0f)));
    c.mod->evalState(c.set());
    EXPECT_TRUE(sameShape(drawn, c.shapeAt(40.0f)));
}

TEST_F(ElectricityGadget, EndsAreOrderedPerAxisAndBoundTheMesh)
{
    ArcRig rig(disc);
    rig.arc->minX = 100;
    rig.arc->maxX = -100;
    rig.arc->minY = -20;
    rig.arc->maxY = 20;
    rig.arc->minZ = 50;
    rig.arc->maxZ = 10;
    rig.arc->radius = 4;
    rig.arc->width = 6;
    eCylNode* cylinder = new eCylNode;
    rig.actor->attachChild(cylinder, -1);
    cylinder->setNoCollisionFlags(0x01);
    rig.begin();

    expectNear(rig.arc->minPoint, ePoint3(-100, -20, 10));
    expectNear(rig.arc->maxPoint, ePoint3(100, 20, 50));
    eTriMesh* mesh = rig.arc->mesh;
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getParent(), static_cast<eGroup*>(rig.actor));
    EXPECT_STREQ(*mesh->getName(), "Electricity");
    EXPECT_EQ(mesh->noCollisionFlags, 0xFF);
    EXPECT_TRUE(mesh->isBoxBoundStatic());
    EXPECT_TRUE(mesh->isSphBoundStatic());
    EXPECT_EQ(mesh->getALBox(), nullptr);
    const eBox3 box = mesh->getBoxBound();
    expectNear(box.min, ePoint3(-110, -30, 4));
    expectNear(box.max, ePoint3(110, 30, 56));
    EXPECT_EQ(rig.arc->modifier->start.x, -100.0f);
    EXPECT_EQ(rig.arc->modifier->end.z, 50.0f);
    EXPECT_TRUE(cylinder->noCollisionFlags & 0x10);
    EXPECT_TRUE(cylinder->noCollisionFlags & 0x01);

    // The actor's box: a cube as wide as the arc is long, about the actor.
    ASSERT_TRUE(rig.actor->alBox);
    const float L = std::sqrt(200.0f * 200.0f + 40.0f * 40.0f + 40.0f * 40.0f);
    const eBox3 cube = *rig.actor->alBox;
    EXPECT_NEAR(cube.max.x, L / 2, 1e-2f);
    EXPECT_NEAR(cube.min.z, -L / 2, 1e-2f);
}

TEST_F(ElectricityGadget, BlendModesGiveTheMaterialsTransparency)
{
    const struct {
        int blendMode;
        int transparency;
    } rows[] = {{0, eMaterial::TM_OPAQUE},
                {1, eMaterial::TM_BLEND},
                {2, eMaterial::TM_ADDITIVE},
                {5, eMaterial::TM_OPAQUE},
                {-1, eMaterial::TM_OPAQUE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.blendMode);
        ArcRig rig(disc);
        rig.arc->blendMode = row.blendMode;
        rig.arc->maxX = 100;
        rig.begin();
        eMaterial* m = rig.arc->mesh->getMaterial();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->transparencyMode(), row.transparency);
        EXPECT_TRUE(m->flags & eMaterial::TWO_SIDED);
    }
}

TEST_F(ElectricityGadget, TheCycleRunsFromTheLevelLoadsRestart)
{
    ArcRig rig(disc);
    rig.arc->preDelay = 45;
    rig.begin();
    rig.arc->restart();
    std::vector<std::pair<int, std::string>> events;
    eAnimate step;
    step.lastStep = 1.0f;
    auto run = [&](int from, int to) {
        for (int t = from; t < to; ++t) {
            rig.actor->heard.clear();
            rig.arc->update(&step);
            for (const std::string& e : rig.actor->heard)
                events.emplace_back(t + 1, e);
        }
    };
    run(0, 270);
    // 45 units of delay, then 90 active (ending after the 91st unit past
    // the delay, as the timer must pass the length), 30 inactive, ...
    const std::vector<std::pair<int, std::string>> want = {
        {45 + 91, "isNotActive"}, {45 + 91 + 31, "isActive"}, {45 + 91 + 31 + 91, "isNotActive"}};
    EXPECT_EQ(events, want);

    // A later restart keeps the phase and starts its timer afresh after the
    // delay.
    EXPECT_FALSE(rig.arc->activePhase);
    rig.arc->restart();
    events.clear();
    run(0, 45 + 31);
    EXPECT_EQ(events, (std::vector<std::pair<int, std::string>>{{76, "isActive"}}));
}

TEST_F(ElectricityGadget, AlwaysActiveSendsNoEventsAndShowsOnEntry)
{
    ArcRig rig(disc);
    rig.arc->alwaysActive = true;
    rig.begin();
    EXPECT_EQ(rig.message("disableElectricity"), -1);
    EXPECT_FALSE(rig.arc->mesh->flags & NODE_VISIBLE);
    eAnimate step;
    step.lastStep = 10.0f;
    for (int i = 0; i < 100; ++i)
        rig.arc->update(&step);
    EXPECT_TRUE(rig.actor->heard.empty());
    rig.arc->enter(nullptr);
    EXPECT_TRUE(rig.arc->mesh->flags & NODE_VISIBLE);
    EXPECT_EQ(rig.message("enableElectricity"), -1);
    EXPECT_EQ(rig.message("touch"), -1);
}

TEST_F(ElectricityGadget, EqualEndsGiveAPointBoxAndTheWidestHum)
{
    ArcRig rig(disc);
    rig.arc->emitSound = true;
    for (float* c : {&rig.arc->minX, &rig.arc->maxX})
        *c = 30.0f;
    rig.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(500, 0, 0), 1.0f));
    rig.begin();
    ASSERT_TRUE(rig.actor->alBox);
    const eBox3 box = *rig.actor->alBox;
    expectNear(box.min, ePoint3(500, 0, 0));
    expectNear(box.max, ePoint3(500, 0, 0));
    eSndEmiterOmni* omni = rig.arc->emitter.get();
    ASSERT_TRUE(omni);
    EXPECT_EQ(omni->minRadius, 0.0f);
    EXPECT_EQ(omni->maxRadius, 2000.0f);
    EXPECT_STREQ(*omni->getName(), "electr sound emiter");
    EXPECT_EQ(omni->getParent(), static_cast<eGroup*>(rig.actor));
}

TEST_F(ElectricityGadget, AnEmptyTextureNameIsFatalAndNamesTheGadget)
{
    EXPECT_EXIT(
        {
            ArcRig rig(disc);
            rig.arc->textureName = "";
            rig.begin();
        },
        ExitedWithCode(1), "textureName.*\n.*\nactor: .*pylon.*\n.*\ngadget: eElectricity arc");
}

// The hum: looped, it is kept, played at half volume and restarted by a
// second enable; one-shot, the emitter keeps it and the gadget has nothing
// to hold or quieten.
TEST(ElectricitySound, EnableTwiceKeepsOnlyTheNewHum)
{
    StartedSound started("electricity_loop");
    started.writeTone("objects/electricity/electr.dsp", 700, 16000, true);
    ArcRig rig(started.disc);
    rig.arc->emitSound = true;
    rig.arc->maxX = 400;
    rig.begin();
    eSndEmiterOmni* omni = rig.arc->emitter.get();
    ASSERT_TRUE(omni);
    EXPECT_EQ(omni->minRadius, 400.0f);
    EXPECT_EQ(omni->maxRadius, 2000.0f);

    EXPECT_EQ(rig.message("enableElectricity"), -1);
    eRef<eSound> first(rig.arc->sound.get());
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->getGlobalVolume(), 0.5f);
    EXPECT_EQ(rig.message("enableElectricity"), -1);
    eSound* second = rig.arc->sound.get();
    ASSERT_TRUE(second);
    EXPECT_NE(second, static_cast<eSound*>(first));
    EXPECT_EQ(stops(first), 1);
    EXPECT_EQ(stops(second), 0);
    EXPECT_FALSE(first->isRemoved());

    EXPECT_EQ(rig.message("disableElectricity"), -1);
    EXPECT_EQ(rig.arc->sound.get(), nullptr);
    EXPECT_EQ(stops(second), 1);
    EXPECT_TRUE(second->isRemoved());
    EXPECT_FALSE(rig.arc->mesh->flags & NODE_VISIBLE);
    // A restart forgets the sound without touching it.
    EXPECT_EQ(rig.message("enableElectricity"), -1);
    eRef<eSound> kept(rig.arc->sound.get());
    ASSERT_TRUE(kept);
    rig.arc->restart();
    EXPECT_EQ(rig.arc->sound.get(), nullptr);
    EXPECT_EQ(stops(kept), 0);
    EXPECT_FALSE(kept->isRemoved());

    // The emitter belongs to the actor's tree and may go first, its sounds
    // with it: the messages then have nothing to play on or stop.
    EXPECT_EQ(rig.message("enableElectricity"), -1);
    eSndEmiterOmni* gone = rig.arc->emitter.get();
    ASSERT_TRUE(gone);
    rig.actor->detachChild(gone);
    EXPECT_EQ(rig.arc->emitter.get(), nullptr);
    EXPECT_EQ(rig.arc->sound.get(), nullptr);
    EXPECT_EQ(rig.message("disableElectricity"), -1);
    EXPECT_EQ(rig.message("enableElectricity"), -1);
    EXPECT_EQ(rig.arc->sound.get(), nullptr);
}

TEST(ElectricitySound, AOneShotHumLeavesNoSoundToKeep)
{
    StartedSound started("electricity_shot");
    started.writeTone("objects/electricity/electr.dsp", 700, 16000, false);
    ArcRig rig(started.disc);
    rig.arc->emitSound = true;
    rig.arc->maxX = 400;
    rig.begin();
    EXPECT_EQ(rig.message("enableElectricity"), -1);
    EXPECT_EQ(rig.arc->sound.get(), nullptr);
    EXPECT_TRUE(rig.arc->mesh->flags & NODE_VISIBLE);
    EXPECT_EQ(rig.message("enableElectricity"), -1);
    EXPECT_EQ(rig.message("disableElectricity"), -1);
    EXPECT_FALSE(rig.arc->mesh->flags & NODE_VISIBLE);
}
