// Dear ImGui (benchmark-only) set up as the engine's screen overlays are
// measured against it: a 640 x 448 display, frames of dt seconds, the font
// atlas built and named texture 1, nothing saved.
#pragma once

#include <imgui.h>

#include <cstdint>

class ImGuiScreen {
public:
    explicit ImGuiScreen(float dt)
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(640.0f, 448.0f);
        io.DeltaTime = dt;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(1)));
    }
    ~ImGuiScreen() { ImGui::DestroyContext(); }
    ImGuiScreen(const ImGuiScreen&) = delete;
    ImGuiScreen& operator=(const ImGuiScreen&) = delete;
};
