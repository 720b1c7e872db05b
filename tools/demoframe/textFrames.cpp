/*
 * Draws error boxes in five languages and one formatted paragraph, and returns each as a named
 * picture read back from the video output. startTextFrames() has to run first, since it brings up
 * the video and creates the font that paragraphFrame() uses. The frame functions then draw, and
 * displayed() captures the result, so it must come after the drawing.
 */
#include "textFrames.h"

#include "core/theLang.h"
#include "gx/gx.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "ui/TextField.h"
#include "ui/fonts.h"
#include "vi/vi.h"

const char* const kTextFrameLanguages[5] = {"en", "fr", "de", "it", "es"};

namespace {

TextFrame displayed(const std::string& name)
{
    TextFrame frame;
    frame.name = name;
    VIHostCapture(frame.rgb, frame.width, frame.height);
    return frame;
}

} // namespace

void startTextFrames()
{
    DEMOInitCW(nullptr);
    drawInit();
    createTheFont();
}

TextFrame errorBoxFrame(ErrorBoxEnum kind, const char* language)
{
    // The language is a global setting, so the current one is kept and put back after drawing;
    // otherwise later frames would inherit this one.
    const eString saved = theLang.getLangID();
    theLang.setLangID(language);
    // Centred where the disc layer shows its boxes, the notice where the boot
    // splash shows it.
    errorBox(kind, 1, 1.0f, kind == ERRORBOX_LICENSE ? 320.0f : 240.0f);
    theLang.setLangID(saved);
    return displayed("errorbox_" + std::to_string(int(kind)) + "_" + language);
}

TextFrame paragraphFrame()
{
    // Pad-button names, a forced break, a parenthesis kept together and words
    // that must not end a line alone.
    const eStringW paragraph(
        "Press &A to jump and &cross to confirm; hold &B (or &square, the same button) to run. A 2 or a &Y never "
        "ends a line alone.|After the bar a new line starts: the quick brown fox jumps over the lazy dog "
        "(twice, and then 100 times more) before the end.");
    eRef<eDrawContext> dc(new eDrawContext);
    theFont->upload();
    eRef<eTextField> field(new eTextField(40));
    field->x = 40.0f;
    field->y = 400.0f;
    field->scale = 0.5f;
    field->setText("Score 100 &A &x (&triangle) | end");
    field->setColor(ePoint4(1.0f, 0.8f, 0.2f, 1.0f), -1);
    field->setLetterColor(0, ePoint4(0.2f, 1.0f, 0.4f, 1.0f));

    gleClear3f(0.1f, 0.1f, 0.3f);
    GXSetCullMode(GX_CULL_NONE);
    // The context's own cull mode is set along with the GX one so that the two agree.
    dc->cullMode = GX_CULL_NONE;
    dc->beginOrtho2D(0.0f, 640.0f, 480.0f, 0.0f);
    dc->setMaterial(theFont, 0);
    drawText(dc, theFont, paragraph, 1.0f, 160.0f);
    field->innerDraw(dc);
    dc->endOrtho2D();
    // The capture reads the displayed picture, so the flip has to come before it.
    gleFlip();
    return displayed("paragraph");
}

std::vector<TextFrame> allTextFrames()
{
    std::vector<TextFrame> frames;
    // Boxes are grouped by kind, so kind 2 in "de" is at index 2 × 5 + 2 = 12; the paragraph
    // follows the 35 boxes at index 35.
    for (int kind = 0; kind < 7; ++kind)
        for (const char* language : kTextFrameLanguages)
            frames.push_back(errorBoxFrame(ErrorBoxEnum(kind), language));
    frames.push_back(paragraphFrame());
    return frames;
}
