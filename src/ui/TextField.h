// eTextField: a scene node showing one line of wide text with the global
// font. The quads (four vertices a letter, each with its own colour) are made
// when the text changes and streamed to the graphics processor every frame in
// the blended pass; no display list is compiled. Never archived.
//
// Letter k owns vertices 4k to 4k + 3 of every array; letters are the glyphs
// in text order, spaces skipped, a "&" pad-button name counting as one.
// Every array is sized once for the maximum, so nothing is allocated after
// construction. Two buffers of quads: setText fills the one not drawn, then
// makes it current; colours go to both, so they survive setText.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "render/Geometry.h"
#include "ui/fonts.h"

class eTextField : public eGeometry {
public:
    float scale = 1.0f;
    int maxLetters;
    // theFont, taken on first use.
    eRef<eFont> font;
    eArray<ePoint4> colors[2];
    eArray<ePoint4> positions[2];
    eArray<ePoint2> texCoords[2];
    int letterCount = 0;
    // Top-left corner of the text in the node's space; read by setText only.
    float x = 0.0f, y = 0.0f;
    int currentBuffer = 0;

    explicit eTextField(int maxLetters);
    ~eTextField() override;

    // A text of more letters than the maximum shows maximum − 1 of them. The
    // flag is handed to the font, which does not use it.
    void setText(const unsigned short* text, bool flag = false);
    void setText(const char* text, bool flag = false);
    // The first letters (a negative count: all maximum letters), both buffers.
    void setColor(const ePoint4& rgba, int letters);
    // One letter of the current text, both buffers; nothing beyond the text.
    void setLetterColor(int letter, const ePoint4& rgba);

    void innerDraw(eDrawContext* dc) override;
    void compileDList() override {}
    void deleteDList() override {}

private:
    void takeFont();
};
