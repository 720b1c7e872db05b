// The menu per frame: its update and the building of its draw data, without
// rasterising (the graphics stand-in assembles the primitives and stops). The
// engine's side runs the menu node with its media from the build's sample
// disc, on the square (the hub): the pause menu's five entries over the
// cloud background with the count row, and the hub's level panel whose
// selection moves to the next level every 20 frames. Beside it, Dear ImGui
// (benchmark-only) builds the same quads and text lines into its draw list
// each frame, ending with ImGui::Render, which gathers the draw data.
#include "benchFrame.h"
#include "imguiScreen.h"
#include "core/MiscINI.h"
#include "core/theLang.h"
#include "dvd/dvd.h"
#include "gx/gx_record.h"
#include "pad/pad.h"
#include "platform/pad_gcn.h"
#include "platform/vmuser.h"
#include "render/DrawContext.h"
#include "scene/Scene.h"
#include "scene/engineRegistration.h"
#include "ui/UI.h"
#include "ui/fonts.h"
#include "ui/menu.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kEntries = 5;

class Listener : public eMenuListener {
public:
    int menuCallback(int) override { return 1; }
};

// The engine, the build's disc and a drawing frame that is never rasterised.
struct MenuWorld {
    MenuWorld()
    {
        static const bool ready = (engineRegistration(), vminit(), true);
        (void)ready;
        DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
        setUpFrame(640, 448);
        GXHostSetRasterize(false);
        if (!theFont)
            createTheFont();
        for (const char* tag : {"accept", "next_level", "replay", "back_to_hub"})
            if (!theLang.hasTag(eString(tag)))
                theLang.table.add(eString(tag), eStringW(eString(tag)));
        // A connected pad with nothing pressed: an unplugged one opens and
        // closes the menu.
        std::string message;
        PADHostLoadScript("0 0 release A\n", message);
        theMiscINI.load("hub");
    }
};

class EngineMenu {
public:
    MenuWorld world;
    eDrawContext dc;
    Listener listener;
    eRef<eScene> scene{new eScene};
    eRef<eOrtho2D> overlay{new eOrtho2D};
    eRef<eMenu> menu;
    eMenuItemGroup pause;
    eMenuItem entries[kEntries];
    float t = 0.0f;
    int frame = 0;

    explicit EngineMenu(bool panel)
    {
        menu = new eMenu(&listener, false, true);
        overlay->attachChild(menu, -1);
        const char* const texts[kEntries] = {"Save Game", "Back to the Square", "Quit Game", "Options", "Credits"};
        for (int i = 0; i < kEntries; ++i) {
            entries[i].set(eStringW(texts[i]), 100 + i, nullptr);
            pause.addItem(&entries[i]);
        }
        menu->setItemGroup(1, &pause, false, true);
        menu->currentEntry = &menu->pages[1];
        menu->setActive(true);
        if (panel)
            menu->showPanel(true);
    }
    ~EngineMenu() { overlay->detachChild(menu); }

    void step()
    {
        eInputManager::update();
        // What the stick does on the panel: the next level, the strip glides.
        if (menu->panelMode && frame % 20 == 0) {
            menu->selectedLevel = (menu->selectedLevel + 1) % 4;
            menu->panelTimer = 0.0f;
        }
        menu->update(scene, 0.5f, t, &scene->world, false);
        t += 0.5f;
        dc.cullMode = GX_CULL_NONE;
        dc.drawMask = NODE_PASS2;
        overlay->outerDraw(&dc);
        ++frame;
    }
};

void engineMenuFrames(benchmark::State& state, bool panel)
{
    EngineMenu m(panel);
    for (auto _ : state)
        m.step();
    state.counters["open"] = m.menu->isActive() ? 1.0f : 0.0f;
    state.counters["panel"] = m.menu->panelMode ? 1.0f : 0.0f;
}

BENCHMARK_CAPTURE(engineMenuFrames, pause, false);
BENCHMARK_CAPTURE(engineMenuFrames, panel, true);

// The same content through Dear ImGui's draw list.
class ImGuiMenu {
public:
    ImGuiScreen screen{1.0f / 60.0f};

    static ImTextureID texture(int i) { return reinterpret_cast<ImTextureID>(intptr_t(2 + i)); }

    // The background picture, two bars and the 21 clouds of the four layers.
    void background(ImDrawList* dl, float clouds)
    {
        dl->AddImage(texture(4), ImVec2(-34.0f, 60.0f), ImVec2(674.0f, 414.0f));
        dl->AddRectFilled(ImVec2(0.0f, 384.0f), ImVec2(640.0f, 448.0f), 0xFF000000u);
        dl->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(640.0f, 64.0f), 0xFF000000u);
        const int counts[4] = {6, 6, 5, 4};
        for (int layer = 0; layer < 4; ++layer)
            for (int i = 0; i < counts[layer]; ++i) {
                const float x = std::fmod(clouds * 0.1f * float(layer + 1) + 173.0f * float(i), 1240.0f) - 300.0f;
                const float y = 60.0f + std::fmod(37.0f * float(i + layer), 120.0f);
                dl->AddImage(texture(6 + layer % 2), ImVec2(x - 256.0f * 0.5f, y), ImVec2(x, y + 32.0f),
                             ImVec2(1.0f, 0.0f), ImVec2(0.0f, 1.0f));
            }
    }

    void pauseFrame(ImDrawList* dl)
    {
        background(dl, float(frame));
        const char* const texts[kEntries] = {"Save Game", "Back to the Square", "Quit Game", "Options", "Credits"};
        float y = 174.0f;
        for (int i = 0; i < kEntries; ++i, y += 30.0f) {
            if (i == 0)
                dl->AddImage(texture(0), ImVec2(24.0f, y - 4.0f), ImVec2(624.0f, y + 23.5f));
            dl->AddText(ImVec2(40.0f, y), 0xFFE3E3E3u, texts[i]);
        }
        // The count row: three icons, a bar, three counts.
        for (int i = 0; i < 3; ++i) {
            dl->AddImage(texture(10 + i), ImVec2(40.0f + 180.0f * float(i), 330.0f),
                         ImVec2(72.0f + 180.0f * float(i), 362.0f));
            dl->AddText(ImVec2(80.0f + 180.0f * float(i), 338.0f), 0xCCE6E6E6u, "0/1000");
        }
        dl->AddImage(texture(1), ImVec2(40.0f, 314.0f), ImVec2(680.0f, 316.0f));
    }

    void panelFrame(ImDrawList* dl)
    {
        background(dl, float(frame));
        dl->AddImage(texture(8), ImVec2(318.6f, 79.4f), ImVec2(495.6f, 167.9f));
        const float o = 160.0f * std::sin(float(frame % 20) * 0.5f * 9.0f * 3.14159265f / 180.0f);
        for (int k = -2; k <= 2; ++k) {
            const float y = 144.0f + 160.0f * float(k) - o;
            dl->AddImage(texture(20 + (frame / 20 + k + 4) % 4), ImVec2(400.0f, y), ImVec2(620.0f, y + 160.0f));
        }
        dl->AddImage(texture(9), ImVec2(400.0f, 144.0f - o), ImVec2(620.0f, 304.0f - o));
        for (float y : {144.0f, 304.0f})
            dl->AddImage(texture(1), ImVec2(0.0f, y), ImVec2(640.0f, y + 2.0f));
        for (float x : {400.0f, 618.0f})
            dl->AddImage(texture(2), ImVec2(x, 0.0f), ImVec2(x + 2.0f, 480.0f));
        char text[32];
        for (int i = 0; i < 3; ++i) {
            dl->AddImage(texture(10 + i), ImVec2(40.0f + 130.0f * float(i), 90.0f),
                         ImVec2(72.0f + 130.0f * float(i), 122.0f));
            std::snprintf(text, sizeof text, "%d", frame % 100);
            dl->AddText(ImVec2(80.0f + 130.0f * float(i), 98.0f), 0xCCE6E6E6u, text);
            dl->AddImage(texture(10 + i), ImVec2(40.0f, 186.0f + 40.0f * float(i)), ImVec2(68.0f, 214.0f + 40.0f * float(i)));
            dl->AddText(ImVec2(80.0f, 193.0f + 40.0f * float(i)), 0xCCE6E6E6u, "??? / ???");
        }
        dl->AddText(ImVec2(40.0f, 155.0f), 0xCCE6E6E6u, "The Proving Ground");
        dl->AddImage(texture(3), ImVec2(400.0f, 0.0f), ImVec2(620.0f, 145.0f));
        dl->AddImage(texture(3), ImVec2(400.0f, 303.0f), ImVec2(622.0f, 448.0f), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
        dl->AddImage(texture(0), ImVec2(24.0f, 366.0f), ImVec2(624.0f, 393.5f));
        dl->AddText(ImVec2(40.0f, 370.0f), 0xFFFFFFFFu, "Accept");
    }

    void step(bool panel)
    {
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetForegroundDrawList();
        if (panel)
            panelFrame(dl);
        else
            pauseFrame(dl);
        ImGui::Render();
        ++frame;
    }

    int frame = 0;
};

void imguiMenuFrames(benchmark::State& state, bool panel)
{
    ImGuiMenu m;
    for (auto _ : state) {
        m.step(panel);
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    state.counters["vertices"] = float(ImGui::GetDrawData()->TotalVtxCount);
}

BENCHMARK_CAPTURE(imguiMenuFrames, pause, false);
BENCHMARK_CAPTURE(imguiMenuFrames, panel, true);

} // namespace
