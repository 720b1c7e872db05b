// The pier's ramp script (data/scripts/boatRamp.def): told by a boat that
// it is ridden and then left, it counts each ride once; the same words from
// an actor of another script class leave it as it is.
#include "engineReady.h"

#include "core/messages.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/gadgets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

eRef<Actor> started(eScene* scene, const std::string& text)
{
    eRef<Actor> actor = Actor::load(("?" + text).c_str());
    scene->attachChild(actor, -1);
    actor->resume();
    actor->begin();
    actor->restart(actor->getAnimate());
    return actor;
}

TEST(BoatRamp, CountsTheRidesABoatTellsItOf)
{
    ensureEngine();
    eRef<eScene> scene(new eScene);
    std::ifstream in(PIM2_TEST_DATA "/../../data/scripts/boatRamp.def");
    std::stringstream text;
    text << in.rdbuf();
    eRef<Actor> ramp = started(scene, text.str());
    eRef<Actor> boat = started(scene, "actor Boat\n{\n    default state Afloat\n    {\n    }\n}\n");
    eRef<Actor> raft = started(scene, "actor Raft\n{\n    default state Afloat\n    {\n    }\n}\n");
    auto* rides = static_cast<Float*>(ramp->findGadget(&Float::_TypeInfo));
    ASSERT_NE(rides, nullptr);

    const struct {
        Actor* sender;
        const char* message;
        float rides;
    } kSteps[] = {
        {boat, "deactivateCollision", 1}, {boat, "deactivateCollision", 1}, {raft, "activateCollision", 1},
        {boat, "activateCollision", 1},   {raft, "deactivateCollision", 1}, {boat, "deactivateCollision", 2},
    };
    float t = 0.0f;
    for (const auto& s : kSteps) {
        SCOPED_TRACE(std::string(*s.sender->getName()) + " " + s.message);
        eMsg msg(s.message);
        s.sender->send(ramp, &msg);
        scene->update(1.0f, t++);
        EXPECT_EQ(rides->getValue(), s.rides);
    }
}

} // namespace
