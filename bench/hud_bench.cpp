// The head-up display per frame: its update and the building of its draw
// data, without rasterising. The engine's side runs the display gadget (nine
// sliding items, five counters taking new values in turn) and three
// power bars through a scene update, then has each bar's modifiers rewrite
// their quads; the counters' text fields build their glyph quads as their
// texts change. Beside it, Dear ImGui (benchmark-only) builds the same
// content into its draw list each frame: nine item quads sliding on the same
// 1 − cos curve, five counter texts and three bars of three quads, ending
// with ImGui::Render, which gathers the draw data.
#include "benchFrame.h"
#include "imguiScreen.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "ui/UI.h"
#include "ui/ePowerBar.h"
#include "ui/fonts.h"

#include "dvd/dvd.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kItems = 9;
constexpr int kCounters = 5;
constexpr int kBars = 3;

// A disc in a temporary folder with the display's icon archives and the
// power bars' pictures.
class HudDisc {
public:
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pim2_hud_bench_" + std::to_string(getpid()));

    HudDisc()
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "output");
        DVDHostSetRoot(root.string());
        eRef<eBitmap> picture(new eCheckerboard(32, 32, 4, 4, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF808080u));
        for (const char* name : {"medal", "bumerang", "krysztaly", "skarb", "gwiazdka", "zegar"})
            write(std::string("misc/") + name + ".ar", picture);
        for (const char* name : {"misc/powerbars/energy.tga", "misc/powerbars/powerbarramka.tga",
                                 "misc/powerbars/beczka.tga"})
            write(*compiledTextureName(name), picture);
    }
    ~HudDisc() { std::filesystem::remove_all(root); }

private:
    void write(const std::string& path, eObject* object)
    {
        eArchive ar;
        ar.saveBegin(eArchive::kCurrentVersion, false);
        ar.serializeObject(object);
        ar.saveClose();
        const std::filesystem::path p = root / "output" / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(ar.buffer), ar.fill);
    }
};

void sendFloat(eObject* target, const char* name, float v)
{
    eRefMsg msg(name, new eFloat(v));
    target->vhandler(&msg);
}

// The graphics processor set up and a draw context current: the display
// uploads its icons as it begins.
struct GraphicsReady {
    GraphicsReady() { setUpFrame(640, 448); }
};

class EngineHud {
public:
    HudDisc disc;
    GraphicsReady graphics;
    eDrawContext dc;
    eRef<eScene> scene{new eScene};
    eRef<eOrtho2D> overlay{new eOrtho2D};
    eRef<Actor> ui;
    eRef<Actor> bars;
    float t = 0.0f;
    int frame = 0;

    EngineHud()
    {
        if (!theFont)
            createTheFont();
        scene->setAsCurrent();
        overlay->setName("OrthoNode");
        scene->attachChild(overlay, -1);
        ui = Actor::load("?actor UserInterface {\n    gadget eUI ui\n}\n");
        overlay->attachChild(ui, -1);
        start(ui);
        display = static_cast<eUI*>(ui->findGadget(&eUI::_TypeInfo));
        // Counter messages slide the items in, as they do after the level's
        // start.
        display->updateMode = false;
        bars = Actor::load("?actor Bars {\n"
                           "    gadget ePowerBar a\n    gadget ePowerBar b\n    gadget ePowerBar c\n"
                           "    prop a.screenOffset.y = 300\n    prop b.screenOffset.y = 340\n"
                           "    prop c.screenOffset.y = 380\n    prop a.center = false\n"
                           "    prop b.allowXformCreation = true\n"
                           "    default state Shown { enter { a.showBar() b.showBar() c.showBar() } }\n"
                           "}\n");
        scene->attachChild(bars, -1);
        start(bars);
        for (eRef<Gadget>& g : bars->gadgets)
            if (g && g->instanceOf(&ePowerBar::_TypeInfo))
                barGadgets[barCount++] = static_cast<ePowerBar*>(static_cast<Gadget*>(g));
    }
    ~EngineHud()
    {
        scene->detachChild(bars);
        overlay->detachChild(ui);
        theFactory.purge();
    }

    // One frame: new values for the counters and bars, the scene step, the
    // bars' quads.
    void step()
    {
        // Each counter takes a new value every 72 frames, one after another:
        // its item slides in, holds and slides out again meanwhile.
        const char* counters[kCounters] = {"setMedals", "setBumerangs", "setCristals", "setSkarbs", "setStars"};
        for (int i = 0; i < kCounters; ++i)
            if ((frame + 12 * i) % 72 == 0)
                sendFloat(display, counters[i], float(frame % 200 + i));
        if (frame % 72 == 30)
            sendFloat(display, "setEnergy", float(frame % 100));
        if (frame % 72 == 42)
            sendFloat(display, "setSpeedUp", 1.0f);
        for (int i = 0; i < barCount; ++i)
            sendFloat(barGadgets[i], "setValue", float((frame * (i + 1)) % 101));
        scene->update(1.0f, t);
        t += 1.0f;
        for (int i = 0; i < barCount; ++i)
            for (eTriMesh* mesh : {barGadgets[i]->barMesh.operator eTriMesh*(), barGadgets[i]->frameMesh.operator eTriMesh*(),
                                   barGadgets[i]->iconMesh.operator eTriMesh*()})
                mesh->geoSet->modifier->evalState(mesh->geoSet);
        ++frame;
        for (eUIItem* item : display->items)
            moving += item && item->angle > 0.0f && item->angle < 90.0f;
    }

    eUI* display = nullptr;
    ePowerBar* barGadgets[kBars] = {};
    // Items caught sliding, summed over the frames.
    long moving = 0;
    int barCount = 0;

private:
    static void start(Actor* actor)
    {
        actor->resume();
        actor->begin();
        actor->restart(actor->getAnimate());
    }
};

void BM_EngineHudFrame(benchmark::State& state)
{
    EngineHud hud;
    for (auto _ : state) {
        hud.step();
        benchmark::DoNotOptimize(hud.barGadgets[0]->barMesh->geoSet->positions[0]->data[0]);
    }
    state.counters["bars"] = float(hud.barCount);
    state.counters["slidingItems"] = float(hud.moving) / float(hud.frame);
}
BENCHMARK(BM_EngineHudFrame);

// The same content through Dear ImGui's draw list.
class ImGuiHud {
public:
    ImGuiScreen screen{1.0f / 30.0f};

    void step()
    {
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        const ImTextureID icon = reinterpret_cast<ImTextureID>(intptr_t(2));
        // Items slide 90 degrees in 30 units, hold, and slide back.
        for (int i = 0; i < kItems; ++i) {
            const float phase = float((frame + 7 * i) % 120);
            const float angle = phase < 30.0f ? 90.0f - 3.0f * phase : phase < 90.0f ? 0.0f : 3.0f * (phase - 90.0f);
            const float off = -100.0f * (1.0f - std::cos(angle * 3.14159265f / 180.0f));
            const ImVec2 p(70.0f + off, 40.0f + 45.0f * float(i));
            dl->AddImage(icon, p, ImVec2(p.x + 28.0f, p.y + 28.0f));
        }
        char text[16];
        for (int i = 0; i < kCounters; ++i) {
            std::snprintf(text, sizeof text, "%d", (frame + i) % 200);
            dl->AddText(ImVec2(105.0f, 45.0f + 45.0f * float(i)), 0xFFFFFFFFu, text);
        }
        for (int i = 0; i < kBars; ++i) {
            const float s = float((frame * (i + 1)) % 101) / 100.0f;
            const float y = 300.0f + 40.0f * float(i);
            dl->AddImage(icon, ImVec2(235.0f, y), ImVec2(235.0f + 256.0f * s, y + 64.0f), ImVec2(1.0f - s, 0.0f),
                         ImVec2(1.0f, 1.0f));
            dl->AddImage(icon, ImVec2(235.0f, y), ImVec2(491.0f, y + 64.0f));
            dl->AddImage(icon, ImVec2(171.0f, y), ImVec2(235.0f, y + 64.0f), ImVec2(1.0f, 0.0f), ImVec2(0.0f, 1.0f));
        }
        ImGui::Render();
        ++frame;
    }

    int frame = 0;
};

void BM_ImGuiHudFrame(benchmark::State& state)
{
    ImGuiHud hud;
    for (auto _ : state) {
        hud.step();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    state.counters["vertices"] = float(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(BM_ImGuiHudFrame);

} // namespace
