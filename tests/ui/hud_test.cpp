// The head-up display: the sliding items' states and rows, the counters and
// their texts, the medal count, button 7, the messages, the power-bar hooks,
// the bitmap archives (and -uiserialize, which makes them), and the overlay's
// drawing state, with pictures of the display against reviewed ones.
#include "ui/UI.h"

#include "core/Archive.h"
#include "core/discFolder.h"
#include "core/messages.h"
#include "gx/gx_record.h"
#include "fieldShows.h"
#include "gx_util.h"
#include "overlayFrame.h"
#include "hudBitmaps.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "scene/Factory.h"
#include "script/Actor.h"
#include "testFont.h"
#include "ui/TextField.h"
#include "ui/fontArchive.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using testing::ExitedWithCode;

extern float _Projection[4][4];

namespace {

// A power bar as the display sees it: a gadget that writes down what it is told.
class RecordingBar : public Gadget {
public:
    std::vector<std::string> told;
    int vhandler(eMsg* msg) override
    {
        std::string line = *msg->name;
        float v = 0.0f;
        if (getFloatParam(msg, v))
            line += " " + std::to_string(int(v));
        told.push_back(line);
        return 1;
    }
};

// A display begun on an actor in an overlay, on a disc with its bitmaps.
class Hud : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(saveHudBitmaps());
        // Begin uploads the icons, as a level load does with its draw context up.
        DEMOInitCW(nullptr);
        drawInit();
        dc = new eDrawContext;
        overlay = new eOrtho2D;
        overlay->setName("OrthoNode");
        actor = new Actor("userInterface");
        overlay->attachChild(actor, -1);
        ui = new eUI;
        ui->begin(actor, nullptr);
    }
    void TearDown() override
    {
        if (ui->getOwner())
            ui->end(actor, nullptr);
        theFactory.purge();
    }

    int send(const char* name)
    {
        eMsg msg(name);
        return eUI::handler(ui, &msg);
    }
    int send(const char* name, float value)
    {
        eRefMsg msg(name, new eFloat(value));
        return eUI::handler(ui, &msg);
    }
    eUIItem* item(int i) { return ui->items[i]; }
    void run(int frames, float step = 1.0f, bool button = false)
    {
        for (int i = 0; i < frames; ++i)
            ui->step(step, button);
    }

    DiscFolder disc{"hud"};
    TestFontScope fontScope;
    eRef<eDrawContext> dc;
    eRef<eOrtho2D> overlay;
    eRef<Actor> actor;
    eRef<eUI> ui;
};

} // namespace

TEST_F(Hud, BeginBuildsTheItemsInTheOverlayAndNamesTheActor)
{
    EXPECT_EQ(actor->getName(), "UserInterfaceGadget");
    EXPECT_TRUE(ui->updateMode);
    EXPECT_EQ(ui->shownMedals, -1.0f);
    ASSERT_EQ(ui->items.count, eUI::ITEM_COUNT);
    struct Case {
        const char* name;
        int planes;     // "uiGeometry" children
        bool attached;  // in the overlay
        float x, y;
    } cases[eUI::ITEM_COUNT] = {
        {"EnergyIconXForm", 0, true, 40, 40}, {"SpeedupIconXForm", 0, true, 560, 390}, {"PowerGlove", 2, true, 600, 250},
        {"Medals", 1, true, 70, 390},         {"Bumerang", 1, true, 70, 320},          {"Cristal", 1, true, 70, 250},
        {"Skarb", 1, true, 70, 390},          {"Stars", 1, true, 70, 390},             {"Budzik", 0, false, 100, 100},
    };
    for (int i = 0; i < eUI::ITEM_COUNT; ++i) {
        SCOPED_TRACE(cases[i].name);
        eUIItem* it = item(i);
        EXPECT_EQ(it->node->getName(), cases[i].name);
        EXPECT_EQ(it->node->parent == overlay, cases[i].attached);
        int planes = 0;
        for (int c = 0; c < it->node->getNumChildren(); ++c)
            planes += it->node->getIthChild(c)->getName() == "uiGeometry";
        EXPECT_EQ(planes, cases[i].planes);
        EXPECT_EQ(it->position.x, cases[i].x);
        EXPECT_EQ(it->position.y, cases[i].y);
        // Every item starts sliding out of where a new item is: fully out.
        EXPECT_TRUE(it->hiding);
        EXPECT_EQ(it->angle, 90.0f);
    }
    // The menu draws level statistics with material 0 of items 3, 5 and 7.
    for (int i : {eUI::MEDALS, eUI::CRISTALS, eUI::STARS})
        EXPECT_NE(item(i)->materials[0].operator eMaterial*(), nullptr);
    EXPECT_TRUE(item(eUI::POWERGLOVE)->materials[0]->flags & eMaterial::ALPHA_TEST);
    EXPECT_EQ(item(eUI::POWERGLOVE)->materials[1]->transparencyMode(), eMaterial::TM_BLEND);
    // Each counter's field hangs under its item with the number 0.
    const eTextField* fields[] = {ui->medalField, ui->boomerangField, ui->crystalField, ui->treasureField,
                                  ui->starField};
    const int owners[] = {eUI::MEDALS, eUI::BUMERANGS, eUI::CRISTALS, eUI::SKARBS, eUI::STARS};
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(fields[f]->parent, item(owners[f])->node.operator eTransform*());
        EXPECT_TRUE(shows(fields[f], "0"));
    }
}

// An item on its own: show from out, reverse while sliding out, restart the
// hold, a paused hold, and the last update that disables the transform.
TEST(UIItem, StatesSlideReverseHoldAndDisable)
{
    auto makeItem = [] {
        eRef<eUIItem> it(new eUIItem);
        it->node = new eTransform;
        it->position = ePoint3(70.0f, 320.0f, 0.0f);
        it->direction = ePoint3(-1.0f, 0.0f, 0.0f);
        it->width = it->height = 28;
        it->slideTime = 9.0f;
        it->holdTime = 60.0f;
        it->pendingHide = false;
        return it;
    };
    {
        SCOPED_TRACE("in from out");
        eRef<eUIItem> it = makeItem();
        it->show();
        for (int i = 0; i < 3; ++i)
            it->update(1.0f);
        EXPECT_NEAR(it->angle, 60.0f, 1e-4f);
        // 1 - cos 60° = 0.5 of the reach (70 + 28 + 5) to the left.
        EXPECT_NEAR(it->node->local.position.x, 70.0f - 51.5f, 1e-3f);
        EXPECT_TRUE(it->node->flags & NODE_ENABLED);
        for (int i = 0; i < 7; ++i)
            it->update(1.0f);
        EXPECT_TRUE(it->holding);
        EXPECT_EQ(it->angle, 0.0f);
        EXPECT_EQ(it->timer, 60.0f);
        EXPECT_EQ(it->node->local.position.x, 70.0f);
    }
    {
        SCOPED_TRACE("show while hiding reverses at its angle");
        eRef<eUIItem> it = makeItem();
        it->angle = 0.0f;
        it->hide();
        for (int i = 0; i < 3; ++i)
            it->update(1.0f);
        EXPECT_NEAR(it->angle, 30.0f, 1e-4f);
        it->show();
        EXPECT_TRUE(it->showing);
        EXPECT_FALSE(it->hiding);
        EXPECT_NEAR(it->angle, 30.0f, 1e-4f);
        it->update(1.0f);
        EXPECT_NEAR(it->angle, 20.0f, 1e-4f);
    }
    {
        SCOPED_TRACE("show while holding restarts the hold; a paused hold stands");
        eRef<eUIItem> it = makeItem();
        it->angle = 0.0f;
        it->holding = true;
        it->timer = 60.0f;
        for (int i = 0; i < 50; ++i)
            it->update(1.0f);
        EXPECT_EQ(it->timer, 10.0f);
        it->show();
        EXPECT_EQ(it->timer, 60.0f);
        it->holdPaused = true;
        for (int i = 0; i < 100; ++i)
            it->update(1.0f);
        EXPECT_TRUE(it->holding);
        it->holdPaused = false;
        for (int i = 0; i < 60; ++i)
            it->update(1.0f);
        EXPECT_TRUE(it->hiding);
    }
    {
        SCOPED_TRACE("out: the next update disables the transform and frees the row");
        eRef<eUIItem> it = makeItem();
        bool rowFree = false;
        it->row = &rowFree;
        it->angle = 80.0f;
        it->hide();
        it->update(1.0f);
        EXPECT_TRUE(it->pendingHide);
        EXPECT_EQ(it->angle, 90.0f);
        EXPECT_TRUE(it->node->flags & NODE_ENABLED);
        EXPECT_EQ(it->node->local.position.x, 70.0f - 103.0f);
        it->update(1.0f);
        EXPECT_FALSE(it->pendingHide);
        EXPECT_FALSE(it->node->flags & NODE_ENABLED);
        EXPECT_TRUE(rowFree);
        EXPECT_EQ(it->row, nullptr);
    }
}

// Five left-column items at once: four take the rows in the order they
// come, the fifth stays where it was; rows come back at slide-out and restart.
TEST_F(Hud, LeftColumnRowsAreTakenInOrderAndGivenBack)
{
    send("endUpdateMode");
    send("setMedals", 5);
    send("setBumerangs", 3);
    send("setCristals", 2);
    send("setStars", 1);
    send("setSkarbs", 4);
    EXPECT_EQ(item(eUI::MEDALS)->position.y, 320.0f);
    EXPECT_EQ(item(eUI::BUMERANGS)->position.y, 260.0f);
    EXPECT_EQ(item(eUI::CRISTALS)->position.y, 200.0f);
    EXPECT_EQ(item(eUI::STARS)->position.y, 140.0f);
    EXPECT_EQ(item(eUI::SKARBS)->position.y, 390.0f);
    EXPECT_EQ(item(eUI::SKARBS)->row, nullptr);
    EXPECT_TRUE(item(eUI::SKARBS)->showing);
    // In for 9, held for 50 to 60, out for 9, then one more update.
    run(9 + 60 + 9 + 2);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(ui->rowFree[r]) << "row " << r;
    send("setStars", 2);
    EXPECT_EQ(item(eUI::STARS)->position.y, 320.0f);
    ui->restart();
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(ui->rowFree[r]) << "row " << r;
    EXPECT_EQ(item(eUI::STARS)->row, nullptr);
    EXPECT_FALSE(item(eUI::STARS)->node->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
}

// The first number shows at once; a change of 10 or more is counted by tens
// at 1.5 tens a unit and ends exactly on the new number, up and down.
TEST_F(Hud, MedalsCountByTensToExactlyTheTarget)
{
    send("endUpdateMode");
    send("setMedals", 5);
    EXPECT_TRUE(shows(ui->medalField, "5"));
    struct Case {
        int to;
        std::vector<int> frames; // the number after each update of one unit
    } cases[] = {
        {120, {15, 35, 45, 65, 75, 95, 105, 120}},
        {80, {110, 90, 80}},
        {85, {}}, // less than 10: at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        send("setMedals", float(c.to));
        for (int shown : c.frames) {
            EXPECT_TRUE(ui->counting);
            run(1);
            EXPECT_TRUE(shows(ui->medalField, std::to_string(shown).c_str())) << shown;
        }
        EXPECT_FALSE(ui->counting);
        EXPECT_EQ(ui->shownMedals, float(c.to));
        EXPECT_TRUE(shows(ui->medalField, std::to_string(c.to).c_str()));
    }
}

TEST_F(Hud, BoomerangsAt99ShowTheInfinitySignLarger)
{
    const unsigned short infinity[] = {0x221E, 0};
    struct Case {
        int n;
        float y, scale;
    } cases[] = {{98, -15.0f, 0.5f}, {99, -22.0f, 1.0f}, {98, -15.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        send("setBumerangs", float(c.n));
        EXPECT_EQ(ui->boomerangField->x, 30.0f);
        EXPECT_EQ(ui->boomerangField->y, c.y);
        EXPECT_EQ(ui->boomerangField->scale, c.scale);
        if (c.n >= 99)
            EXPECT_TRUE(shows(ui->boomerangField, infinity));
        else
            EXPECT_TRUE(shows(ui->boomerangField, std::to_string(c.n).c_str()));
    }
}

// Update mode (on from begin) and counts of 0 or below set numbers silently.
TEST_F(Hud, CountsInUpdateModeOrNotAboveZeroBringNothingIn)
{
    struct Case {
        bool updateMode;
        float n;
        const char* text;
        bool shown;
    } cases[] = {
        {true, 5, "5", false}, {false, 0, "0", false}, {false, -3, "-3", false}, {false, 2, "2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        send(c.updateMode ? "beginUpdateMode" : "endUpdateMode");
        send("setCristals", c.n);
        EXPECT_TRUE(shows(ui->crystalField, c.text));
        EXPECT_EQ(item(eUI::CRISTALS)->showing, c.shown);
    }
}

// A counter shows the count's decimal form, a minus sign before a negative
// one; a text longer than its field shows one letter less than the field
// holds, as every text field does.
TEST_F(Hud, CountersShowEveryCountAndCutTextsTheFieldCannotHold)
{
    struct Case {
        const char* message;
        eRef<eTextField> eUI::*field;
        float n;
        int letters; // the field's room
        const char* text;
    } cases[] = {
        {"setMedals", &eUI::medalField, 9999, 4, "9999"},
        {"setMedals", &eUI::medalField, 10000, 4, "100"},
        {"setMedals", &eUI::medalField, -999, 4, "-999"},
        {"setMedals", &eUI::medalField, -1000, 4, "-10"},
        {"setBumerangs", &eUI::boomerangField, -7, 4, "-7"},
        {"setCristals", &eUI::crystalField, 12345, 5, "12345"},
        {"setCristals", &eUI::crystalField, 123456, 5, "1234"},
        {"setStars", &eUI::starField, -2500, 5, "-2500"},
        {"setSkarbs", &eUI::treasureField, -25000, 5, "-250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + std::to_string(int(c.n)));
        send(c.message, c.n);
        const eTextField* field = (*ui).*c.field;
        EXPECT_EQ(field->maxLetters, c.letters);
        EXPECT_EQ(field->letterCount, int(std::strlen(c.text)));
        EXPECT_TRUE(shows(field, c.text));
    }
}

// Logical button 7 brings the counters and the energy and speed-up places in
// while the display is enabled; the glove, the treasure and the clock stay out.
TEST_F(Hud, ButtonSevenBringsTheCountersInWhileEnabled)
{
    send("disableUI");
    run(1, 1.0f, true);
    for (int i = 0; i < eUI::ITEM_COUNT; ++i)
        EXPECT_FALSE(item(i)->showing) << i;
    send("enableUI");
    run(1, 1.0f, true);
    for (int i = 0; i < eUI::ITEM_COUNT; ++i) {
        const bool in = i == eUI::ENERGY || i == eUI::SPEEDUP || i == eUI::MEDALS || i == eUI::BUMERANGS ||
                        i == eUI::CRISTALS || i == eUI::STARS;
        EXPECT_EQ(item(i)->showing, in) << i;
    }
    // Rows in the order stars, crystals, medals, boomerangs.
    EXPECT_EQ(item(eUI::STARS)->position.y, 320.0f);
    EXPECT_EQ(item(eUI::CRISTALS)->position.y, 260.0f);
    EXPECT_EQ(item(eUI::MEDALS)->position.y, 200.0f);
    EXPECT_EQ(item(eUI::BUMERANGS)->position.y, 140.0f);
}

TEST_F(Hud, MessagesAnswerAsTheDisplayHandlesThem)
{
    struct Case {
        const char* name;
        int answer;
    } cases[] = {
        {"disableUI", 1},      {"enableUI", 1},      {"termometrStart", 1}, {"setSpeedUp", 1},
        {"beginUpdateMode", 1}, {"endUpdateMode", 1}, {"get3Stars", -1},     {"nothingKnown", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(send(c.name), c.answer) << c.name;
    // "hideUI" acts, yet is passed on.
    run(1, 1.0f, true);
    EXPECT_EQ(send("hideUI"), -1);
    for (int i = 0; i < eUI::ITEM_COUNT; ++i)
        EXPECT_TRUE(item(i)->hiding && !item(i)->showing) << i;
    // The option is claimed by the class, before any display exists.
    eRefMsg other("parseOption", new eString2("-other"));
    EXPECT_EQ(eUI::handler(nullptr, &other), -1);
    EXPECT_FALSE(eUI::readTga);
    eRefMsg option("parseOption", new eString2("-uiserialize"));
    EXPECT_EQ(eUI::handler(nullptr, &option), 1);
    EXPECT_TRUE(eUI::readTga);
    eUI::readTga = false;
}

// Another bar takes the energy place and gives it back; the hero's bar is
// hidden meanwhile and shown again only while there is energy.
TEST_F(Hud, PowerBarsTakeAndGiveBackTheEnergyPlace)
{
    eRef<RecordingBar> hero(new RecordingBar), other(new RecordingBar);
    send("endUpdateMode");
    ui->attachPimEnergy(hero);
    send("setEnergy", 40);
    EXPECT_EQ(hero->told, (std::vector<std::string>{"setValue 100", "setValue 40"}));
    EXPECT_TRUE(item(eUI::ENERGY)->showing);
    ui->attachPowerBar(other);
    EXPECT_EQ(hero->told.back(), "hideBar");
    run(1000);
    EXPECT_TRUE(item(eUI::ENERGY)->holding);
    ui->detachPowerBar(other);
    EXPECT_TRUE(item(eUI::ENERGY)->hiding);
    EXPECT_EQ(hero->told.back(), "showBar");
    send("setEnergy", 0);
    ui->attachPowerBar(other);
    ui->detachPowerBar(other);
    EXPECT_EQ(hero->told.back(), "hideBar");
    EXPECT_TRUE(other->told.empty());
}

// The display only points at the hero's bar: once the bar is gone the link
// reads null and the display tells it nothing more.
TEST_F(Hud, AGoneHeroBarIsNotTold)
{
    {
        eRef<RecordingBar> hero(new RecordingBar);
        ui->attachPimEnergy(hero);
    }
    EXPECT_EQ(ui->heroEnergyBar.get(), nullptr);
    send("setEnergy", 30);
    ui->attachPowerBar(nullptr);
    ui->detachPowerBar(nullptr);
}

// End takes the items out of the overlay; the menu's icons stay with their
// materials until the display is gone.
TEST_F(Hud, EndTakesTheItemsOutOfTheOverlay)
{
    ui->end(actor, nullptr);
    EXPECT_EQ(ui->items.count, 0);
    EXPECT_EQ(overlay->getNumChildren(), 1); // the actor alone
    EXPECT_EQ(ui->medalField->parent, nullptr);
    EXPECT_EQ(ui->boomerangField->parent, nullptr);
}

// The overlay draws its children on top in screen units and puts the 3D
// state back: depth always-pass (and the record of it) inside, less-or-equal
// after; the unit projection inside, the perspective one after.
TEST_F(Hud, OverlayDrawsInScreenUnitsAndRestoresTheState)
{
    struct Probe : eNode {
        int depthFn = -1;
        unsigned projType = 99;
        float p00 = 0, p11 = 0;
        eMatrix4 modelview;
        void innerDraw(eDrawContext* dc) override
        {
            depthFn = _CurrentDepthFn;
            const GXState& g = GXHostSnapshot();
            projType = g.projType;
            p00 = g.projection[0][0];
            p11 = g.projection[1][1];
            modelview = *dc->matrixStack.getTop();
        }
    };
    eRef<Probe> probe(new Probe);
    probe->flags |= NODE_PASS1 | NODE_PASS2;
    eRef<eOrtho2D> screen(new eOrtho2D);
    screen->attachChild(probe, -1);
    EXPECT_EQ(screen->vfCull(dc), 64u);
    dc->clipState = 64;
    GXHostRecord(true);
    screen->innerDraw(dc);
    GXHostRecord(false);
    std::vector<std::string> calls;
    for (const std::string& c : GXHostCallLog())
        if (c.rfind("GXSetZMode", 0) == 0 || c.rfind("GXSetProjection", 0) == 0)
            calls.push_back(c.substr(0, c.find('(')) + (c.find(", 7,") != std::string::npos   ? " always"
                                                       : c.find(", 3,") != std::string::npos ? " lequal"
                                                       : c.back() == '1' || c.find(", 1)") != std::string::npos
                                                           ? " ortho"
                                                           : " perspective"));
    EXPECT_EQ(calls, (std::vector<std::string>{"GXSetZMode always", "GXSetProjection ortho",
                                               "GXSetProjection perspective", "GXSetZMode lequal"}));
    EXPECT_EQ(probe->depthFn, GX_ALWAYS);
    EXPECT_EQ(probe->projType, unsigned(GX_ORTHOGRAPHIC));
    EXPECT_EQ(probe->p00, 1.0f);
    EXPECT_EQ(probe->p11, 1.0f);
    // 640 x 448 with y down onto -1..1: (0, 0) top left, (640, 448) bottom right.
    const float* m = probe->modelview.m;
    EXPECT_FLOAT_EQ(m[0] * 640.0f + m[12], 1.0f);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[5] * 448.0f + m[13], -1.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f);
    EXPECT_EQ(_CurrentDepthFn, GX_LEQUAL);
    EXPECT_EQ(GXHostSnapshot().projType, unsigned(GX_PERSPECTIVE));
    EXPECT_EQ(GXHostSnapshot().projection[0][0], _Projection[0][0]);
}

// Bad archives and a display outside any overlay stop with a message that
// names the file or the actor.
TEST_F(Hud, BadBitmapArchivesAndAMissingOverlayAreFatal)
{
    eRef<eFloat> notABitmap(new eFloat(1.0f));
    ASSERT_TRUE(eArchive::save("misc/krysztaly.ar", notABitmap, eArchive::kCurrentVersion, false));
    EXPECT_EXIT(eRef<eUI>(new eUI)->begin(actor, nullptr), ExitedWithCode(1),
                "misc/krysztaly.ar: the root object is eFloat, not a bitmap");
    std::filesystem::remove(disc.root / "output" / "misc" / "krysztaly.ar");
    EXPECT_EXIT(eRef<eUI>(new eUI)->begin(actor, nullptr), ExitedWithCode(1), "krysztaly.ar");
    eRef<Actor> loose(new Actor("loose"));
    EXPECT_EXIT(eRef<eUI>(new eUI)->begin(loose, nullptr), ExitedWithCode(1), "UserInterfaceGadget.*no overlay");
}

// -uiserialize: the display compiles its bitmaps from the source images,
// quantised to 8-bit indices, and saves the archives it reads without the
// option.
TEST_F(Hud, UiSerializeCompilesTheSourceImagesIntoTheArchives)
{
    for (const char* name : kHudBitmaps) {
        eRef<eBitmap> source(new eCheckerboard(8, 8, 2, 2, eBitmap::RGBA8, 0xFF0000FFu, 0x8000FF00u));
        const eString tga = eString("menu/interfejs3/") + name + ".tga";
        ASSERT_TRUE(eArchive::save(*compiledTextureName(*tga), source, eArchive::kCurrentVersion, false));
        std::filesystem::remove(disc.root / "output" / "misc" / (std::string(name) + ".ar"));
    }
    eUI::readTga = true;
    testing::internal::CaptureStdout();
    eRef<eUI> compiled(new eUI);
    compiled->begin(actor, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    eUI::readTga = false;
    EXPECT_NE(out.find("Bitmap quantized  !\n"), std::string::npos);
    for (const char* name : kHudBitmaps) {
        SCOPED_TRACE(name);
        eObject* root = eArchive::load(*(eString("/misc/") + name + ".ar"), 84, 137, false);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->instanceOf(&eBitmap::_TypeInfo));
        eRef<eBitmap> saved(static_cast<eBitmap*>(root));
        EXPECT_EQ(saved->format, eBitmap::PAL8_RGBA8);
        EXPECT_EQ(saved->width, 8);
    }
    compiled->end(actor, nullptr);
}

TEST_F(Hud, FramesMatchTheReviewedPictures)
{
    if (__FontArchiveSize == 0)
        GTEST_SKIP() << "the program holds no built-in font";
    // The built-in font, not the fixture's: the fixture's scope puts its
    // font back at the end.
    theFont = nullptr;
    createTheFont();
    eRef<eOrtho2D> screen(new eOrtho2D);
    eRef<Actor> shown(new Actor("userInterface"));
    screen->attachChild(shown, -1);
    eRef<eUI> hud(new eUI);
    hud->begin(shown, nullptr);
    auto tell = [&](const char* name, float v) {
        eRefMsg msg(name, new eFloat(v));
        eUI::handler(hud, &msg);
    };
    tell("setMedals", 120);
    tell("setBumerangs", 99);
    tell("setCristals", 12);
    tell("setStars", 3);
    hud->step(1.0f, false);
    hud->step(1.0f, true);
    // Halfway in: 4.5 of the 9 units of a counter's slide.
    for (int i = 0; i < 3; ++i)
        hud->step(1.0f, false);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgb = drawOverlayFrame(dc, screen, w, h);
    gxt::expectGolden("hud_sliding_in", rgb, w, h, "ui");
    for (int i = 0; i < 10; ++i)
        hud->step(1.0f, false);
    rgb = drawOverlayFrame(dc, screen, w, h);
    gxt::expectGolden("hud_counters", rgb, w, h, "ui");
    hud->end(shown, nullptr);
}
