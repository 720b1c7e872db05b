// The hero's power-up manager: what eating each power-up does, which hits
// take energy, the star milestones on persistent float 10, the blinking
// immunity on its own clock, the speed-up reserve, and the messages scripts
// and other gadgets send it, bad ones included.
#include "core/Logf.h"
#include "core/Trash.h"
#include "pickupRig.h"
#include "render/TriMesh.h"
#include "ui/ePowerBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pickuptest;
using testing::ExitedWithCode;

namespace {

// The manager's counts as "E<energy> G<gloves> S<speed-up> B<boomerangs>
// H<helmet time>" and the level list's totals "m c s".
std::string state(ePowerUpManager* m)
{
    // snprintf cuts the text to the buffer, and %g prints whole floats without decimals, so a full
    // reserve reads "S100" and an unused helmet "H0".
    char b[128];
    std::snprintf(b, sizeof b, "E%d G%d S%g B%d H%g m%d c%d s%d", m->energy, m->gloves, double(m->speedUp),
                  m->boomerangs, double(m->flyHelmetTime), theGame.numItems[0], theGame.numItems[1],
                  theGame.numItems[2]);
    return b;
}

} // namespace

// Types 3, 10 and 12 are accepted without any effect on the counts, while an item whose count is
// already full is refused: speed-up at 100, gloves at 20, energy at 100. A glove pickup fills up
// to 20 instead of adding, and "glovesToggledOn" is heard only when the count starts from 0.
// Boomerangs, the helmet and the speed-up tell the display nothing at this point.
TEST(PickupManager, EatingEachPowerUp)
{
    // Each row gives the type to eat and the energy, gloves and reserve before it, then the
    // expected answer, the text from state(), the events the hero hears and the messages the
    // display gets.
    const struct {
        const char* what;
        int type, energy, gloves;
        float speedUp;
        bool eaten;
        const char* after;
        const char* events;
        const char* shown;
    } rows[] = {
        {"medal", 0, 100, 0, 0, true, "E100 G0 S0 B0 H0 m4 c5 s6", "", "setMedals 4"},
        {"crystal", 1, 100, 0, 0, true, "E100 G0 S0 B0 H0 m3 c6 s6", "", "setCristals 6"},
        {"star", 2, 100, 0, 0, true, "E100 G0 S0 B0 H0 m3 c5 s7", "checkAbilities", "setStars 7"},
        {"type 3", 3, 100, 0, 0, true, "E100 G0 S0 B0 H0 m3 c5 s6", "", ""},
        {"speed-up at 90", 4, 100, 0, 90, true, "E100 G0 S100 B0 H0 m3 c5 s6", "gotNewSpeedUp", ""},
        {"speed-up at 100", 4, 100, 0, 100, false, "E100 G0 S100 B0 H0 m3 c5 s6", "", ""},
        {"glove at 0", 5, 100, 0, 0, true, "E100 G20 S0 B0 H0 m3 c5 s6", "glovesToggledOn", "setBumerangs 20"},
        {"glove at 7", 5, 100, 7, 0, true, "E100 G20 S0 B0 H0 m3 c5 s6", "", "setBumerangs 20"},
        {"glove at 20", 5, 100, 20, 0, false, "E100 G20 S0 B0 H0 m3 c5 s6", "", ""},
        {"boomerang", 6, 100, 0, 0, true, "E100 G0 S0 B1 H0 m3 c5 s6", "", ""},
        {"small heart at 90", 7, 90, 0, 0, true, "E100 G0 S0 B0 H0 m3 c5 s6", "", "setEnergy 100"},
        {"small heart at 100", 7, 100, 0, 0, false, "E100 G0 S0 B0 H0 m3 c5 s6", "", ""},
        {"big heart at 30", 8, 30, 0, 0, true, "E80 G0 S0 B0 H0 m3 c5 s6", "", "setEnergy 80"},
        {"eagle egg", 9, 100, 0, 0, false, "E100 G0 S0 B0 H0 m3 c5 s6", "", ""},
        {"checkpoint", 10, 100, 0, 0, true, "E100 G0 S0 B0 H0 m3 c5 s6", "", ""},
        {"flying helmet", 11, 100, 0, 0, true, "E100 G0 S0 B0 H100 m3 c5 s6", "gotNewFlyHelmet", ""},
        {"type 12", 12, 100, 0, 0, true, "E100 G0 S0 B0 H0 m3 c5 s6", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new rig for each row keeps one row's energy, gloves and events out of the next.
        Rig r;
        r.start();
        // The three totals start at different values, so an item counted in the wrong slot shows:
        // a medal must turn 3 5 6 into 4 5 6 and nothing else.
        theGame.numItems[0] = 3;
        theGame.numItems[1] = 5;
        theGame.numItems[2] = 6;
        ePowerUpManager* m = r.m();
        // The fields are written directly after start(), which sends no messages, so the events
        // and display texts checked below come from eating alone. A big heart at 30 gives 80; a
        // small heart at 90 stops at the cap of 100.
        m->energy = row.energy;
        m->gloves = row.gloves;
        m->speedUp = row.speedUp;
        EXPECT_EQ(m->eatPowerUp(row.type), row.eaten);
        EXPECT_EQ(state(m), row.after);
        EXPECT_EQ(r.hero.heard(), row.events);
        EXPECT_EQ(r.said(), row.shown);
    }
}

// The DeathTest suffix makes GoogleTest run this suite ahead of the ordinary ones, since a death
// test starts a child process.
TEST(PickupManagerDeathTest, ANegativePowerUpTypeIsFatal)
{
    Rig r;
    r.start();
    // The call runs in a child process that must exit with code 1 and print the text on stderr;
    // the rig in this process is left as it was. The text is a regular expression, so its final
    // dot matches any character.
    EXPECT_EXIT(r.m()->eatPowerUp(-1), ExitedWithCode(1), "unknown powerup type.");
}

// Immortality and the disabled decrease both stop die types 0 and 1, and the enemy-hurt switch
// stops type 0 but not type 1. Type 3 takes energy even with all three set; 2 and 5 get past
// immortality, 4 and 5 past the disabled decrease, while 6 is stopped by immortality. With the
// cheat a hit that would leave energy still says "hurt" but takes nothing, whereas 100 from 100
// still kills, and the display is not told in either case.
TEST(PickupManager, WhichHitsTakeEnergy)
{
    // die type, immortal, decrease disabled, enemy hurt disabled, the
    // unlimited-energy cheat; energy and hit; then what follows.
    const struct {
        int die;
        bool immortal, disabled, enemyHurtOff, cheat;
        int energy, hit;
        int after;
        const char* events;
        const char* shown;
    } rows[] = {
        {1, false, false, false, false, 100, 30, 70, "hurt", "setEnergy 70"},
        {1, false, false, false, false, 30, 30, 0, "die", "setEnergy 0"},
        {1, true, false, false, false, 100, 30, 100, "", ""},
        {1, false, true, false, false, 100, 30, 100, "", ""},
        {1, false, false, true, false, 100, 30, 70, "hurt", "setEnergy 70"},
        {0, false, false, false, false, 100, 30, 70, "hurt", "setEnergy 70"},
        {0, false, false, true, false, 100, 30, 100, "", ""},
        {0, true, false, false, false, 100, 30, 100, "", ""},
        {0, false, true, false, false, 100, 30, 100, "", ""},
        {3, true, true, true, false, 100, 30, 70, "hurt", "setEnergy 70"},
        {2, true, false, false, false, 40, 50, 0, "die", "setEnergy 0"},
        {4, false, true, false, false, 100, 10, 90, "hurt", "setEnergy 90"},
        {5, true, true, false, false, 100, 100, 0, "die", "setEnergy 0"},
        {6, true, false, false, false, 100, 30, 100, "", ""},
        {7, false, false, false, false, 100, 30, 70, "hurt", "setEnergy 70"},
        {1, false, false, false, true, 100, 20, 100, "hurt", ""},
        {1, false, false, false, true, 100, 100, 0, "die", ""},
        {3, false, false, false, true, 50, 20, 50, "hurt", ""},
    };
    for (const auto& row : rows) {
        // The message spells out the whole row, because rows have no names and a failure would
        // otherwise not say which combination broke.
        SCOPED_TRACE(testing::Message() << "die " << row.die << " immortal " << row.immortal << " disabled "
                                        << row.disabled << " enemyHurtOff " << row.enemyHurtOff << " cheat "
                                        << row.cheat << " " << row.energy << "-" << row.hit);
        Rig r;
        r.start();
        ePowerUpManager* m = r.m();
        m->dieType = row.die;
        // No frame is run in this loop, so the immunity cannot run out before the hit arrives.
        if (row.immortal)
            m->setImmortal(10.0f);
        m->energyDecreaseDisabled = row.disabled;
        m->enemyHurtDisabled = row.enemyHurtOff;
        // theGame outlives the rig, so the flag is written for every row, false included; a cheat
        // left on by one row would change the next.
        theGame.cheatCode.flags[eCheatCode::UNLIMITED_ENERGY] = row.cheat;
        m->energy = row.energy;
        // As scripts hit: "takeEnergy" with an eFloat.
        EXPECT_EQ(r.sendFloat("takeEnergy", float(row.hit)), 1);
        // Energy stops at 0: a hit of 50 at energy 40 leaves 0 and says "die", not "hurt". The
        // message itself answers 1 even when the hit is ignored.
        EXPECT_EQ(m->energy, row.after);
        EXPECT_EQ(r.hero.heard(), row.events);
        EXPECT_EQ(r.said(), row.shown);
    }
}

// ---- stars

TEST(PickupStars, AHundredthStarAfterOneAcknowledgementIsAnnouncedWhenTheTimerRunsOut)
{
    Rig r;
    // The record holds the milestone plus the number of acknowledgements, so 51 is 50 with one. It
    // has to be in place before start(), after which the manager already reports one
    // acknowledgement.
    theGame.persistentFloats[10] = 51.0f; // 50 reached and acknowledged
    // Announcements are off by default, so the property has to be switched on before the hero
    // starts.
    r.hero.setProp(0, "notifyNewStarsEnabled", true);
    r.start();
    ePowerUpManager* m = r.m();
    EXPECT_EQ(m->_newStarNotificationSent, 1);
    theGame.numItems[2] = 99;
    EXPECT_TRUE(m->eatPowerUp(ePowerUpManager::PU_STAR));
    // The hundredth star moves the milestone from 50 to 100 and keeps the one acknowledgement,
    // hence 101. The display hears only the new total; the announcement waits for the timer.
    EXPECT_EQ(theGame.getPersistentFloat(10), 101.0f);
    EXPECT_EQ(r.said(), "setStars 100");

    // The timer starts at 60 and runs on the scene clock.
    testing::internal::CaptureStdout();
    // Six frames of 10 use up the 60 without an announcement; it comes in the seventh.
    for (int i = 0; i < 6; i++)
        r.update(1.0f, 10.0f);
    EXPECT_EQ(r.said().find("Stars"), std::string::npos);
    r.update(1.0f, 10.0f);
    // The trace shows why it is due: one notification acknowledged against two demanded, for 50
    // and for 100 stars.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("_newStarNotificationSent : 1\nnumDemendNotifications : 2\n"), std::string::npos);
    EXPECT_NE(r.said().find("get100Stars"), std::string::npos);
    // Ten more frames add 100 to the scene clock, longer than the whole wait, and the announcement
    // is not repeated although nobody has acknowledged it yet.
    for (int i = 0; i < 10; i++)
        r.update(1.0f, 10.0f);
    EXPECT_EQ(r.said().find("Stars"), std::string::npos);

    // The script's acknowledgement adds one to the record, making it 102: milestone 100 with both
    // notifications acknowledged.
    eMsg success("starNotificationSuccess");
    EXPECT_EQ(r.send(success), 1);
    EXPECT_EQ(theGame.getPersistentFloat(10), 102.0f);
}

TEST(PickupStars, AMilestoneWaitsForThePreviousAcknowledgement)
{
    Rig r;
    r.hero.setProp(0, "notifyNewStarsEnabled", true);
    // A wait of 5 instead of 60 lets the frame counts below stay small, with each frame adding 1
    // to the scene clock.
    r.hero.setProp(0, "maxNewStarNotificationTime", 5.0f);
    r.start();
    ePowerUpManager* m = r.m();
    theGame.numItems[2] = 49;
    m->eatPowerUp(ePowerUpManager::PU_STAR);
    EXPECT_EQ(theGame.getPersistentFloat(10), 50.0f);
    // Runs the given number of frames and returns the display messages that begin with "get", each
    // followed by a space. The display's list is emptied every frame so that no message is
    // collected twice, and stdout is captured only to keep the trace out of the test output.
    auto announced = [&r](int frames) {
        std::string all;
        testing::internal::CaptureStdout();
        for (int i = 0; i < frames; i++) {
            r.update(1.0f, 1.0f);
            for (const std::string& s : r.display->said)
                if (s.rfind("get", 0) == 0)
                    all += s + " ";
            r.display->said.clear();
        }
        testing::internal::GetCapturedStdout();
        return all;
    };
    // Ten frames are twice the wait, so a repeated announcement would show up here as a second
    // "get50Stars ".
    EXPECT_EQ(announced(10), "get50Stars ");

    // The hundredth star before the script acknowledged the fiftieth.
    theGame.numItems[2] = 99;
    // With no acknowledgement yet, the record goes from 50 to a plain 100, and twenty frames, four
    // times the wait, bring no announcement.
    m->eatPowerUp(ePowerUpManager::PU_STAR);
    EXPECT_EQ(theGame.getPersistentFloat(10), 100.0f);
    EXPECT_EQ(announced(20), "");
    eMsg success("starNotificationSuccess");
    r.send(success);
    EXPECT_EQ(theGame.getPersistentFloat(10), 101.0f);
    // Once the fiftieth is acknowledged the wait of 5 has to pass again: five frames stay silent
    // and the hundredth is announced within the next two.
    EXPECT_EQ(announced(5), "");
    EXPECT_EQ(announced(2), "get100Stars ");
}

// The cheat raises the total to 100 and writes the record as 102, milestone 100 with both
// notifications acknowledged, so none is left to announce. The hero still hears "checkAbilities",
// as after eating a star.
TEST(PickupStars, CheatStarsAreNeverAnnounced)
{
    Rig r;
    r.hero.setProp(0, "notifyNewStarsEnabled", true);
    r.start();
    theGame.numItems[2] = 10;
    theGame.cheatCode.flags[eCheatCode::STARS_100] = true;
    r.update(1.0f, 1.0f);
    EXPECT_EQ(theGame.numItems[2], 100);
    EXPECT_EQ(theGame.getPersistentFloat(10), 102.0f);
    EXPECT_EQ(r.m()->_newStarNotificationSent, 2);
    EXPECT_EQ(r.hero.heard(), "checkAbilities");
    testing::internal::CaptureStdout();
    // A hundred frames of 1 outlast the default wait of 60. The flag stays set all the while, and
    // the total checked at the end must still be 100, so the cheat does not add up over frames.
    for (int i = 0; i < 100; i++)
        r.update(1.0f, 1.0f);
    testing::internal::GetCapturedStdout();
    const std::string said = r.said();
    EXPECT_EQ(said.find("get"), std::string::npos) << said;
    EXPECT_EQ(theGame.numItems[2], 100);
}

// A record from a damaged save counts as no record; a negative one has no
// acknowledgements.
TEST(PickupStars, AStarRecordThatIsNoIntegerCountsAsNone)
{
    // NaN, the infinities and 3.0e9, which lies beyond the 32-bit int maximum of 2147483647,
    // cannot be turned into an int. They count as 0, and one acknowledgement makes the record 1.
    // An ordinary 73 reads as 50 plus 23 acknowledgements and becomes 74.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float record;
        int acknowledged;
        float afterSuccess;
    } rows[] = {
        {73.0f, 23, 74.0f},
        {-51.0f, 0, -50.0f},
        {std::nanf(""), 0, 1.0f},
        {inf, 0, 1.0f},
        {-inf, 0, 1.0f},
        {3.0e9f, 0, 1.0f},
        {-3.0e9f, 0, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        Rig r;
        theGame.persistentFloats[10] = row.record;
        r.start();
        EXPECT_EQ(r.m()->_newStarNotificationSent, row.acknowledged);
        // One frame runs before the acknowledgement, so the frame code meets the damaged record as
        // well as start() does.
        r.update(1.0f, 1.0f);
        eMsg success("starNotificationSuccess");
        r.send(success);
        EXPECT_EQ(theGame.getPersistentFloat(10), row.afterSuccess);
    }
}

// ---- immunity and blinking

namespace {

// The hero's meshes: a body, the shadow, a hat group of meshes only, the
// thrower's sight group, and a carried actor with a mesh of its own.
struct BlinkRig : Rig {
    // These are plain pointers to nodes held by the scene tree. A detached node can be gone at
    // once, as the hat is in NodesThatGoAreForgotten, so a pointer must not be used after its node
    // is detached.
    eTriMesh *body, *shadow, *hatMesh, *sight, *carriedMesh;
    eGroup *hat, *thrower;
    herotest::ScriptedHero carried{"carried"};
    BlinkRig()
    {
        body = mesh(hero.actor, "body");
        shadow = mesh(hero.actor, "Pim-shadow / main");
        hat = new eGroup;
        hat->setName("hat");
        hero.actor->attachChild(hat, -1);
        hatMesh = mesh(hat, "hat mesh");
        thrower = new eGroup;
        thrower->setName("MultiTargetThrower group");
        hero.actor->attachChild(thrower, -1);
        sight = mesh(thrower, "sight");
        hero.actor->attachChild(carried.actor, -1);
        carriedMesh = mesh(carried.actor, "carried mesh");
        // The hero starts last, when all its meshes are already attached. Nodes are attached in
        // the order in which the tests expect them to be listed: body, hat, sight.
        start();
    }
    // Makes a named mesh and hands it to the parent; the returned pointer is only borrowed.
    static eTriMesh* mesh(eGroup* parent, const char* name)
    {
        auto* m = new eTriMesh;
        m->setName(name);
        parent->attachChild(m, -1);
        return m;
    }
    // Lists the names in collection order. An entry whose node has gone reads as null and is
    // written as "<gone>", which shows that its place in the list is kept.
    std::string blinking()
    {
        std::string names;
        for (eNode* n : m()->blinkNodes)
            names += (names.empty() ? "" : ", ") + std::string(n ? *n->getName() : "<gone>");
        return names;
    }
};

} // namespace

TEST(PickupBlink, TheHeroesOwnMeshesBlinkNotTheShadowNorOtherActors)
{
    BlinkRig r;
    eMsg collect("collectBlinkNodes");
    EXPECT_EQ(r.send(collect), 1);
    // The hat is collected as one group, its mesh not listed separately, while the thrower's group
    // is represented by the mesh inside it. The shadow and the carried actor's mesh are left out.
    EXPECT_EQ(r.blinking(), "body, hat, sight");
    // A second collection starts afresh.
    r.send(collect);
    EXPECT_EQ(r.blinking(), "body, hat, sight");
}

// Immunity runs on the scene clock (0.5 a frame here), the helmet and the
// throw lock on the frame step (1 a frame).
TEST(PickupBlink, ImmunityBlinksOnTheSceneClockAndEndsShown)
{
    BlinkRig r;
    eMsg collect("collectBlinkNodes");
    r.send(collect);
    ePowerUpManager* m = r.m();
    m->flyHelmetTime = 20.0f;
    m->throwLockTime = 5.0f;
    EXPECT_EQ(r.sendFloat("setImmortal", 6.0f), 1);
    // Every frame adds two characters: S or H for shown or hidden, then + or - for immune or not.
    std::string seen;
    for (int frame = 0; frame < 14; frame++) {
        r.update(1.0f, 0.5f);
        const bool shown = r.body->flags & NODE_VISIBLE;
        EXPECT_EQ(bool(r.hat->flags & NODE_VISIBLE), shown);
        EXPECT_EQ(bool(r.sight->flags & NODE_VISIBLE), shown);
        seen += shown ? 'S' : 'H';
        seen += m->getStatus("isImmortal", nullptr) ? '+' : '-';
    }
    // The blink repeats every four frames, 2.0 on the scene clock: shown at 0.5, 1.0 and 1.5,
    // hidden at 2.0. The twelfth frame, at exactly 6.0, is still immune and hidden; the
    // thirteenth, at 6.5, ends the immunity and shows the meshes again.
    EXPECT_EQ(seen, "S+S+S+H+S+S+S+H+S+S+S+H+S-S-");
    EXPECT_TRUE(r.shadow->flags & NODE_VISIBLE);
    EXPECT_TRUE(r.carriedMesh->flags & NODE_VISIBLE);
    // Fourteen frame steps of 1 take the helmet from 20 to 6 and the throw lock from 5 to -9; the
    // lock is not stopped at 0.
    EXPECT_FLOAT_EQ(m->flyHelmetTime, 6.0f);
    EXPECT_FLOAT_EQ(m->throwLockTime, -9.0f);
}

// A blink node or the display that goes during immunity is forgotten, not
// written to.
TEST(PickupBlink, NodesThatGoAreForgotten)
{
    BlinkRig r;
    eMsg collect("collectBlinkNodes");
    r.send(collect);
    r.sendFloat("setImmortal", 6.0f);
    // Four frames of 0.5 end at 2.0, the first hidden frame, so the nodes go while the blinking
    // has them switched off.
    for (int frame = 0; frame < 4; frame++)
        r.update(1.0f, 0.5f);
    ASSERT_FALSE(r.body->flags & NODE_VISIBLE);
    r.hat->detach();
    r.display->detach();
    // The rig's own pointer is cleared as well, because the display no longer exists after the
    // detach.
    r.display = nullptr;
    EXPECT_EQ(r.blinking(), "body, <gone>, sight");
    // Ten more frames bring the clock to 7.0, past the immunity of 6, so the remaining nodes must
    // be shown again although the list has a gap.
    for (int frame = 0; frame < 10; frame++)
        r.update(1.0f, 0.5f);
    EXPECT_TRUE(r.body->flags & NODE_VISIBLE);
    // A restart normally sends the display a whole series of values, so it is run here to show
    // that it copes with having none.
    r.m()->restart();
    EXPECT_EQ(r.m()->display.get(), nullptr);
}

// ---- the speed-up reserve

TEST(PickupSpeedUp, TheReserveRefillsAndDrainsIntoItsBar)
{
    Rig r;
    r.start();
    ePowerUpManager* m = r.m();
    // Just under the cap, one frame's refill would overshoot and has to stop at exactly 100. At
    // the cap, the next frame sends nothing.
    m->speedUp = 99.95f;
    r.update(1.0f, 3.0f);
    // The display hears the value before the refill, then the cap.
    EXPECT_EQ(r.said(), "setSpeedUp 99.95, setSpeedUp 100");
    EXPECT_EQ(m->speedUp, 100.0f);
    r.update(1.0f, 3.0f);
    EXPECT_EQ(r.said(), "");

    eRef<ePowerBar> bar(new ePowerBar);
    bar->barModifier = new ePowerBarModyfier;
    eRefMsg setBar("setSpeedBar", bar);
    EXPECT_EQ(r.send(setBar), 1);
    eMsg begin("beginSpeedUp");
    r.send(begin);
    // Draining takes 0.2 for each unit of frame step, so a step of 100 takes 20 and leaves 80. The
    // bar's target and its shown value both follow at once.
    r.update(100.0f, 1.0f);
    EXPECT_FLOAT_EQ(m->speedUp, 80.0f);
    EXPECT_FLOAT_EQ(bar->barModifier->value, 80.0f);
    EXPECT_FLOAT_EQ(bar->barModifier->shown, 80.0f);
    EXPECT_EQ(r.said(), "setSpeedUp 80");
    EXPECT_TRUE(m->getStatus("canSpeedUp", nullptr));
    // A step of 500 would take 100 from the remaining 80; the reserve stops at 0 and the hero
    // hears "canNotSpeedUp".
    r.update(500.0f, 1.0f);
    EXPECT_EQ(m->speedUp, 0.0f);
    EXPECT_EQ(r.hero.heard(), "canNotSpeedUp");
    EXPECT_EQ(r.said(), "setSpeedUp 0");
    EXPECT_FALSE(m->getStatus("canSpeedUp", nullptr));

    // A bar that goes is forgotten.
    bar = nullptr;
    r.send(begin);
    // The reserve is set after the second "beginSpeedUp", and one step must still take 0.2 with
    // the bar gone: 50 becomes 49.8.
    m->speedUp = 50.0f;
    r.update(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(m->speedUp, 49.8f);
}

// ---- restart and messages

TEST(PickupManager, RestartRefillsTellsTheDisplayInOrderAndKeepsTheGloves)
{
    Rig r;
    r.start();
    ePowerUpManager* m = r.m();
    // Every field is moved away from its value after a restart, so whatever restart() resets or
    // keeps becomes visible.
    theGame.numItems[0] = 7;
    theGame.numItems[1] = 8;
    theGame.numItems[2] = 9;
    m->gloves = 12;
    m->energy = 10;
    m->boomerangs = 3;
    m->dieType = 3;
    m->speedUp = 40.0f;
    m->setImmortal(5.0f);
    m->restart();
    // The event is heard because the twelve kept gloves are more than 0. The display gets its
    // values between "beginUpdateMode" and "endUpdateMode", and the totals of theGame are sent but
    // not reset.
    EXPECT_EQ(r.hero.heard(), "glovesToggledOn");
    EXPECT_EQ(r.said(), "beginUpdateMode 0, setMedals 7, setCristals 8, setBumerangs 12, setEnergy 100, setStars 9, "
                        "setSpeedUp 0, endUpdateMode 0");
    EXPECT_EQ(m->gloves, 12);
    EXPECT_EQ(m->boomerangs, 0);
    EXPECT_TRUE(m->getStatus("isNormalDeath", nullptr));
    EXPECT_FALSE(m->getStatus("isImmortal", nullptr));
}

TEST(PickupManager, DeathTypesByNameAndByNumber)
{
    const struct {
        const char* text;
        const char* status;
        bool warned;
    } rows[] = {
        {"DEATH_NORMAL", "isNormalDeath", false},
        {"DEATH_HURT_GROUND", "isHurtGround", false},
        {"DEATH_LAVA", "isLava", false},
        {"DEATH_WATER", "isUnderKillWater", false},
        {"DEATH_PRECIPICE", "isPrecipice", false},
        // Unknown texts keep the type in force (lava, set first).
        {"DEATH_HURTGROUND", "isLava", true},
        {"death_water", "isLava", true},
        {"", "isLava", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        Rig r;
        r.start();
        // By number, 3 is lava. Starting from a type other than the normal one shows that an
        // unknown text leaves the type alone instead of resetting it.
        eIntMsg lava("death_type", 3);
        EXPECT_EQ(r.send(lava), 1);
        ASSERT_TRUE(r.m()->getStatus("isLava", nullptr));
        eRef<eString2> text(new eString2(eString(row.text)));
        eRefMsg set("setDieType", text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(r.send(set), 1);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.m()->getStatus(row.status, nullptr));
        // rfind with position 0 tests whether the output starts with the prefix. Names must match
        // exactly: a missing underscore or lower case is refused with a warning.
        EXPECT_EQ(printed.rfind("WARNING: ", 0) == 0, row.warned) << printed;
    }
}

// Messages whose object is not what they need are ignored with a warning.
TEST(PickupManager, MessagesWithoutTheirObjectAreIgnored)
{
    Rig r;
    r.start();
    ePowerUpManager* m = r.m();
    eRef<eFloat> notABar(new eFloat(3.0f));
    eRefMsg setBar("setSpeedBar", notABar);
    eMsg noPoint("decrease_energy_position");
    eRefMsg floatPoint("decrease_energy_position", notABar);
    // The three are a float where a bar is needed, a message with no object and a float where a
    // point is needed. The casts give the list one element type, eMsg*, which the braces cannot
    // deduce from mixed pointers.
    for (eMsg* msg : {static_cast<eMsg*>(&setBar), &noPoint, static_cast<eMsg*>(&floatPoint)}) {
        SCOPED_TRACE(*msg->name);
        testing::internal::CaptureStdout();
        // Reset before every message, so a side computed from a wrong or absent point would show
        // up as a change.
        m->attackSide = 0;
        EXPECT_EQ(r.send(*msg), 1);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("WARNING: ", 0), 0u) << printed;
        EXPECT_EQ(m->speedBar.get(), nullptr);
        EXPECT_EQ(m->attackSide, 0);
        EXPECT_EQ(m->energy, 100);
    }
}

// The hero faces -y; the side is 1 for a point ahead, 0 behind; the energy
// is not touched.
TEST(PickupManager, TheAttackSideComesFromWhereTheHitCame)
{
    Rig r;
    r.start();
    // World and local placement are set together: the hero stands at (10, 10, 0) without rotation.
    r.hero.actor->local = r.hero.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(10, 10, 0), 1.0f));
    const struct {
        ePoint3 at;
        bool front, back;
    } rows[] = {
        {ePoint3(10, 0, 0), false, true},
        {ePoint3(10, 20, 0), true, false},
        {ePoint3(30, 10, 0), false, true}, // beside: the dot product is 0
    };
    for (const auto& row : rows) {
        eRef<eFloatTriple> p(new eFloatTriple(row.at.x, row.at.y, row.at.z));
        eRefMsg hit("decrease_energy_position", p);
        EXPECT_EQ(r.send(hit), 1);
        // Side 1 answers "isBackAttack" and side 0 "isFrontAttack". The point (10, 0, 0) lies 10
        // ahead along -y and gives 1, (10, 20, 0) lies behind and gives 0, and (30, 10, 0), with a
        // dot product of 0, counts as ahead.
        EXPECT_EQ(bool(r.m()->getStatus("isFrontAttack", nullptr)), row.front);
        EXPECT_EQ(bool(r.m()->getStatus("isBackAttack", nullptr)), row.back);
    }
    EXPECT_EQ(r.m()->energy, 100);
}

TEST(PickupManager, KillIsIgnoredUnderTheDebugKey)
{
    Rig r;
    r.start();
    // With the key's count at 1 the message is still answered with 1 but changes nothing; at 2 the
    // same message kills.
    esetKeyToggleCount('y', 1);
    eMsg kill("kill");
    EXPECT_EQ(r.send(kill), 1);
    EXPECT_EQ(r.m()->energy, 100);
    EXPECT_EQ(r.hero.heard(), "");
    esetKeyToggleCount('y', 2);
    r.send(kill);
    EXPECT_EQ(r.m()->energy, 0);
    EXPECT_EQ(r.hero.heard(), "die");
    EXPECT_EQ(r.said(), "setEnergy 0");
}

TEST(PickupManager, GlovesAreSpentOneByOneUnlessUnlimited)
{
    Rig r;
    r.start();
    ePowerUpManager* m = r.m();
    m->gloves = 2;
    eMsg spend("decreaseGloveNum");
    r.send(spend);
    EXPECT_EQ(r.hero.heard(), "");
    EXPECT_EQ(r.said(), "setBumerangs 1");
    EXPECT_TRUE(m->getStatus("canThrowGlove", nullptr));
    // One glove is left and no frame runs after the lock is set, so the lock alone makes the
    // status false. Spending is not held back by it: the last glove still goes and
    // "glovesToggledOff" is heard.
    r.sendFloat("disableThrowForTime", 2.0f);
    EXPECT_FALSE(m->getStatus("canThrowGlove", nullptr));
    r.send(spend);
    EXPECT_EQ(r.hero.heard(), "glovesToggledOff");
    EXPECT_EQ(r.said(), "setBumerangs 0");

    eMsg unlimited("enableUnlimitedBommerangs");
    r.send(unlimited);
    // The count is topped up to 999 by the frame, and since it was 0 before, the hero hears
    // "glovesToggledOn". Spending then leaves it at 999.
    r.update(1.0f, 1.0f);
    EXPECT_EQ(r.hero.heard(), "glovesToggledOn");
    EXPECT_EQ(m->gloves, 999);
    r.send(spend);
    EXPECT_EQ(m->gloves, 999);
}

TEST(PickupManager, ReincarnationAsksForARestartFacingTheCheckpoint)
{
    Rig r;
    r.start();
    herotest::ScriptedHero checkpoint("cp");
    checkpoint.start();
    // A unit quaternion turned about z, since 0.36 + 0.64 = 1, and different from the hero's own
    // rotation, so a copied rotation can be recognised.
    const eQuat turned(0.0f, 0.0f, 0.6f, 0.8f);
    checkpoint.actor->local = checkpoint.actor->setWorld(eSRP(turned, ePoint3(5, 5, 5), 1.0f));
    r.app.setCheckpoint(checkpoint.actor);
    r.m()->energy = 0;
    eMsg again("reincarnateMe");
    EXPECT_EQ(r.send(again), 1);
    // The application is never ticked here, so the restart is still only requested; the hero's new
    // rotation and full energy come from the message itself.
    EXPECT_EQ(r.app.getRequest(), eGameApplication::REQUEST_RESTART);
    EXPECT_EQ(r.hero.actor->local.rotation.z, turned.z);
    EXPECT_EQ(r.hero.actor->local.rotation.w, turned.w);
    EXPECT_EQ(r.m()->energy, 100);
    EXPECT_TRUE(r.m()->getStatus("wasReincarnate", nullptr));
}

TEST(PickupManager, TransferredMedalsAreAddedAndTraced)
{
    Rig r;
    r.start();
    theGame.numItems[0] = 10;
    testing::internal::CaptureStdout();
    r.sendFloat("transferMedals", 5.7f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "transferMedals : 5.7\n");
    // The fraction is dropped from the total, 10 and 5.7 giving 15, while the trace prints the
    // number as it was sent.
    EXPECT_EQ(theGame.numItems[0], 15);
    EXPECT_EQ(r.said(), "setMedals 15");
}

// ---- the developer overlay

namespace {
// Null makes the hook below drop the text, so drawing in other tests leaves no trace; the overlay
// test points it at a vector of its own.
std::vector<std::string>* overlayLines = nullptr;
} // namespace

// The console draws no debug text; here the hook notes it.
void gleText(int x, int y, const char* text)
{
    // Position and text are joined as "x,y text", so the expected lines check both where and what
    // is drawn.
    if (overlayLines)
        overlayLines->push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
}

TEST(PickupManager, TheOverlayShowsWhileDebugShapesAreOnAndXCountsRight)
{
    Rig r;
    r.start();
    std::vector<std::string> lines;
    overlayLines = &lines;
    ePowerUpManager* m = r.m();
    m->gloves = 7;
    m->boomerangs = 2;
    theTrash.enabled = true;
    esetKeyToggleCount('X', 1);
    // Steps of 0 draw a frame without letting time change the reserve or the immunity. Debug
    // shapes are on, but a key count of 1 draws nothing; 2 does.
    r.update(0.0f, 0.0f);
    EXPECT_TRUE(lines.empty());
    esetKeyToggleCount('X', 2);
    r.update(0.0f, 0.0f);
    EXPECT_EQ(lines, (std::vector<std::string>{"10,580 enErgy :   100", "10,565 speedUp:     0",
                                               "10,535 Gloves :     7", "10,520 boomer :     2"}));
    lines.clear();
    m->setImmortal(6.0f);
    // Immunity adds a fifth line with the time passed and the total, here 1 of 6 after one scene
    // step of 1.
    r.update(0.0f, 1.0f);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "10,490 immortal :  1.00 /  6.00d");
    lines.clear();
    // The key's count is still 2, so switching off debug shapes alone is enough to hide the
    // overlay.
    theTrash.enabled = false;
    r.update(0.0f, 1.0f);
    EXPECT_TRUE(lines.empty());
    overlayLines = nullptr;
}

// The script compiler reads the manager's interface in this order.
TEST(PickupManager, ItsScriptInterfaceInOrder)
{
    // The whole interface is compared as one string, with argument types and property defaults, so
    // an entry that is added, renamed or moved in the manager fails here until the list is changed
    // to match.
    EXPECT_EQ(herotest::enumOf(&ePowerUpManager::_TypeInfo),
              "stext powerUps.setSpeedUpIncrease; stext powerUps.setSpeedUpDecrease; "
              "stext powerUps.setSpeedUpAutoIncrease; stext powerUps.setSmallEnergyIncrease; "
              "stext powerUps.setBigEnergyIncrease; stext powerUps.maxFlyHelmetTime; stext powerUps.periodShow; "
              "stext powerUps.periodHide; prop enemyHurtDisabled bool 0; prop notifyNewStarsEnabled bool 0; "
              "prop maxNewStarNotificationTime float 60; status starNumberGE eFloat; status isFrontAttack; "
              "status isBackAttack; status isFlyHelmetEnabled; status canThrowGlove; status canThrowBoomerang; "
              "status canSpeedUp; status speedUp; status pushDirection; status isUnderKillWater; "
              "status isHurtGround; status isPrecipice; status isLava; status isNormalDeath; status isEnemyDeath; "
              "status isBearDeath; status isSnowboardDeath; status isImmortal; status wasReincarnate; "
              "msg decreaseGloveNum; msg collectBlinkNodes; msg beginSpeedUp; msg endSpeedUp; msg kill; "
              "msg stopSpeedUp; msg setDieType eString2; msg takeEnergy eFloat; msg reincarnateMe; "
              "msg setImmortal eFloat; msg disableThrowForTime eFloat; msg transferMedals eFloat; "
              "msg enableUnlimitedBommerangs; msg disableEnergyDecrease; msg enableEnergyDecrease; "
              "msg starNotificationSuccess; msg setSpeedBar ePowerBar; event canNotSpeedUp; event takeObject; "
              "event pushObject; event springTrunk; event springTrunk2; event gotNewFlyHelmet; "
              "event gotNewSpeedUp; event die; event hurt; event glovesToggledOn; event glovesToggledOff");
}
