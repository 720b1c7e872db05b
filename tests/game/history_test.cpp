// The hero's environment history: its script vocabulary and defaults, what
// begin finds and asks for, the events of each update against the committed
// values (once, or at every update for hurting surfaces and walls), landing
// and water sounds, the slide timer, the platform velocity, the vertical
// check and the "setPos" flow, and ground geometry and actors that die while
// the history still names them.
#include "collision/ALBox.h"
#include "core/random.h"
#include "game/camera/CameraTarget.h"
#include "game/hero/behaviour.h"
#include "game/hero/history.h"
#include "heroScript.h"
#include "probeScene.h"
#include "scene/Scene.h"
#include "sound/Sample.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

// Exact comparison and printing of points and rotations for the checks.
static bool operator==(const ePoint3& a, const ePoint3& b)
{
    // No tolerance: only 0 and -0 count as equal though they differ in bits, and a NaN equals
    // nothing, itself included.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// Compares components, so a quaternion and its negative differ here although they turn a body the
// same way.
static bool operator==(const eQuat& a, const eQuat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
// GoogleTest finds this by the namespace of its argument, so it has to stay out of the unnamed
// namespace below.
void PrintTo(const ePoint3& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

using herotest::ScriptedHero;
using probescene::P;
using testing::ExitedWithCode;

namespace {

// kDestroyable has only the top bit set and is negative as an int, just like kNone and kSlope, so
// a test for "less than 0" does not single out missing ground.
constexpr int kNormal = 0, kIce = 1, kHurtGround = 0x20000006, kKillWater = 0x30000009,
              kGiraffeWater = 0x1000000a, kHurtLava = 0x2000000d, kDestroyable = int(0x80000000), kNone = -1,
              kSlope = -5;

// A hero in a scene: its script declares the history (and what a test
// adds), it carries a broad-phase box 200 wide and 400 high and, unless told
// otherwise, a sound emitter.
struct HeroRig {
    // Declared before the script hero and so released after it: the actor goes while the rig still
    // holds the scene.
    eRef<eScene> scene{new eScene};
    ScriptedHero h;
    int history = -1;
    // A plain pointer to a child attached to the actor; null when the rig is built without an
    // emitter.
    eSndEmiter* emitter = nullptr;

    // Only builds and declares. A test can still add gadgets, properties and children until it
    // calls start, which declares the ear behind them and fixes the gadget count.
    explicit HeroRig(bool withEmitter = true)
    {
        scene->setNoCollisionFlags(0);
        h.actor->setNoCollisionFlags(0);
        scene->attachChild(h.actor, -1);
        history = h.declare(h.ns, &eHistory::_TypeInfo, "history");
        h.setString("misc", "box.x", "200");
        h.setString("misc", "box.y", "200");
        h.setString("misc", "box.z", "400");
        if (withEmitter) {
            emitter = new eSndEmiterAmb;
            emitter->setName("voice");
            h.actor->attachChild(emitter, -1);
        }
        // The sample table and the call log are shared by all rigs, so both are emptied here;
        // otherwise the counts in one test or row would include sounds of the one before.
        eSoundDevice::removeSmpls();
        soundCalls.clear();
    }
    // Runs before the members are destroyed, so the samples are dropped while the emitter and the
    // actor still exist.
    ~HeroRig() { eSoundDevice::removeSmpls(); }
    void start() { h.start(); }
    // For use after start, which gives the actor its namespace and begins it. The index was noted
    // when the gadget was declared.
    eHistory* hist() { return h.gadget<eHistory>(history); }
    // An update called with a null animate takes its step from here: the slide timer and the
    // platform velocity below both depend on it.
    void setStep(float step) { scene->getAnimate()->lastStep = step; }
    // The plays written down since the last call.
    std::vector<eSoundCall> plays()
    {
        std::vector<eSoundCall> out;
        for (const eSoundCall& c : soundCalls)
            if (c.kind == eSoundCall::PLAY)
                out.push_back(c);
        // Drops the whole log, not just the plays, so loads and material changes are gone after
        // this call too.
        soundCalls.clear();
        return out;
    }
};

// One update as the hero's physics drives it: the history's own update,
// then the mode writes ground, ceiling and flags, then the events.
void step(HeroRig& r, int ground, int ceil = kNone, unsigned flags = 0)
{
    // The order matters: update first, then the new values, then the events that compare them with
    // the committed ones and commit them. Flags count only for the step that sets them, so a step
    // with 0 after one with 0x4 is heard as leaving the water.
    eHistory* h = r.hist();
    h->update(nullptr);
    h->setGroundType(ground);
    h->setCeilType(ceil);
    h->toggleEnvFlagOn(int(flags));
    h->sendEnviromentEvents();
}

} // namespace

// ---- vocabulary, defaults, begin

TEST(History, PublishedVocabulary)
{
    // Asks the class itself, so no hero or scene is needed.
    const std::string e = herotest::enumOf(&eHistory::_TypeInfo);
    // Surface events and statuses in table order; "ground_noGround" first
    // of the events and last of the statuses, "ceil_noGround" answered but
    // never published.
    EXPECT_EQ(e.find("event ground_noGround; event ground_normal; event ground_ice;"), 0u);
    // The last ground event is followed directly by the first ceiling event, which shows that the
    // ground table ends there and that "ground_noGround" is not repeated.
    EXPECT_NE(e.find("event ground_destroyable; event ceil_normal;"), std::string::npos);
    EXPECT_NE(e.find("status ground_destroyable; status ground_noGround; status ceil_normal;"), std::string::npos);
    EXPECT_EQ(e.find("ceil_noGround"), std::string::npos);
    const char* tail =
        "status ceil_destroyable; status isUnderKillWater; status isUnderGiraffeWater; status edge; status isLinked; "
        "event intoGiraffeWaterFall; event outofGiraffeWater; event intoKillingWaterFall; event intoWaterFall; "
        "event outofWaterFall; event intoPrecipiceFall; event wall_hurtLava; event wall_hurtObject; "
        "event wall_killObject; event forceStandbyState; msg disablePuttingOnTracePoint; "
        "stext sound.landingSound0 eString2; stext sound.landingSound1 eString2; "
        "stext sound.intoWaterFallingSound eString2; prop landingSoundID int -1; "
        "prop waterPointName string \"\"; prop detectWaterStart float 0; prop detectWaterEnd float 110; "
        "prop ceilingHeight float 70; prop heroHeight float 115; prop maxSlopeTime float 30; prop skipWater bool 1; "
        "prop skipHurtObject bool 0; prop putOnTracePointEnabled bool 1; prop lowerConeH float 25; "
        "prop cyliderH float 55; prop upperConeH float 20; prop traceH float 15; prop shapeR float 30";
    // Must be an ASSERT: with a shorter text the unsigned subtraction below would wrap and substr
    // would throw.
    ASSERT_GE(e.size(), std::string(tail).size());
    // Compares the whole end of the text, so a renamed, reordered or added entry, or a changed
    // default, fails here.
    EXPECT_EQ(e.substr(e.size() - std::string(tail).size()), tail);
}

// Each value differs from the published default and the float values differ from one another, so a
// property that is ignored or lands in the wrong member shows up.
TEST(History, PropertiesReachTheirMembers)
{
    HeroRig r;
    // The value field is a float so that setProp picks setFloatValue; a bare 5 passed directly
    // would be deduced as int and stored by setIntValue.
    const struct {
        const char* key;
        float value;
        float eHistory::*member;
    } floats[] = {{"detectWaterStart", 5, &eHistory::detectWaterStart}, {"detectWaterEnd", 90, &eHistory::detectWaterEnd},
                  {"ceilingHeight", 60, &eHistory::ceilingHeight},       {"heroHeight", 100, &eHistory::heroHeight},
                  {"maxSlopeTime", 12, &eHistory::maxSlopeTime},         {"lowerConeH", 21, &eHistory::lowerConeH},
                  {"cyliderH", 51, &eHistory::cyliderH},                 {"upperConeH", 22, &eHistory::upperConeH},
                  {"traceH", 13, &eHistory::traceH},                     {"shapeR", 31, &eHistory::shapeR}};
    for (const auto& f : floats)
        r.h.setProp(r.history, f.key, f.value);
    // Here the literal's type makes the choice: 1 is stored as an int, false and true as bools.
    r.h.setProp(r.history, "landingSoundID", 1);
    r.h.setProp(r.history, "skipWater", false);
    r.h.setProp(r.history, "skipHurtObject", true);
    r.start();
    eHistory* h = r.hist();
    for (const auto& f : floats)
        EXPECT_EQ(h->*f.member, f.value) << f.key;
    EXPECT_EQ(h->landingSoundID, 1);
    EXPECT_FALSE(h->skipWater);
    EXPECT_TRUE(h->skipHurtObject);
    EXPECT_EQ(h->getSlopeGroundTime(), 2.0f) << "not sliding after begin";
    EXPECT_STREQ(h->getGadgetName(), "history");
}

// Everything the history looks up has to be in place before start: the camera gadget in the
// script, the water point and the emitter as children of the actor.
TEST(History, BeginFindsWhatTheHeroCarries)
{
    HeroRig r;
    const int camera = r.h.declare(r.h.ns, &eCameraTarget::_TypeInfo, "camera");
    auto* top = new eTransform("waterTop", nullptr);
    r.h.actor->attachChild(top, -1);
    r.h.setProp(r.history, "waterPointName", "waterTop");
    r.h.setString("sound", "landingSound0", "hero/land_soft.wav");
    r.h.setString("sound", "intoWaterFallingSound", "hero/splash.wav");
    r.start();
    eHistory* h = r.hist();
    // Found by the name given in "waterPointName", not by its place among the children.
    EXPECT_EQ(h->waterPoint.get(), top);
    EXPECT_EQ(h->cameraTarget.get(), r.h.gadget<eCameraTarget>(camera));
    EXPECT_EQ(h->soundEmitter.get(), r.emitter);
    EXPECT_STREQ(*h->landingSounds[0], "hero/land_soft.wav");
    // A sound the script does not name is left as an empty string rather than null, so it can be
    // dereferenced.
    EXPECT_STREQ(*h->landingSounds[1], "");
    EXPECT_STREQ(*h->intoWaterFallingSound, "hero/splash.wav");
    // The named samples are loaded in advance, in order.
    ASSERT_EQ(soundCalls.size(), 2u);
    EXPECT_STREQ(*soundCalls[0].sample, "hero\\land_soft.wav");
    EXPECT_STREQ(*soundCalls[1].sample, "hero\\splash.wav");
    // Two, not three: "landingSound1" has no name and takes no place in the table.
    EXPECT_EQ(eSoundDevice::samples.count, 2);

    // The hero's box is asked for as an entry point of the broad phase.
    eCollisionMgr& mgr = r.scene->collisionMgr;
    ASSERT_EQ(mgr.requests.count, 1);
    AxisListEntryRequest* request = mgr.requests[0];
    // The request names both sides: the history asks, and the actor is the node the entry stands
    // for.
    EXPECT_EQ(request->requester, h);
    EXPECT_EQ(request->entryNode.operator eNode*(), r.h.actor.operator Actor*());
    // The script gives full sizes and the box is centred on the origin: a height of 400 runs from
    // -200 to 200, a width of 200 from -100 to 100.
    EXPECT_EQ(request->box.min.z, -200.0f);
    EXPECT_EQ(request->box.max.x, 100.0f);

    // The water point is placed in the hero's units and shown.
    r.h.actor->world.scale = 2.0f;
    // The scale above was written straight into the field, so the change is announced by hand
    // before anything relies on the placement.
    eNode_placementChanged();
    // Hides the point first, so that the check of the same bit below proves setWaterPoint shows
    // it.
    top->flags &= ~1u;
    h->setWaterPoint(P(10, 20, 30));
    // A height of 30 in the world is 30 / 2 = 15 under a hero scaled by 2.
    EXPECT_EQ(top->local.position.z, 15.0f);
    EXPECT_TRUE(top->flags & 1u);
}

// The script names a landing sound, yet without an emitter the name is not even read, so no load
// may appear in the log.
TEST(History, WithoutEmitterOrCameraNothingIsLoaded)
{
    HeroRig r(false);
    r.h.setString("sound", "landingSound0", "hero/land_soft.wav");
    r.start();
    EXPECT_FALSE(r.hist()->soundEmitter);
    EXPECT_FALSE(r.hist()->cameraTarget);
    EXPECT_STREQ(*r.hist()->landingSounds[0], "") << "names are read only for an emitter";
    EXPECT_TRUE(soundCalls.empty());
}

// The property names a transform that no child bears. That ends the process, so the check runs
// start in a child process and looks at its exit code and message.
TEST(HistoryDeathTest, WaterPointNamesNothing)
{
    HeroRig r;
    r.h.setProp(r.history, "waterPointName", "waterTop");
    EXPECT_EXIT(r.start(), ExitedWithCode(1), " no water top xform named : 'waterTop'");
}

// ---- events

TEST(History, EventsOfEachUpdate)
{
    // The ground, ceiling and flags the physics writes at each update, and
    // the events the hero hears after it ("-" none).
    struct Update {
        int ground, ceil;
        unsigned flags;
        const char* events;
    };
    // An event is due when the new value differs from the committed one. Ice after normal is
    // heard, ice after ice is not. Hurting ground, and killing water when water is skipped, are
    // heard at each update, and normal ground after hurting ground is silent, as it is when the
    // committed ground has stayed normal. A slope is silent itself, but normal ground after it is
    // heard again. When several events fall into one update the ground comes first, then the
    // ceiling, and the killing wall comes before the two hurting ones.
    const struct {
        const char* what;
        bool skipWater;
        std::vector<Update> updates;
    } rows[] = {
        {"ice: once", true, {{kIce, kNone, 0, "ground_ice"}, {kIce, kNone, 0, "-"}, {kNormal, kNone, 0, "ground_normal"}}},
        {"hurting ground: every update",
         true,
         {{kHurtGround, kNone, 0, "ground_hurtGround"},
          {kHurtGround, kNone, 0, "ground_hurtGround"},
          {kHurtGround, kNone, 0, "ground_hurtGround"},
          {kNormal, kNone, 0, "-"}}},
        {"lava: every update", true, {{kHurtLava, kNone, 0, "ground_hurtLava"}, {kHurtLava, kNone, 0, "ground_hurtLava"}}},
        {"killing water, water not ground: every update",
         true,
         {{kKillWater, kNone, 0, "ground_killWater"}, {kKillWater, kNone, 0, "ground_killWater"}}},
        {"killing water as ground: once",
         false,
         {{kKillWater, kNone, 0, "ground_killWater"}, {kKillWater, kNone, 0, "-"}}},
        {"destroyable is normal ground",
         true,
         {{kIce, kNone, 0, "ground_ice"}, {kDestroyable, kNone, 0, "ground_normal"}, {kDestroyable, kNone, 0, "-"}}},
        {"no ground, then a slope, then ground",
         true,
         {{kNone, kNone, 0, "ground_noGround"}, {kSlope, kNone, 0, "-"}, {kNormal, kNone, 0, "ground_normal"}}},
        {"ceilings keep destroyable; none is sent",
         true,
         {{kNormal, kDestroyable, 0, "ceil_destroyable"},
          {kNormal, kIce, 0, "ceil_ice"},
          {kNormal, kNone, 0, "ceil_noGround"},
          {kNormal, kNone, 0, "-"}}},
        {"ground before ceiling", true, {{kIce, kIce, 0, "ground_ice ceil_ice"}}},
        {"a killing wall: every update of the contact",
         true,
         {{kNormal, kNone, 0x800, "wall_killObject"},
          {kNormal, kNone, 0x800, "wall_killObject"},
          {kNormal, kNone, 0, "-"}}},
        {"walls in their order",
         true,
         {{kNormal, kNone, 0x200 | 0x400 | 0x800, "wall_killObject wall_hurtLava wall_hurtObject"}}},
        {"water in, then out: once each",
         true,
         {{kNormal, kNone, 0x4, "intoWaterFall"},
          {kNormal, kNone, 0x4, "-"},
          {kNormal, kNone, 0, "outofWaterFall"},
          {kNormal, kNone, 0, "-"}}},
        {"giraffe water in and out, killing water, precipice",
         true,
         {{kNormal, kNone, 0x2, "intoGiraffeWaterFall"},
          {kNormal, kNone, 0x1 | 0x8, "outofGiraffeWater intoKillingWaterFall intoPrecipiceFall"},
          {kNormal, kNone, 0x1 | 0x8, "-"}}},
        {"edge and climb wall send nothing", true, {{kNormal, kNone, 0x20 | 0x40, "-"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new rig for each row, since the committed values left by one row would decide which
        // events the next one hears.
        HeroRig r;
        r.h.setProp(r.history, "skipWater", row.skipWater);
        r.start();
        // Everything starts normal, ceilings too: the first update with
        // none above says so.
        step(r, kNormal);
        // Reading the list also empties it, so this event does not turn up in the first update of
        // the row. From here on the committed ground is normal and there is no ceiling.
        EXPECT_EQ(r.h.heard(), "ceil_noGround");
        for (const Update& u : row.updates) {
            step(r, u.ground, u.ceil, u.flags);
            const std::string heard = r.h.heard();
            // An update without events gives an empty text, which the rows write as "-".
            EXPECT_EQ(heard.empty() ? "-" : heard, u.events);
        }
    }
}

// The setters only write pending values. sendEnviromentEvents commits them, and the statuses
// answer from what was committed, so each one is asked on the proper side of that call.
TEST(History, StatusesReadTheCommittedValues)
{
    HeroRig r;
    r.start();
    eHistory* h = r.hist();
    h->setGroundType(kDestroyable);
    h->setCeilType(kDestroyable);
    // Bits 0x1 and 0x20 are the ones behind "isUnderKillWater" and "edge".
    h->toggleEnvFlagOn(0x1 | 0x20);
    // True only while the change is pending: after the commit below the same question gives false,
    // although the status has become true.
    EXPECT_TRUE(h->wasEnvFlagToggledOn(0x1));
    EXPECT_FALSE(h->wasEnvFlagToggledOn(0x2));
    EXPECT_FALSE(h->getStatus("isUnderKillWater", nullptr)) << "not committed yet";
    h->sendEnviromentEvents();
    EXPECT_FALSE(h->wasEnvFlagToggledOn(0x1)) << "committed";
    // Destroyable ground is committed as normal, while a destroyable ceiling keeps its own type,
    // so the same value leads to different answers for the two.
    EXPECT_TRUE(h->getStatus("ground_normal", nullptr));
    EXPECT_FALSE(h->getStatus("ground_destroyable", nullptr));
    EXPECT_TRUE(h->getStatus("ceil_destroyable", nullptr));
    EXPECT_TRUE(h->getStatus("isUnderKillWater", nullptr));
    EXPECT_FALSE(h->getStatus("isUnderGiraffeWater", nullptr));
    EXPECT_TRUE(h->getStatus("edge", nullptr));
    EXPECT_FALSE(h->getStatus("isLinked", nullptr));
    h->setGroundType(kNone);
    h->setCeilType(kNone);
    h->sendEnviromentEvents();
    EXPECT_TRUE(h->getStatus("ground_noGround", nullptr));
    EXPECT_TRUE(h->getStatus("ceil_noGround", nullptr));
    EXPECT_FALSE(h->getStatus("ground_normal", nullptr));
    // A name the history does not know ends the process instead of giving false. The check does
    // this in a child process, so the test itself goes on.
    EXPECT_EXIT(h->getStatus("ground_lava", nullptr), ExitedWithCode(1), "Undefined status ground_lava");
}

// ---- sounds

TEST(History, LandingSound)
{
    // From the air (committed -1 or -5) onto normal ground, with the
    // vertical speed, the landing sound number and the emitter.
    const struct {
        const char* what;
        // The first is written over the committed ground, the second is set as the new one; a
        // landing needs the step from negative to normal.
        int prevGround, ground;
        float vz;
        // 0 and 1 choose between the two landing sounds. Numbers outside that range, such as -1, 2
        // and 1000, have to stay silent and not read past the array.
        int soundID;
        bool emitter;
        // The expected volume is 0.3 + 0.7 * fall speed / 35, kept between 0.3 and 1. A speed of
        // -17.5 gives 0.3 + 0.35 = 0.65, -70 would give 1.7 and is cut to 1, and rising at 5 stays
        // at 0.3. At -0.005 the hero hardly moves and nothing plays.
        float volume; // < 0: nothing plays
    } rows[] = {
        {"soft landing", kNone, kNormal, -17.5f, 0, true, 0.65f},
        {"hard landing: full volume", kNone, kNormal, -70.0f, 1, true, 1.0f},
        {"from a slope", kSlope, kNormal, -7.0f, 1, true, 0.3f + 0.7f * (7.0f / 35.0f)},
        {"rising: the softest", kNone, kNormal, 5.0f, 0, true, 0.3f},
        {"hardly moving", kNone, kNormal, -0.005f, 0, true, -1},
        {"no landing sound", kNone, kNormal, -17.5f, -1, true, -1},
        {"past the two sounds", kNone, kNormal, -17.5f, 2, true, -1},
        {"far past them", kNone, kNormal, -17.5f, 1000, true, -1},
        {"no emitter", kNone, kNormal, -17.5f, 0, false, -1},
        {"walking on", kNormal, kNormal, -17.5f, 0, true, -1},
        {"onto ice", kNone, kIce, -17.5f, 0, true, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HeroRig r(row.emitter);
        r.h.setProp(r.history, "landingSoundID", row.soundID);
        r.h.setString("sound", "landingSound0", "land0.wav");
        r.h.setString("sound", "landingSound1", "land1.wav");
        r.h.setString("sound", "intoWaterFallingSound", "splash.wav");
        r.start();
        eHistory* h = r.hist();
        // Overwrites what begin committed, so it has to come after start.
        h->prevGroundType = row.prevGround;
        h->velocity.z = row.vz;
        // A fixed seed makes the pitch predictable: 777 * 214013 + 2531011 = 168819112, divided by
        // 2^32 is about 0.0393, and the pitch becomes about 0.9 + 0.2 * 0.0393 = 0.908.
        eRnd::randomSeed = 777;
        // The generator's next value, as its users draw it.
        const float u = float(777u * 214013u + 2531011u) * 0x1p-32f;
        // With an emitter, start has already logged the loading of the three samples.
        soundCalls.clear();
        h->setGroundType(row.ground);
        h->sendEnviromentEvents();
        const std::vector<eSoundCall> plays = r.plays();
        if (row.volume < 0) {
            EXPECT_TRUE(plays.empty());
            // An unchanged seed proves that a silent landing uses up no random number, which would
            // shift the later draws of other users.
            EXPECT_EQ(eRnd::randomSeed, 777u) << "nothing drawn";
            continue;
        }
        // Must be an ASSERT, since the lines below read the first entry.
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_STREQ(*plays[0].sample, row.soundID ? "land1.wav" : "land0.wav");
        EXPECT_EQ(plays[0].emitter, r.emitter);
        EXPECT_EQ(plays[0].volume, row.volume);
        EXPECT_EQ(plays[0].pitch, 0.9f + 0.2f * u);
        EXPECT_EQ(plays[0].pan, 0.0f);
        // No ceiling is set in this test, so it keeps its starting type and, unlike after step, no
        // ceiling event joins the one for the ground.
        EXPECT_EQ(r.h.heard(), row.ground == kNormal ? "ground_normal" : "ground_ice");
    }
}

// Runs once with a splash sound and once with an empty name: the event has to come both times, the
// sound only in the first run.
TEST(History, WaterSoundAndFootstepMaterial)
{
    for (const char* splash : {"splash.wav", ""}) {
        SCOPED_TRACE(splash);
        HeroRig r;
        r.h.setString("sound", "intoWaterFallingSound", splash);
        r.start();
        eHistory* h = r.hist();
        // Each event with the number of plays written down before it.
        std::vector<std::string> order;
        // Called while the event is being sent, so the count tells whether the splash was already
        // playing when the hero heard of the water.
        r.h.gadget<herotest::EventEar>(r.h.ear)->onHear = [&](const std::string& m) {
            int played = 0;
            for (const eSoundCall& c : soundCalls)
                played += c.kind == eSoundCall::PLAY;
            order.push_back(m + " after " + std::to_string(played));
        };
        // A fall at 35 is just enough for full volume: 0.3 + 0.7 * 35 / 35 = 1.
        h->velocity.z = -35.0f;
        h->groundMaterial = probescene::material(0, 0x4000);
        soundCalls.clear();
        h->toggleEnvFlagOn(0x4);
        h->sendEnviromentEvents();
        ASSERT_EQ(order.size(), 1u);
        EXPECT_EQ(order[0], *splash ? "intoWaterFall after 1" : "intoWaterFall after 0");
        if (*splash) {
            // This also empties the log, so the splash is not the first entry when the material is
            // checked below.
            const std::vector<eSoundCall> plays = r.plays();
            ASSERT_EQ(plays.size(), 1u);
            EXPECT_STREQ(*plays[0].sample, "splash.wav");
            EXPECT_EQ(plays[0].volume, 1.0f);
        }
        // The footstep material is set at every update that has ground.
        step(r, kNormal);
        ASSERT_FALSE(soundCalls.empty());
        EXPECT_EQ(soundCalls[0].kind, eSoundCall::SET_MATERIAL_TYPE);
        // The second argument given to the material above is the value that arrives at the
        // emitter.
        EXPECT_EQ(soundCalls[0].material, 0x4000);
        EXPECT_EQ(r.emitter->getMaterialType(), 0x4000);
        soundCalls.clear();
        step(r, kNone);
        EXPECT_TRUE(soundCalls.empty()) << "no ground, no footsteps";
    }
}

// ---- timers and velocities

TEST(History, SlideTimer)
{
    HeroRig r;
    r.start();
    // A third of the default "maxSlopeTime" of 30, so three updates use up the time.
    r.setStep(10.0f);
    eHistory* h = r.hist();
    std::vector<float> times{h->getSlopeGroundTime()};
    h->update(nullptr);
    times.push_back(h->getSlopeGroundTime()); // not sliding: no countdown
    // Starts the countdown at 1. The value read is the share of the time still left, and 2 stands
    // for not sliding.
    h->beginSlopeGround();
    times.push_back(h->getSlopeGroundTime());
    for (int i = 0; i < 4; ++i) {
        h->update(nullptr);
        times.push_back(h->getSlopeGroundTime());
    }
    // After the start come 30, 20, 10 and 0 of 30. The next update does not go on to -10 / 30 but
    // stops at -1 / 30, which marks the time as run out.
    EXPECT_EQ(times, (std::vector<float>{2, 2, 1, 20.0f / 30, 10.0f / 30, 0, -1.0f / 30}));
    h->update(nullptr);
    EXPECT_EQ(h->getSlopeGroundTime(), -1.0f / 30) << "run out: stays";
    // Without this the timer would stay at -1 / 30; ending the slide brings back the 2.
    h->endSlopeGround();
    h->update(nullptr);
    EXPECT_EQ(h->getSlopeGroundTime(), 2.0f);
}

// The velocity is the platform's movement divided by the step. It is kept while the step is 0 and
// fades once the hero has no ground.
TEST(History, PlatformVelocity)
{
    HeroRig r;
    r.start();
    eHistory* h = r.hist();
    auto* platform = probescene::transform(r.scene->getAnimate() ? static_cast<eTransform*>(r.scene.operator eScene*())
                                                                 : nullptr,
                                           eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1));
    // The hero stands on this mesh, while the movement is written on the platform above it.
    eTriMesh* ground = probescene::floorAt(platform, 0);
    // From x = 10 to x = 16 in a step of 2 makes a velocity of 3; y and z do not change.
    platform->previousWorld.position = P(10, 0, 5);
    platform->world.position = P(16, 0, 5);
    eNode_placementChanged();
    h->setParent(ground);
    r.setStep(2.0f);
    h->update(nullptr);
    EXPECT_EQ(h->platformVelocity, P(3, 0, 0));
    // A paused scene moves nothing and tells nothing new: the velocity stays.
    r.setStep(0.0f);
    // There is no rate to be had from a step of 0, so the last velocity has to survive instead of
    // becoming 0 or infinite.
    h->update(nullptr);
    EXPECT_EQ(h->platformVelocity, P(3, 0, 0));
    // In the air it dies away with the animation's step.
    h->setParent(nullptr);
    // Passed in place of the scene's own animate, whose step is still 0 and would let nothing
    // fade.
    eAnimate anim;
    anim.lastStep = 50.0f;
    h->update(&anim);
    // With a step of 50 the exponent is -1, which leaves 3 / e, about 1.1.
    EXPECT_EQ(h->platformVelocity.x, 3.0f * std::exp(-0.02f * 50.0f));
    h->restart();
    EXPECT_EQ(h->platformVelocity, P(0, 0, 0));
}

// ---- parents

namespace {

// A platform actor in the rig's scene.
eRef<Actor> liftIn(HeroRig& r)
{
    // The caller gets a reference of its own, so the lift lives on after the scene lets go of it,
    // until the test drops that reference too.
    eRef<Actor> lift = new Actor("lift");
    r.scene->attachChild(lift, -1);
    return lift;
}

} // namespace

// The ground mesh and the actor it belongs to are kept separately: setting a mesh replaces the
// first, but the second only changes when an actor is found or the mesh is null.
TEST(History, ParentsAndTheirActors)
{
    HeroRig r;
    r.start();
    eHistory* h = r.hist();
    eRef<Actor> lift = liftIn(r);
    // Stands between the deck and the lift, so the search has to climb more than one level to
    // reach the actor.
    auto* inner = new eTransform("inner", lift);
    eTriMesh* deck = probescene::floorAt(inner, 0);
    eTriMesh* rock = probescene::floorAt(r.scene, -10);
    h->setParent(deck);
    EXPECT_EQ(h->getGeoParent(), deck);
    EXPECT_EQ(h->getParentActor(), lift.operator Actor*()) << "the first actor above";
    h->setParent(rock);
    EXPECT_EQ(h->getParentActor(), lift.operator Actor*()) << "no actor above: kept";
    // The rock has no actor above it, yet the previous actor reads as the lift.
    h->setPrevParent(rock);
    EXPECT_EQ(h->getPrevGeoParent(), rock);
    EXPECT_EQ(h->getPrevParentActor(), lift.operator Actor*());
    // Null means no ground at all and clears the actor too, unlike ground that merely has no
    // actor.
    h->setParent(nullptr);
    EXPECT_EQ(h->getParentActor(), nullptr);
    // A restart must also drop the previous pair, or the hero would begin anew with ground from
    // before.
    h->restart();
    EXPECT_EQ(h->getPrevGeoParent(), nullptr);
    EXPECT_EQ(h->getPrevParentActor(), nullptr);
}

// The history must not keep a pointer to a mesh or actor that is gone. The test takes away first
// the deck, then the lift, and looks at the parent and previous parent each time.
TEST(History, GroundAndActorsThatDieAreForgotten)
{
    HeroRig r;
    r.start();
    eHistory* h = r.hist();
    eRef<Actor> lift = liftIn(r);
    eTriMesh* deck = probescene::floorAt(lift, 0);
    h->setParent(deck);
    h->setPrevParent(deck);
    // A third tie to the deck, so that the updates after its end also run with a material that
    // came from it.
    h->groundMaterial = deck->getMaterial();
    // The deck is destroyed under the hero: nothing names it any more.
    lift->detachChild(deck);
    EXPECT_EQ(h->getGeoParent(), nullptr);
    EXPECT_EQ(h->getPrevGeoParent(), nullptr);
    // Losing the mesh does not lose the actor: the lift is still alive and stays the parent actor
    // through an update.
    h->update(nullptr);
    EXPECT_EQ(h->getParentActor(), lift.operator Actor*());
    // Then the lift itself.
    r.scene->detachChild(lift);
    // The detached lift is still held by this reference; only giving it up destroys the actor, so
    // the checks have to come after it.
    lift = nullptr;
    EXPECT_EQ(h->getParentActor(), nullptr);
    EXPECT_EQ(h->getPrevParentActor(), nullptr);
    // Runs a whole update with everything gone, which would trip over a pointer that was left
    // behind.
    step(r, kNormal);
}

// ---- the vertical check and "setPos"

namespace {

// Floors at 0 (normal) and 100 (ice), killing water at 150, a ceiling at
// 300, each with its box; the hero starts at (0, 0, 200).
struct Level : HeroRig {
    // Plain pointers to meshes placed in the scene.
    eTriMesh* floors[4];
    explicit Level()
    {
        const struct {
            float z;
            int type;
        } made[] = {{0, kNormal}, {100, kIce}, {150, kKillWater}, {300, kNormal}};
        for (int i = 0; i < 4; ++i) {
            floors[i] = probescene::floorAt(scene, made[i].z, probescene::material(uint32_t(made[i].type)), 50);
            // A hero far outside these boxes finds no ground, which a later test relies on.
            probescene::boxAround(floors[i]);
        }
        // Where the restart puts it.
        h.actor->initialSRP.position = P(0, 0, 200);
    }
};

} // namespace

TEST(History, VerticalCheck)
{
    // Ground is the highest floor below the position plus the default "ceilingHeight" of 70, and
    // the ceiling is the next surface above. From 120 the limit is 190: the water at 150 is passed
    // over for the ice at 100 when water is skipped and taken when it is not. From 20 the limit is
    // 90, so the ice becomes the ceiling. Skipping water applies to the ground only: from 60 the
    // water at 150 is still the ceiling.
    const struct {
        const char* what;
        bool skipWater;
        float z;
        int ground;
        float groundZ;
        int ceil;
        float ceilZ;
    } rows[] = {
        {"water skipped", true, 120, kIce, 100, kNormal, 300},
        {"water is ground", false, 120, kKillWater, 150, kNormal, 300},
        {"ceiling height decides: at 20 the floor at 100 is above 90", true, 20, kNormal, 0, kIce, 100},
        {"at 60 it is below 130; the water above is ceiling", true, 60, kIce, 100, kKillWater, 150},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Level r;
        r.h.setProp(r.history, "skipWater", row.skipWater);
        r.start();
        // No row expects 7, so a type that the check leaves unwritten makes the test fail.
        int ceilType = 7, groundType = 7;
        ePoint3 cp, cn, gp, gn;
        // The position is an argument, so the hero can stay at its start at 200.
        r.hist()->checkVerticalBounding(ceilType, cp, cn, groundType, gp, gn, P(0, 0, row.z), nullptr);
        EXPECT_EQ(groundType, row.ground);
        EXPECT_NEAR(gp.z, row.groundZ, 1e-3);
        EXPECT_EQ(gn, P(0, 0, 1));
        EXPECT_EQ(ceilType, row.ceil);
        EXPECT_NEAR(cp.z, row.ceilZ, 1e-3);
    }
}

// The message turns and moves the hero, then the history asks to be put on the ground and finally
// calls for the standby state. The ear stands in for the physics and answers the request while the
// message is still being handled.
TEST(History, SetPosPutsTheHeroOnTheGround)
{
    // Without and with "disablePuttingOnTracePoint" before the move.
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        Level r;
        r.start();
        eHistory* h = r.hist();
        // The hero's physics answers the history's request.
        r.h.gadget<herotest::EventEar>(r.h.ear)->onHear = [h](const std::string& m) {
            if (m == "put_me_on_trace_point")
                h->putMeOnTracePoint();
        };
        // Discards whatever was heard during start, so that the check below sees only the events
        // of the move.
        r.h.heard();
        if (disabled) {
            EXPECT_EQ(r.h.send("disablePuttingOnTracePoint"), 1);
        }
        h->velocity = P(1, 2, 3);
        // Carried as the argument of the message. It hangs directly under the scene and its world
        // placement is set as a whole in the next line.
        auto* target = new eTransform("spawn", r.scene);
        target->setWorld(eSRP(eQuat(0, 0, 0.6f, 0.8f), P(5, 5, 140), 1));
        EXPECT_EQ(r.h.send("setPos", target), 1);
        // The request is heard even when putting is disabled: the switch takes effect in
        // putMeOnTracePoint, not in the sending.
        EXPECT_EQ(r.h.heard(), "put_me_on_trace_point forceStandbyState");
        EXPECT_EQ(r.h.actor->local.rotation, eQuat(0, 0, 0.6f, 0.8f));
        EXPECT_EQ(r.h.actor->world.rotation, eQuat(0, 0, 0.6f, 0.8f));
        // The highest ground below 140 + 70 that is not water: the ice at 100.
        const ePoint3 at = disabled ? P(5, 5, 140) : P(5, 5, 100);
        EXPECT_EQ(r.h.actor->local.position, at);
        EXPECT_EQ(r.h.actor->world.position, at);
        // Being put on the ground ends the movement; a hero left where the message placed it keeps
        // its velocity.
        EXPECT_EQ(h->velocity, disabled ? P(1, 2, 3) : P(0, 0, 0));
        // The hero's box followed it to the new place.
        const eALBox* box = r.h.actor->getALBox();
        // The box follows inside putMeOnTracePoint but before the drop, so its centre is at 140
        // and not at the ground at 100. When putting is disabled it stays around the starting
        // place at 200.
        EXPECT_EQ((box->getMin() + box->getMax()) * 0.5f, disabled ? P(0, 0, 200) : P(5, 5, 140));
    }
}

// Covers the two ways the switch and the search can leave the hero alone: disabling lasts only
// until the next restart, and a search that finds no ground must change neither position nor
// velocity.
TEST(History, PuttingOnGroundAfterRestartAndFarAway)
{
    Level r;
    r.start();
    eHistory* h = r.hist();
    r.h.send("disablePuttingOnTracePoint");
    h->restart();
    EXPECT_TRUE(h->putOnTracePointEnabled) << "restart enables it again";
    // Far from every floor's box: nothing below, nothing changes.
    r.h.actor->local.position = P(5000, 0, 200);
    h->velocity = P(0, 0, -4);
    h->putMeOnTracePoint();
    EXPECT_EQ(r.h.actor->local.position, P(5000, 0, 200));
    EXPECT_EQ(h->velocity, P(0, 0, -4));
    // Back over the floors.
    r.h.actor->local.position = P(0, 0, 20);
    // From 20 the limit is 90, so the hero goes down to the floor at 0 and not up to the ice at
    // 100.
    h->putMeOnTracePoint();
    EXPECT_EQ(r.h.actor->world.position, P(0, 0, 0));
}

// ---- the gravity that follows the hero's movement

TEST(History, GravityGoesOnFromTheHerosVerticalSpeed)
{
    HeroRig r;
    const int gi = r.h.declare(r.h.ns, &eGravity::_TypeInfo, "gravity");
    // Must be a float literal, because setProp chooses the kind of property by type.
    r.h.setProp(gi, "gravity", 1.0f);
    r.h.setProp(gi, "continueZMovement", true);
    r.start();
    auto* g = r.h.gadget<eGravity>(gi);
    // The gravity gadget finds the history of the same hero by itself; its starting speed depends
    // on that link.
    EXPECT_EQ(g->history.operator eHistory*(), r.hist());
    r.hist()->velocity.z = 4.0f;
    // An update before enter must leave no trace in the time, which is checked to be 0 below.
    g->update(1.0f);
    g->enter(nullptr);
    EXPECT_EQ(g->initialVelocity, -4.0f) << "rising at 4: the fall starts upwards";
    EXPECT_EQ(g->time, 0.0f);
    g->update(1.0f);
    // Gravity counts downwards as positive, so rising at 4 is -4. One step at gravity 1 makes that
    // -3, and the result is turned back into a movement of 3 upwards.
    EXPECT_EQ(g->getActDelta(), 3.0f);
}
