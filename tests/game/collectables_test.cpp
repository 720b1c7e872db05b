// What the collectables tell the level list: a power-up's type from its
// script text, and the packed answer of each to "getItemToCollectTypeTo".
#include "core/messages.h"
#include "gadgets/eDzwig.h"
#include "game/combat/PowerUp.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/State.h"

#include <gtest/gtest.h>

using testing::ExitedWithCode;

namespace {

// The gadget's answer to the level list's query: -1 when it leaves it.
int itemAnswer(Gadget& g)
{
    eIntMsg query("getItemToCollectTypeTo", -1);
    const int handled = g.vhandler(&query);
    EXPECT_EQ(handled == 1, query.param != -1);
    return query.param;
}

// A power-up begun in a state whose "powerUp.type" is the text.
void beginWith(ePowerUp& p, eRef<Actor>& actor, const char* text)
{
    eRef<State> state(new State("Idle", nullptr));
    state->addStringProp("powerUp", new StringProperty("type", text));
    p.begin(actor, state);
}

} // namespace

TEST(Collectables, PowerUpTypesAndTheItemsTheyCountAs)
{
    const struct {
        const char* text;
        int type, answer;
    } cases[] = {
        {"silver_medal", 0, 0}, {"bonus_cristal", 1, 1},     {"power_star", 2, 2},      {"speed_up", 4, -1},
        {"power_glove", 5, -1}, {"boomerang", 6, -1},        {"small_heart", 7, -1},    {"big_heart", 8, -1},
        {"eagle_flying_egg", 9, -1}, {"checkpoint", 10, -1}, {"flying_helmet", 11, -1},
    };
    eRef<Actor> actor(new Actor("item"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ePowerUp p;
        EXPECT_EQ(itemAnswer(p), -1); // not begun: no type yet
        beginWith(p, actor, c.text);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(itemAnswer(p), c.answer);
    }
}

TEST(CollectablesDeathTest, UnknownPowerUpTypeIsFatal)
{
    eRef<Actor> actor(new Actor("gem"));
    for (const char* text : {"", "Silver_medal", "power_star ", "medal"}) {
        ePowerUp p;
        EXPECT_EXIT(beginWith(p, actor, text), ExitedWithCode(1),
                    "gem: unknown powerUp type : " + std::string(text)) << text;
    }
}

TEST(Collectables, CranePrizeIsAThousandMedalsTiedToPersistentFloat6)
{
    eDzwig crane;
    EXPECT_EQ(itemAnswer(crane), 0x03E80600);
    eIntMsg other("getItemToCollectType", -1);
    EXPECT_EQ(crane.vhandler(&other), -1);
}
