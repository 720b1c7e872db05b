// The crane game over a small rig: a crane actor with a pad gadget and two
// arm transforms under keyframed tracks, in a scene whose head-up display is
// an actor that notes the values it is shown. The stick is set by hand and
// the crane updated alone with the time step a test names.
#include "gadgets/eDzwig.h"

#include "gadgets/MultiPosExtraCtrl.h"
#include "game/hero/padgadget.h"
#include "scene/Ctrl.h"
#include "scene/sceneActions.h"
#include "samplesByName.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "splineMoverRig.h"

#include <gtest/gtest.h>

#include <cstdio>

using testing::ExitedWithCode;

namespace {

// The display: notes each message as "name" or "name value".
class HudNotes : public Gadget {
public:
    static eObject* newObject() { return new HudNotes; }
    // Notes a message first and then passes it to the base handler, so noting does not change the
    // answer. "enum" is left out because it asks for the interface and shows nothing.
    static int handler(eObject* self, eMsg* msg)
    {
        if (auto* hud = dynamic_cast<HudNotes*>(self); hud && !(msg->name == "enum")) {
            std::string line = *msg->name;
            // %g prints a whole float without decimals, so a count of 20.0f is noted as "setSkarbs
            // 20", the form the tests compare.
            if (auto* f = dynamic_cast<eFloatMsg*>(msg)) {
                char v[32];
                std::snprintf(v, sizeof v, " %g", double(f->param));
                line += v;
            }
            hud->notes += (hud->notes.empty() ? "" : ", ") + line;
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    static inline eTypeInfo _TypeInfo{"CraneHudNotes", 0x7E5C0C01, &Gadget::_TypeInfo, &HudNotes::newObject,
                                      &HudNotes::handler, false};
    // Must stay below _TypeInfo: the registration takes its address, and the two are initialized
    // in this order.
    static inline unsigned ClassID = eTypeInfo::registerTypeInfo(&_TypeInfo);
    const eTypeInfo* getType() const override { return &_TypeInfo; }
    int vhandler(eMsg* msg) override { return handler(this, msg); }

    std::string notes;
};

// Compares exactly, without tolerance: the crane is expected to hand its positions to the
// controllers unrounded.
void expectPoint(const ePoint3& p, const ePoint3& want)
{
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
    EXPECT_EQ(p.z, want.z);
}

// A transform at rest under a keyframed track: what the crane wraps.
eTransform* arm(const char* name, eGroup* parent, bool keyframed = true)
{
    auto* t = new eTransform(name, parent);
    // Without the tracks the transform has no controller, which the crane refuses at its begin;
    // the fatal test relies on this.
    if (keyframed) {
        auto* tracks = new eSRPMultiCtrl;
        tracks->addTrack(new eSRPCombineCtrl(new ePoint3LeafCtrl, nullptr, nullptr));
        t->ctrl = static_cast<eCtrl<eSRP>*>(tracks);
    }
    return t;
}

// A whole booth, built and begun by its constructor. The members' order matters: app comes first,
// so its scene exists before the two scripted actors and is destroyed after them.
struct CraneRig {
    splinerig::HeroApp app;
    herotest::ScriptedHero hud{"UserInterfaceGadget"};
    herotest::ScriptedHero h{"crane"};
    // Indices of the declared gadgets. pad and notes stay -1 when their option is off, so stick()
    // must not be called without a pad, nor shown() without a display.
    int pad = -1, crane = -1, notes = -1;

    // The defaults make a complete booth; a test changes the one part it is about.
    struct Options {
        bool withHud = true;
        bool withPad = true;
        const char* dirX = "trolley";
        bool keyframedHook = true;
        float xRange = 40.0f, yRange = 40.0f;
    };

    explicit CraneRig(const Options& o)
    {
        eSoundDevice::removeSmpls();
        cacheSamplesByName({eDzwig::kArmSample}, true);
        // The call log is shared by all rigs, so it is emptied here to keep an earlier test's
        // stops out of stops().
        soundCalls.clear();
        app.getScene()->setAsCurrent();
        if (o.withHud) {
            notes = hud.declare(hud.ns, &HudNotes::_TypeInfo, "notes");
            app.getScene()->attachChild(hud.actor, -1);
            hud.start();
        }
        app.getScene()->attachChild(h.actor, -1);
        // The inner call runs first: the trolley hangs from the actor and the hook from the
        // trolley, so the hook is carried along when the trolley moves.
        arm("hook", arm("trolley", h.actor), o.keyframedHook);
        if (o.withPad)
            pad = h.declare(h.ns, &ePadGadget::_TypeInfo, "pad");
        crane = h.declare(h.ns, &eDzwig::_TypeInfo, "crane");
        // Properties have to be set before start(), which begins the gadget and makes it look up
        // its transforms by these names.
        h.setProp(crane, "dirXTransform", o.dirX);
        h.setProp(crane, "dirYTransform", "hook");
        h.setProp(crane, "xRange", o.xRange);
        h.setProp(crane, "yRange", o.yRange);
        h.start();
    }
    CraneRig() : CraneRig(Options{}) {}
    ~CraneRig() { eSoundDevice::removeSmpls(); }

    eDzwig* get() { return h.gadget<eDzwig>(crane); }
    // Written straight into the pad's field. It holds until the next call, because update() runs
    // the crane's update and not the pad's.
    void stick(float sx, float sy) { h.gadget<ePadGadget>(pad)->_leftStick = ePoint3(sx, sy, 0); }
    void update(float dt)
    {
        h.actor->lastStep = dt;
        get()->update(h.actor->getAnimate());
    }
    int tell(const char* name, eRefCounter* argument = nullptr)
    {
        eRefMsg m(name, argument);
        return get()->vhandler(&m);
    }
    // Hands over the notes and empties them, so a call reports what was shown since the previous
    // one.
    std::string shown()
    {
        std::string s = hud.gadget<HudNotes>(notes)->notes;
        hud.gadget<HudNotes>(notes)->notes.clear();
        return s;
    }
    int stops() const
    {
        int n = 0;
        for (const eSoundCall& c : soundCalls)
            n += c.kind == eSoundCall::STOP;
        return n;
    }
};

} // namespace

TEST(MiniGameCrane, ItsScriptInterfaceAndItsCallbacksClass)
{
    EXPECT_EQ(herotest::enumOf(&eDzwig::_TypeInfo),
              "msg start; msg countMoney; event perfect; prop dirXTransform string \"" +
                  std::string(eDzwig::kNoTransform) + "\"; prop dirYTransform string \"" + eDzwig::kNoTransform +
                  "\"; prop xRange float 0; prop yRange float 0; prop xSpeed float 4; prop ySpeed float 4; msg "
                  "addCoins eFloat");
    const eTypeInfo* callback = eTypeInfo::getTypeInfoByName("eDzwigSoundCallback");
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->uid, 0x9983556u);
    EXPECT_EQ(callback->parent, &eSoundCallback::_TypeInfo);
}

TEST(MiniGameCrane, TheStickMovesTheArmsInFixedStepsWithinTheirRanges)
{
    // One step from rest at full stick: velX = 0.07999998 x 4.
    {
        CraneRig r;
        eDzwig* c = r.get();
        r.tell("start");
        r.stick(1.0f, -1.0f);
        r.update(0.5f);
        // The rounded value for the reader; the next check is exact. 1.0f - 0.92f is not quite
        // 0.08f, so the exact one repeats the subtraction.
        EXPECT_FLOAT_EQ(c->velX, 0.32f);
        EXPECT_EQ(c->velX, (1.0f - 0.92f) * 4.0f);
        EXPECT_EQ(c->posX, -c->velX) << "the first component lowers posX";
        EXPECT_EQ(c->velY, -c->velX);
        EXPECT_EQ(c->posY, c->velY);
        // The first component moves the hook along y, the second the
        // trolley along x.
        eExtraPosMultiCtrl* hook = c->yCtrl;
        eExtraPosMultiCtrl* trolley = c->xCtrl;
        ASSERT_TRUE(hook && trolley);
        EXPECT_FALSE(hook->scaleMode);
        expectPoint(hook->offset, ePoint3(0, c->posX, 0));
        expectPoint(trolley->offset, ePoint3(c->posY, 0, 0));
    }
    // A frame of 0.4 makes no step and one of 0.5 makes one, so 100 would fill at least 200 steps;
    // the 16 expected show the limit on steps in a frame. posX is read just for the rows with a
    // range below 1000.
    const struct {
        const char* what;
        float xRange;
        float dt;
        int updates;
        bool started;
        int steps; // expected steps in all
        float posX;
    } cases[] = {
        {"a long frame", 1000.0f, 100.0f, 1, true, 16, 0.0f},
        {"a short frame waits", 1000.0f, 0.4f, 1, true, 0, 0.0f},
        {"two short frames", 1000.0f, 0.3f, 2, true, 1, 0.0f},
        {"range 0 holds the arm", 0.0f, 100.0f, 1, true, 16, 0.0f},
        {"clamped at half the range", 2.0f, 100.0f, 1, true, 16, -1.0f},
        {"nothing before start", 1000.0f, 100.0f, 3, false, 0, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        CraneRig::Options o;
        o.xRange = k.xRange;
        CraneRig r(o);
        eDzwig* c = r.get();
        if (k.started)
            r.tell("start");
        r.stick(1.0f, 0.0f);
        for (int i = 0; i < k.updates; ++i)
            r.update(k.dt);
        float v = 0.0f, p = 0.0f;
        // Replays the easing in the same float operations, so the results can be compared exactly.
        // The speed is expected to grow even where the range holds the arm: the clamp acts on the
        // position alone.
        for (int i = 0; i < k.steps; ++i) {
            v = 0.92f * v + (1.0f - 0.92f) * 4.0f;
            p -= v;
        }
        EXPECT_EQ(c->velX, v);
        // Sixteen steps carry the arm about 30, far inside the 500 that a range of 1000 allows.
        // With range 2 the limit is 1, passed on the third step (0.32, 0.93, 1.82).
        EXPECT_EQ(c->posX, k.xRange >= 1000.0f ? p : k.posX);
    }
}

TEST(MiniGameCrane, TreasuresShowOnTheDisplayAndTwentyArePerfect)
{
    CraneRig r;
    // The amount sent does not matter: nineteen messages of 5 and one of 0 make 20, one treasure a
    // message.
    for (int i = 1; i <= 19; ++i)
        EXPECT_EQ(r.tell("addCoins", new eFloat(5.0f)), 1);
    EXPECT_EQ(r.h.heard(), "");
    r.shown();
    r.tell("addCoins", new eFloat(0.0f));
    EXPECT_EQ(r.shown(), "setSkarbs 20");
    EXPECT_EQ(r.h.heard(), "perfect");
    r.tell("addCoins");
    EXPECT_EQ(r.h.heard(), "perfect") << "and every later one";

    // Without a display only the count changes.
    CraneRig::Options o;
    o.withHud = false;
    CraneRig bare(o);
    for (int i = 0; i < 20; ++i)
        bare.tell("addCoins");
    // The count reaches 20 here too, yet no "perfect" is sent: the event depends on the display
    // being there.
    EXPECT_EQ(bare.get()->coins, 20.0f);
    EXPECT_EQ(bare.h.heard(), "");
}

TEST(MiniGameCrane, CountingDownRemovesATreasureOnEachFiftiethTick)
{
    const struct {
        float coins;
        // The fraction is carried over: at dt 1 the first update has 1.5, makes 10 ticks and keeps
        // 0.5; the second has 2.0 and makes 20. A removal needs an update to end exactly on a
        // multiple of 50.
        float dt; // countAcc grows 1.5 x dt an update: 10 ticks per whole unit
        std::vector<std::string> shown; // per update
    } cases[] = {
        // Ticks 10, 30, 40, 60, 70, 90, 100: 50 is stepped over, 100 lands;
        // from 0 the first removal makes -1 and hides the display.
        {0.0f, 1.0f, {"", "", "", "", "", "", "setSkarbs -1, hideUI"}},
        // Then 120, 130, 150.
        {2.0f, 1.0f, {"", "", "", "", "", "", "setSkarbs 1", "", "", "setSkarbs 0, hideUI"}},
        // 30 ticks an update: 30, 60, 90, 120, 150.
        {1.0f, 2.0f, {"", "", "", "", "setSkarbs 0, hideUI"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.coins);
        SCOPED_TRACE(k.dt);
        CraneRig r;
        eDzwig* c = r.get();
        // Set directly, so no "setSkarbs" is noted beforehand. "start" must leave the count alone,
        // or the row with 2 could not show 1 next.
        c->coins = k.coins;
        r.tell("start");
        r.stick(1.0f, 1.0f);
        r.tell("countMoney");
        for (const std::string& want : k.shown) {
            r.update(k.dt);
            EXPECT_EQ(r.shown(), want);
        }
        EXPECT_FALSE(c->counting);
        EXPECT_EQ(c->velX, 0.0f) << "the stick does nothing while counting";
    }
}

TEST(MiniGameCrane, TheArmSoundsFollowTheArmsAndNeverOutliveARun)
{
    CraneRig r;
    eDzwig* c = r.get();
    r.tell("start");
    eSound* x = c->xSound;
    eSound* y = c->ySound;
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->getSample()->getName(), eString("objects\\\\dzwig\\\\ramie.wav"));
    EXPECT_EQ(x->getCallback(), static_cast<eSoundCallback*>(c->xSoundCallback.operator eDzwigSoundCallback*()));
    EXPECT_EQ(x->getEmitter()->name, eString("&SceneAmbSndEmtr"));

    r.stick(1.0f, 0.0f);
    r.update(0.5f);
    eDzwigSoundCallback* xc = c->xSoundCallback;
    // After one step velX is 0.32 of a top speed of 4, a share of 0.08, so the target is 0.112.
    EXPECT_FLOAT_EQ(xc->targetVolume, 1.4f * 0.08f);
    EXPECT_EQ(xc->pitchScale, 0.8f);
    EXPECT_EQ(c->ySoundCallback->pitchScale, 0.7f);
    // The frame's sound update eases a tenth of the way.
    const float before = xc->volume; // 0.01 from the restart
    x->update(nullptr, 0.5f, 1.0f);
    // With the numbers: 0.9 x 0.01 + 0.1 x 0.112 = 0.0202, and the global volume below is 0.35 of
    // that.
    EXPECT_EQ(xc->volume, 0.9f * before + 0.1f * xc->targetVolume);
    EXPECT_EQ(x->getGlobalVolume(), 0.35f * xc->volume);
    EXPECT_EQ(x->getGlobalPitch(), xc->pitch * 0.8f);

    // A second start, a restart and the end each stop the pair playing.
    soundCalls.clear();
    // Holds a reference, so the old sound can still be asked whether it plays after the crane has
    // replaced it.
    eRef<eSound> first = x;
    r.tell("start");
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(r.stops(), 2);
    eRef<eSound> second = c->xSound.operator eSound*();
    c->restart();
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(c->xSoundCallback->volume, 0.01f);
    EXPECT_EQ(c->xSoundCallback->pitch, 0.51f);
    r.tell("start");
    eRef<eSound> third = c->xSound.operator eSound*();
    r.h.actor->end();
    EXPECT_FALSE(third->isPlaying());
    EXPECT_EQ(c->xSoundCallback.operator eDzwigSoundCallback*(), nullptr);
    // Two each for the second start, the restart and the end. The third start adds none, as the
    // restart had already stopped the pair.
    EXPECT_EQ(r.stops(), 6);
}

// The rig is built inside each statement because the errors come while the gadgets begin.
// EXPECT_EXIT runs it in a child process, so the exit does not end the test run.
TEST(MiniGameCrane, ABoothWithoutItsPartsIsFatal)
{
    EXPECT_EXIT(
        {
            CraneRig::Options o;
            o.dirX = "winch";
            CraneRig r(o);
        },
        ExitedWithCode(1), "no transform named : 'winch' in actor : 'crane'");
    // The transform is found this time but has no tracks for the crane to wrap. The expected text
    // is a regular expression, which leaves open what stands before the actor's name.
    EXPECT_EXIT(
        {
            CraneRig::Options o;
            o.keyframedHook = false;
            CraneRig r(o);
        },
        ExitedWithCode(1), "transform 'hook' is not driven by a multi-track placement controller\n\nactor: +.*crane\n");
    EXPECT_EXIT(
        {
            CraneRig::Options o;
            o.withPad = false;
            CraneRig r(o);
        },
        ExitedWithCode(1), "'eDzwig' needs ePadGadget!");
}
