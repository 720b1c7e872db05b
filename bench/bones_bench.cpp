// Bone gadgets per frame: 100 characters, each with a neck that watches a
// walking target through both channels (with the wobble) and a roll
// controller banking its body as the character turns. A frame moves the
// target and the characters' headings, updates the 200 gadgets and
// evaluates the bones' controllers as the scene's update would.
#include "gadgets/LookAtCtrl.h"
#include "gadgets/NeckCtrl.h"
#include "gadgets/rollCtrl.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kCharacters = 100;

struct Character {
    eRef<Actor> actor;
    eTransform* head = nullptr;
    eTransform* body = nullptr;
    eRef<eNeckCtrl> neck;
    eRef<eRollCtrl> roll;
};

eTransform* addBone(eGroup* parent, const char* name)
{
    eRef<eTransform> b(new eTransform);
    b->setName(name);
    parent->attachChild(b, -1);
    return b;
}

void BM_NeckAndRollFrame(benchmark::State& state)
{
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    eRef<eTransform> target(new eTransform);
    std::vector<Character> cast(kCharacters);
    for (int i = 0; i < kCharacters; ++i) {
        Character& c = cast[size_t(i)];
        c.actor = new Actor(eString("character"));
        scene->attachChild(c.actor, -1);
        c.actor->world.position = ePoint3(float(i % 10) * 300.0f, float(i / 10) * 300.0f, 0.0f);
        c.actor->lastStep = 1.0f;
        c.head = addBone(c.actor, "Dummy01");
        addBone(c.head, "CIPA");
        c.body = addBone(c.actor, "body");
        c.neck = new eNeckCtrl;
        c.neck->setName("neck");
        c.neck->begin(c.actor, nullptr);
        c.neck->restart();
        c.neck->enabled = true;
        c.neck->pitchSwitch = c.neck->yawSwitch = true;
        c.neck->useProceduralAnimation = true;
        eRefMsg watch("setTarget", target);
        c.neck->getType()->handler(c.neck, &watch);
        c.roll = new eRollCtrl;
        c.roll->begin(c.actor, nullptr);
        c.roll->setTransform(c.body);
        c.roll->maxRoll = 30.0f;
        c.roll->rollFactor = 1.0f;
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        target->world.position = ePoint3(1500.0f + 800.0f * std::sin(0.01f * float(frame)),
                                         1500.0f + 800.0f * std::cos(0.01f * float(frame)), 50.0f);
        for (Character& c : cast) {
            c.actor->world.rotation = axisRotation(2, (frame * 91) & 0xFFFF);
            c.neck->update(c.actor);
            c.roll->update(c.actor);
            benchmark::DoNotOptimize(c.head->ctrl->getValue(static_cast<eAnimate*>(c.actor)));
            benchmark::DoNotOptimize(c.body->ctrl->getValue(static_cast<eAnimate*>(c.actor)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters * 2);
}
BENCHMARK(BM_NeckAndRollFrame);

} // namespace
