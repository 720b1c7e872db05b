// Pad look-at heads per frame: 100 characters, each with a head turned by
// the pad look-at gadget. A third look at a thing that insists (a sign
// walking round them), a third glance about at random, a third follow
// their pad's stick. A frame moves the sign and the characters' headings,
// updates the 100 gadgets and evaluates the heads' controllers as the
// scene's update would.
#include "core/Application.h"
#include "core/messages.h"
#include "gadgets/padLookAtCtrl.h"
#include "game/hero/padgadget.h"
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
    eRef<ePadLookAtCtrl> look;
    eRef<ePadGadget> pad;
};

void BM_PadLookAtFrame(benchmark::State& state)
{
    eApplication app;
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    eRef<Actor> sign(new Actor(eString("sign")));
    scene->attachChild(sign, -1);
    eRef<eLookAtMePim> asking(new eLookAtMePim);
    asking->begin(sign, nullptr);
    std::vector<Character> cast(kCharacters);
    for (int i = 0; i < kCharacters; ++i) {
        Character& c = cast[size_t(i)];
        c.actor = new Actor(eString("character"));
        scene->attachChild(c.actor, -1);
        c.actor->world.position = ePoint3(float(i % 10) * 300.0f, float(i / 10) * 300.0f, 0.0f);
        c.actor->lastStep = 1.0f;
        eRef<eTransform> head(new eTransform);
        head->setName("Dummy01");
        c.actor->attachChild(head, -1);
        head->world.position = c.actor->world.position + ePoint3(0, 0, 100);
        c.head = head;
        c.look = new ePadLookAtCtrl;
        c.look->enabled = true;
        c.look->rndPauseTime = 5.0f;
        c.look->begin(c.actor, nullptr);
        c.look->axis = 2;
        c.look->secondAxis = 0;
        if (i % 3 == 0) {
            eRefMsg insist("lookAtMe", asking);
            c.look->vhandler(&insist);
        } else if (i % 3 == 2) {
            c.pad = new ePadGadget;
            c.pad->_leftLength = 1.0f;
            c.look->padGadget = c.pad.operator ePadGadget*();
            c.look->rndPauseTime = 1e9f;
        }
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        sign->world.position = ePoint3(1500.0f + 800.0f * std::sin(0.01f * float(frame)),
                                       1500.0f + 800.0f * std::cos(0.01f * float(frame)), 50.0f);
        for (Character& c : cast) {
            c.actor->world.rotation = axisRotation(2, (frame * 91) & 0xFFFF);
            if (c.pad)
                c.pad->_angleChange = int16_t((frame * 37) & 0x7FFF);
            c.look->update(c.actor);
            benchmark::DoNotOptimize(c.head->ctrl->getValue(static_cast<eAnimate*>(c.actor)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PadLookAtFrame);

} // namespace
