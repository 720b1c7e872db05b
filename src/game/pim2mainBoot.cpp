// The boot sequence: the publisher's and the developer's logo movies, then
// the legal screen, shown once before the first level loads. It blocks the
// main loop, drawing and presenting its own frames.
#include "game/pim2main.h"

#include "core/fileio.h"
#include "effects/FSMB.h"
#include "effects/FSSprite.h"
#include "platform/THPMain.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"
#include "render/Bitmap.h"

namespace {

// Logical pad buttons: A skips a skippable picture, the two Start buttons
// together stop it at once.
constexpr int kButtonA = 0;
constexpr int kButtonStart = 8;
constexpr int kButtonStart2 = 9;

} // namespace

bool ePim2Gamelet::_BootShown = false;

void ePim2Gamelet::prepareDemo()
{
    gleShowWindow();
    eRef<eBitmap> legal = loadImage("misc/legal/legal_lines_usa.bmp");
    playMovie("misc\\legal\\logo_zelto");
    playMovie("misc\\legal\\logo_vorn");
    showFullscreenBitmap(legal, 0.5f, 2.0f, 0.5f, false);
}

void ePim2Gamelet::playMovie(const char* path)
{
    theFSMB.alpha.set(0.0f);
    const eString pal = eString(path) + "_pal.thp";
    const eString ntsc = eString(path) + "_ntsc.thp";
    eFS::notifyFileOpen(*pal);
    eFS::notifyFileOpen(*ntsc);
    playVideo(isNTSC ? *ntsc : *pal);
    theFSMB.alpha.set(0.0f);
}

void ePim2Gamelet::showFullscreenBitmap(eRef<eBitmap> picture, float fadeIn, float hold, float fadeOut,
                                         bool skippable)
{
    theFSSprite.begin(nullptr, nullptr);
    theFSSprite.color = ePoint3(0.0f, 0.0f, 0.0f);
    theFSSprite.suppressed = true;

    const float fps = isNTSC ? 60.0f : 50.0f;
    const float a = fadeIn * fps, b = hold * fps, c = fadeOut * fps;
    const int frames = int(a + b + c);

    _frameDrawn = true;
    beginLoadingScreen(picture);
    // A held A skips only once it has been let go: a press carried over from
    // before the picture must not cut it short.
    bool seenAUp = false;
    for (int k = 1; k <= frames; ++k) {
        const float fk = float(k);
        const float cover = fk < a ? 1.0f - fk / a : fk < a + b ? 0.0f : (fk - a - b) / c;
        theFSSprite.alpha.set(cover);
        tickLoadingScreen(-1.0f, false, 1.0f - cover);
        eInputManager::update();
        if (!skippable)
            continue;
        if (eInputManager::isUp(kButtonA))
            seenAUp = true;
        if ((seenAUp && eInputManager::isDown(kButtonA)) ||
            (eInputManager::isDown(kButtonStart) && eInputManager::isDown(kButtonStart2)))
            break;
    }
    if (_loadingActive)
        endLoadingScreen();
    theFSSprite.end(nullptr, nullptr);
    _frameDrawn = true;
}
