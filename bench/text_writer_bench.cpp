// Text writers per frame and at begin.
//
// Frame: four subtitle writers on four actors take turns at the shared
// fields with a five-line text at a letter time of one unit, so every frame
// reveals a letter, lines scroll every sixteen frames or so, and a writer
// whose text has faded starts it again. The scene step runs the letter
// process in its post-update callbacks. Beside it, Dear ImGui
// (benchmark-only) builds the same picture into its draw list every frame:
// two subtitle lines for each writer, each letter in its own alpha.
//
// Begin: the tag check over a script of 2,000 states, each giving the writer
// a "text" tag, a "setText" in its enter code and another in a When.
//
// Credits: the roll's frame, a step of 1 (a line spawns every 26 frames,
// about fourteen rise at once), rewound and started again when it ends.
// Beside it, Dear ImGui draws the same roll every frame: the dim background
// and each visible line centred at its scale, white or grey.
#include "imguiScreen.h"

#include "core/messages.h"
#include "core/theLang.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "scene/Animate.h"
#include "ui/TextField.h"
#include "ui/UI.h"
#include "ui/eCredits.h"
#include "ui/eTextWriterEx.h"
#include "ui/fonts.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kWriters = 4;
constexpr float kLetterTime = 1.0f;
const char* const kText =
    "AAAA BBBB CCCC DDDD EEEE FFFF GGGG HHHH IIII JJJJ KKKK LLLL MMMM NNNN OOOO PPPP QQQQ RRRR SSSS TTTT";

void addTag(const char* tag, const char* text)
{
    if (!theLang.hasTag(tag))
        theLang.table.add(eString(tag), eStringW(text));
}

void say(eTextWriterEx* writer, const char* tag)
{
    eRefMsg msg("setText", new eString2(eString(tag)));
    eTextWriterEx::handler(writer, &msg);
}

class SubtitleScene {
public:
    eRef<eScene> scene{new eScene};
    eRef<eOrtho2D> overlay{new eOrtho2D};
    eRef<Actor> actors[kWriters];
    eRef<eTextWriterEx> writers[kWriters];
    float t = 0.0f;
    long starts = 0;

    SubtitleScene()
    {
        if (!theFont)
            createTheFont();
        addTag("bench_subtitle", kText);
        scene->setAsCurrent();
        overlay->setName("OrthoNode");
        scene->attachChild(overlay, -1);
        for (int i = 0; i < kWriters; ++i) {
            actors[i] = new Actor(eString("speaker") + eString(i));
            scene->attachChild(actors[i], -1);
            writers[i] = new eTextWriterEx;
            writers[i]->centerText = i % 2 == 1;
            writers[i]->begin(actors[i], nullptr);
            writers[i]->letterTime = kLetterTime;
        }
    }
    ~SubtitleScene()
    {
        for (int i = 0; i < kWriters; ++i) {
            writers[i]->end(actors[i], nullptr);
            writers[i] = nullptr;
            scene->detachChild(actors[i]);
        }
    }

    void step()
    {
        for (eTextWriterEx* w : writers)
            if (w->stopped) {
                say(w, "bench_subtitle");
                ++starts;
            }
        scene->update(1.0f, t);
        t += 1.0f;
    }
};

void BM_EngineSubtitleFrame(benchmark::State& state)
{
    SubtitleScene s;
    long frames = 0;
    for (auto _ : state) {
        s.step();
        ++frames;
        benchmark::DoNotOptimize(eTextWriter::textFields[1]->colors[0][0].w);
    }
    state.counters["textStartsPerKFrames"] = 1000.0 * double(s.starts) / double(frames);
}
BENCHMARK(BM_EngineSubtitleFrame);

// A picture Dear ImGui draws anew every frame into its foreground list.
class ImGuiPicture {
public:
    ImGuiScreen screen{1.0f / 30.0f};
    int frame = 0;

    virtual ~ImGuiPicture() = default;
    virtual void draw(ImDrawList* dl) = 0;
    void step()
    {
        ImGui::NewFrame();
        draw(ImGui::GetForegroundDrawList());
        ImGui::Render();
        ++frame;
    }
};

void imguiFrames(benchmark::State& state, ImGuiPicture& picture)
{
    for (auto _ : state) {
        picture.step();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
}

// The same picture through Dear ImGui: each writer's two lines, the letters
// before the one coming in opaque, that one at its alpha, the rest hidden.
class ImGuiSubtitles : public ImGuiPicture {
public:
    void draw(ImDrawList* dl) override
    {
        const std::string text(kText);
        for (int w = 0; w < kWriters; ++w) {
            const int shift = 37 * w;
            const int revealed = (frame + shift) % 40;
            const int firstLine = ((frame + shift) / 16) % 4;
            for (int line = 0; line < 2; ++line) {
                const size_t from = size_t(20 * (firstLine + line));
                float x = 50.0f;
                const float y = 300.0f + 30.0f * float(line);
                for (int k = 0; k < 20 && from + size_t(k) < text.size(); ++k) {
                    const char c[2] = {text[from + size_t(k)], 0};
                    const int index = line * 20 + k;
                    const float a = index < revealed ? 1.0f : index == revealed ? 0.5f : 0.0f;
                    dl->AddText(ImVec2(x, y), ImGui::GetColorU32(ImVec4(1.0f, 1.0f, 1.0f, a)), c);
                    x += 12.5f;
                }
            }
        }
    }
};

void BM_ImGuiSubtitleFrame(benchmark::State& state)
{
    ImGuiSubtitles s;
    imguiFrames(state, s);
    state.counters["vertices"] = float(ImGui::GetDrawData()->TotalVtxCount);
}
BENCHMARK(BM_ImGuiSubtitleFrame);

// ---- the tag check at begin

std::string bigScript(int states)
{
    std::string s = "?actor Talker {\n gadget eTextWriterEx writer\n";
    char line[256];
    for (int i = 0; i < states; ++i) {
        std::snprintf(line, sizeof line,
                      " %sstate S%d { prop writer.text = \"bench_tag%d\"\n enter writer.setText(\"bench_tag%d\")\n"
                      " when world.go%d() writer.setText(\"bench_tag%d\") }\n",
                      i == 0 ? "default " : "", i, i, (i + 1) % states, i, (i + 7) % states);
        s += line;
    }
    return s + "}\n";
}

void BM_TagCheck(benchmark::State& state)
{
    const int states = int(state.range(0));
    for (int i = 0; i < states; ++i) {
        const std::string tag = "bench_tag" + std::to_string(i);
        addTag(tag.c_str(), "Some words");
    }
    if (!theFont)
        createTheFont();
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    eRef<eOrtho2D> overlay(new eOrtho2D);
    scene->attachChild(overlay, -1);
    eRef<Actor> actor = Actor::load(bigScript(states).c_str());
    scene->attachChild(actor, -1);
    actor->begin();
    auto* writer = static_cast<eTextWriterEx*>(actor->findGadget(&eTextWriterEx::_TypeInfo));
    for (auto _ : state) {
        eTextWriterTagChecker checker(writer);
        actor->getNamespace()->traverse(checker);
        benchmark::DoNotOptimize(checker.state);
    }
    state.counters["tagsPerCheck"] = 3.0 * states;
    actor->end();
    scene->detachChild(actor);
}
BENCHMARK(BM_TagCheck)->Arg(2000)->Unit(benchmark::kMicrosecond);

// ---- the credits roll

class CreditsScene {
public:
    eRef<eScene> scene{new eScene};
    eRef<eOrtho2D> overlay{new eOrtho2D};
    eRef<Actor> actor{new Actor(eString("creditsActor"))};
    eRef<eCredits> credits{new eCredits};
    eAnimate clock;
    float t = 0.0f;
    long rolls = 0;

    CreditsScene()
    {
        if (!theFont)
            createTheFont();
        for (const eCreditEntry& e : eCredits::sequence())
            if (!e.key.isEmpty())
                addTag(*e.key, e.heading ? "Director of Things and Stuff" : "Firstname Lastname");
        scene->setAsCurrent();
        overlay->setName("OrthoNode");
        scene->attachChild(overlay, -1);
        scene->attachChild(actor, -1);
        credits->begin(actor, nullptr);
        clock.lastStep = 1.0f;
    }
    ~CreditsScene() { scene->detachChild(actor); }

    void step()
    {
        if (!credits->running) {
            credits->restart();
            eMsg start("start");
            eCredits::handler(credits, &start);
            ++rolls;
        }
        credits->update(&clock);
        scene->update(1.0f, t);
        t += 1.0f;
    }
};

void BM_EngineCreditsFrame(benchmark::State& state)
{
    CreditsScene s;
    for (auto _ : state) {
        s.step();
        benchmark::DoNotOptimize(s.credits->texts[0]->y);
    }
    state.counters["rolls"] = double(s.rolls);
}
BENCHMARK(BM_EngineCreditsFrame);

// The same roll drawn through Dear ImGui: entry k rises from 500 at 1.5 a
// frame from frame 26 (k + 1), 26 frames apart, each line centred on 320
// at its scale.
class ImGuiCredits : public ImGuiPicture {
public:
    void draw(ImDrawList* dl) override
    {
        dl->AddRectFilled(ImVec2(0, 0), ImVec2(640, 448), ImGui::GetColorU32(ImVec4(0.0f, 0.0f, 0.2f, 0.25f)));
        const eArray<eCreditEntry>& s = eCredits::sequence();
        const int period = 26 * (s.length() - 1) + 367;
        const int f = frame % period;
        for (int k = 0; k < s.length() - 1; ++k) {
            const float y = 500.0f - 1.5f * float(f - 26 * (k + 1));
            if (f < 26 * (k + 1) || y < -50.0f || s[k].key.isEmpty())
                continue;
            const char* text = s[k].heading ? "Director of Things and Stuff" : "Firstname Lastname";
            const float size = ImGui::GetFontSize() * (s[k].heading ? 1.2f : 1.0f);
            const float width = ImGui::GetFont()->CalcTextSizeA(size, 550.0f, 0.0f, text).x;
            const float c = s[k].heading ? 1.0f : 0.9f;
            dl->AddText(ImGui::GetFont(), size, ImVec2(320.0f - width / 2.0f, y),
                        ImGui::GetColorU32(ImVec4(c, c, c, c)), text);
        }
    }
};

void BM_ImGuiCreditsFrame(benchmark::State& state)
{
    ImGuiCredits s;
    imguiFrames(state, s);
}
BENCHMARK(BM_ImGuiCreditsFrame);

// The console's table, keeping each run's time for the closing line.
class FrameTimes : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    // No colour codes: the table is read from logs.
    FrameTimes() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.time_unit == benchmark::kNanosecond)
                nanoseconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FrameTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    const struct {
        const char *what, *ours, *imgui;
    } pairs[] = {
        {"four subtitle writers a frame", "BM_EngineSubtitleFrame", "BM_ImGuiSubtitleFrame"},
        {"the credits roll a frame", "BM_EngineCreditsFrame", "BM_ImGuiCreditsFrame"},
    };
    for (const auto& p : pairs) {
        const auto ours = times.nanoseconds.find(p.ours);
        const auto imgui = times.nanoseconds.find(p.imgui);
        if (ours != times.nanoseconds.end() && imgui != times.nanoseconds.end())
            std::printf("%s: ours %.0f ns, Dear ImGui %.0f ns, ours / Dear ImGui %.3f\n", p.what, ours->second,
                        imgui->second, ours->second / imgui->second);
    }
    return 0;
}
