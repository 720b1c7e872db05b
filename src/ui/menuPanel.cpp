// What the menu draws around its current page: the cloud background, the
// pause menu's count row, the statistics page after a level and the hub's
// level panel, with the two operations that open the panel and the
// statistics pages. Everything is drawn as textured rectangles and font
// lines in the menu's 640 x 448 screen space, y growing downward.
#include "ui/menu.h"

#include "core/String.h"
#include "effects/FSOp.h"
#include "game/LevelList.h"
#include "render/DrawContext.h"
#include "ui/plasmaModyfier.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kDegree = 0.017453292f; // radians in a degree

// The head-up display's item icons of the three collectable kinds
// (medals, crystals, stars).
constexpr int kKindIcons[E_MAX_ITEMS_TO_COLLECT] = {eUI::MEDALS, eUI::CRISTALS, eUI::STARS};

const ePoint3 kWhite(1.0f, 1.0f, 1.0f);
const ePoint3 kBlack(0.0f, 0.0f, 0.0f);
constexpr float kTextGrey = 0.9f;

// The background's four layers of clouds.
struct CloudLayer {
    int material, clouds;
    float seed, step, size, brightness, speed, alpha;
};
constexpr CloudLayer kCloudLayers[4] = {
    {eMenu::CLOUD_1, 6, 137.3f, 15.7f, 0.19f, 0.4f, 0.025f, 1.0f},
    {eMenu::CLOUD_2, 6, 37.3f, 35.7f, 0.185f, 0.34f, 0.0225f, 1.0f},
    {eMenu::CLOUD_1, 5, 180.3f, 34.0f, 0.6f, 0.6f, 0.1f, 0.95f},
    {eMenu::CLOUD_2, 4, 159.0f, 27.3f, 1.0f, 0.9f, 0.4f, 0.8f},
};
constexpr int kClouds = [] {
    int n = 0;
    for (const CloudLayer& layer : kCloudLayers)
        n += layer.clouds;
    return n;
}();

// A cloud of the background: everything but its drift is fixed by its layer
// and number, so it is worked out once (the same float operations as per frame).
struct Cloud {
    int material;
    float size, brightness, speed, y, start, alpha;
};

std::array<Cloud, kClouds> makeClouds()
{
    std::array<Cloud, kClouds> out{};
    size_t n = 0;
    for (const CloudLayer& layer : kCloudLayers)
        for (int i = 0; i < layer.clouds; i++) {
            const float a = layer.seed + layer.step * float(i);
            const float v = float(i) * a, w = float(i + 1) * a;
            out[n++] = {layer.material,
                        layer.size * (1.0f + 0.002f * std::fmod(v, 200.0f)),
                        layer.brightness * (1.0f + 0.001f * std::fmod(v, 50.0f)),
                        layer.speed * (1.0f + 0.004f * std::fmod(v, 150.0f)),
                        60.0f + std::fmod(130.0f * w, 120.0f),
                        std::fmod(w, 1040.0f),
                        layer.alpha};
        }
    return out;
}

// One rectangle in a material; nothing when the material is missing.
void rect(eDrawContext* dc, eMaterial* material, float x, float y, float w, float h, const ePoint3& colour,
          float alpha)
{
    if (!material)
        return;
    dc->setMaterial(material, 0);
    drawTexturedAlphaRect(x, y, w, h, colour, alpha);
}

// The fade in of the background and the panel: over 9 units from the page's
// appearance, unless the background was already shown fully.
float fadeFactor()
{
    if (isBackGroundAlredyDrawn != 0.0f)
        return 1.0f;
    return std::sin(std::min(std::max(10.0f * moveTimer, 0.0f), 90.0f) * kDegree);
}

// One line of grey text at x, y, drawn from x; the font's material is bound
// here, as a rectangle before it may have bound another.
void text(eDrawContext* dc, eFont* font, const eString& line, float x, float y, float scale)
{
    dc->setMaterial(font, 0);
    font->drawStringA(line, int(x), int(y), scale, 1, kTextGrey, kTextGrey, kTextGrey, 0.0f, 0.8f);
}

// A level's name fitted into 350 units at scale 0.4 at most.
void levelName(eDrawContext* dc, eFont* font, const eLevelDesc& level, float x, float y)
{
    eStringW name = level.longName;
    float scale = 0.4f, cx = 0.0f, cy = 0.0f;
    getCenterAndScale(font, name, scale, cx, cy, 350.0f);
    dc->setMaterial(font, 0);
    font->drawString(name, int(x), int(y), scale, 1, kTextGrey, kTextGrey, kTextGrey, 0.0f, 0.8f);
}

eString counts(const char* format, int collected, int maximum)
{
    eString s;
    s.printf(format, collected, maximum);
    return s;
}

// The level being played; null when none runs.
const eLevelDesc* playedLevel()
{
    const int i = theGame.currentLevel;
    return i >= 0 && i < theGame.levels.count ? static_cast<const eLevelDesc*>(theGame.levels[i]) : nullptr;
}

// Every item of the page glides in from the right edge again.
void slideIn(eMenuItemGroup& page)
{
    for (eMenuItem* item : page.items)
        item->slidePosition = 650.0f;
}

// Entry 2 of the page table opens on page, as the panel and the statistics
// pages do; the listener's answer decides whether the menu is open.
void openSpecialPage(eMenu& menu, eLevelPanelItemGroup& page)
{
    menu.active = menu.listener ? menu.listener->menuCallback(eMenuListener::MENU_ACTIVATED) != 0 : true;
    eMenuContext& entry = menu.pages[2];
    entry.root = entry.current = &page;
    entry.activateOnEnter = false;
    entry.savedActive = true;
    menu.currentEntry = &entry;
    page.setDefaultItem();
    page.emitter = menu.getSoundEmitter();
    slideIn(page);
    menu.playSample(eMenu::SAMPLE_APPEAR);
    page.selectionChanged(-1, page.selection);
}

// The head-up display's icon of collectable kind k; null without one.
eMaterial* iconMaterial(const eMenu& menu, int kind)
{
    const int icon = kKindIcons[kind];
    if (!menu.ui || icon >= menu.ui->items.count || !menu.ui->items[icon])
        return nullptr;
    return menu.ui->items[icon]->materials[0];
}

} // namespace

void eMenu::createPlasma()
{
    eRef<eBitmap> bitmap;
    eRef<eMaterial> material;
    eMenuPlasmaModyfier::initTexture(128, 128, bitmap, material);
    plasma = new eMenuPlasmaModyfier;
    // The bitmap holds the evaluator, the material the bitmap.
    bitmap->evaluator = plasma;
    plasma->init(bitmap);
    menuMaterials.add(material);
}

int eMenu::panelLevelCount() const
{
    // The pictures are loaded for 21 or 9 levels whatever the list holds:
    // the panel stops at the list's end.
    const int afterHub = theGame.levels.count - (theGame.hubLevel + 1);
    return std::max(0, std::min(levelPictures.count, afterHub));
}

void eMenu::showPanel(bool exitAllowed)
{
    moveTimer = 0.0f;
    moveDelta = 0.0f;
    levelPanel.exitAllowed = exitAllowed;
    openSpecialPage(*this, levelPanel);
    panelMode = true;
    acceptLatch = 1;
    // The last accessible level among the first n after the hub.
    const int n = std::min(theGame.hubLevel == 1 ? HUB1_PICTURES : HUB_PICTURES,
                           theGame.levels.count - (theGame.hubLevel + 1));
    int start = 0;
    for (int k = 0; k < n; k++)
        if (theGame.levels[theGame.hubLevel + 1 + k]->accessible)
            start = k;
    selectedLevel = shownLevel = start;
}

void eMenu::showLevelStatistic(int which)
{
    statisticsMode = true;
    openSpecialPage(*this, which != 0 ? statisticsB : statisticsA);
    acceptLatch = 1;
}

void eMenu::drawBackground(eDrawContext* dc)
{
    const float f = fadeFactor();
    rect(dc, getMenuMaterial(BACKGROUND), -34.0f, 60.0f, 708.0f, 354.0f, kWhite, f);
    if (panelMode)
        rect(dc, tileMaterial, 318.6171875f, 79.359375f, 177.0f, 88.5f, kWhite, f);
    rect(dc, &blackMaterial, 0.0f, 384.0f, 640.0f, 64.0f, kBlack, 0.5f + 0.5f * f);
    rect(dc, &blackMaterial, 0.0f, 0.0f, 640.0f, 64.0f, kBlack, 0.5f + 0.5f * f);

    static const std::array<Cloud, kClouds> clouds = makeClouds();
    for (const Cloud& cloud : clouds) {
        const float s = cloud.size;
        float b = cloud.brightness;
        const float x = std::fmod(cloudsTimer * cloud.speed + cloud.start, 1240.0f) - 300.0f;
        // Clouds darken towards the left edge (and past it, where the
        // factor turns negative) and vanish beyond a cloud's width.
        if (x < -256.0f)
            b = 0.0f;
        else
            b *= std::min(x / 512.0f, 1.0f);
        // Mirrored: the cloud extends to the left of x.
        rect(dc, getMenuMaterial(cloud.material), x, cloud.y, -256.0f * s, 64.0f * s, ePoint3(b, b, b),
             cloud.alpha * f);
    }
    if (f > 0.99f)
        isBackGroundAlredyDrawn = 1.0f;
    drawCurrentLevelStatistic(dc);
}

void eMenu::drawCurrentLevelStatistic(eDrawContext* dc)
{
    eMenuItemGroup* page = getCurrentPage();
    const eLevelDesc* level = playedLevel();
    if (!page || !page->isDrawLevelStatsEnabled() || page->parent || page->items.count < 5 || moveTimer < 2.0f ||
        theGame.numItems[0] == 0 || !ui || !level || !font)
        return;
    // The row follows the list's slide-in.
    float d = 0.0f;
    for (const eMenuItem* item : page->items)
        if (item->shown) {
            d = item->slidePosition - 40.0f;
            break;
        }
    theGame.syncSession();
    for (int k = 0; k < E_MAX_ITEMS_TO_COLLECT; k++)
        rect(dc, iconMaterial(*this, k), 40.0f + 180.0f * float(k) + d, 330.0f, 32.0f, 32.0f, kWhite, 0.9f);
    rect(dc, getMenuMaterial(SEPARATION_BAR), 40.0f + d, 314.0f, 640.0f, 2.0f, kWhite, 0.9f);
    for (int k = 0; k < E_MAX_ITEMS_TO_COLLECT; k++)
        text(dc, font, counts("%d/%d", level->collectedItems[k], level->maxItems[k]), 80.0f + 180.0f * float(k) + d,
             338.0f, 0.45f);
}

void eMenu::drawStatistic(eDrawContext* dc)
{
    const eLevelDesc* level = playedLevel();
    if (theGame.levels.count == 0 || !level || !font)
        return;
    for (int k = 0; k < E_MAX_ITEMS_TO_COLLECT; k++) {
        rect(dc, iconMaterial(*this, k), 40.0f, 116.0f + 40.0f * float(k), 28.0f, 28.0f, kWhite, 0.9f);
        text(dc, font, counts("%d / %d", level->collectedItems[k], level->maxItems[k]), 80.0f,
             123.0f + 40.0f * float(k), 0.35f);
    }
    levelName(dc, font, *level, 40.0f, 70.0f);
    rect(dc, getMenuMaterial(SEPARATION_BAR), 20.0f, 250.0f, 640.0f, 2.0f, ePoint3(0.8f, 0.8f, 1.0f),
         0.9f * fadeFactor());
}

void eMenu::drawLevelPanel(eDrawContext* dc)
{
    const float f = fadeFactor();
    const int count = panelLevelCount();
    const int first = theGame.hubLevel + 1; // list entry of the panel's level 0

    // While the selection moves, the strip glides from the shown level
    // towards it for 10 units.
    int c = selectedLevel;
    float o = 0.0f;
    if (selectedLevel != shownLevel) {
        c = shownLevel;
        o = 160.0f * std::sin(9.0f * panelTimer * kDegree);
        if (selectedLevel < shownLevel)
            o = -o;
    }

    struct Slot {
        int offset;   // from c
        float y;
        bool drawn;
        float alpha;
    };
    const float rise = 0.3f * o / 160.0f;
    const Slot slots[5] = {
        {-2, -176.0f - o, c > 1 && o != 0.0f, o < 0.0f ? 0.4f - rise : 0.4f},
        {-1, -16.0f - o, c > 0, o < 0.0f ? 0.7f - rise : 0.7f},
        {0, 144.0f - o, true, 1.0f - 0.3f * std::fabs(o) / 160.0f},
        {1, 304.0f - o, c < count - 1, o > 0.0f ? 0.7f + rise : 0.7f},
        {2, 464.0f - o, c < count - 2, o > 0.0f ? 0.4f + rise : 0.4f},
    };
    for (const Slot& slot : slots) {
        const int k = c + slot.offset;
        if (slot.drawn && k >= 0 && k < count) {
            rect(dc, levelPictures[k], 400.0f, slot.y, 220.0f, 160.0f, kWhite, slot.alpha);
            if (slot.offset == 0 && c == selectedLevel && !theGame.levels[first + k]->accessible)
                rect(dc, lockMaterial, 400.0f, slot.y, 220.0f, 160.0f, kWhite, slot.alpha);
        } else {
            rect(dc, &blackMaterial, 400.0f, slot.y, 220.0f, 160.0f, kBlack, 1.0f);
        }
    }
    if (selectedLevel != shownLevel && panelTimer > 9.0f)
        shownLevel = selectedLevel;

    rect(dc, getMenuMaterial(SEPARATION_BAR), 0.0f, 144.0f, 640.0f, 2.0f, kWhite, 0.9f * f);
    rect(dc, getMenuMaterial(SEPARATION_BAR), 0.0f, 304.0f, 640.0f, 2.0f, kWhite, 0.9f * f);
    rect(dc, getMenuMaterial(SEPARATION_BAR_V), 400.0f, 0.0f, 2.0f, 480.0f, kWhite, 0.9f * f);
    rect(dc, getMenuMaterial(SEPARATION_BAR_V), 618.0f, 0.0f, 2.0f, 480.0f, kWhite, 0.9f * f);

    // The left column leaves and slides back in while the strip moves.
    float d = 3.0f * std::fabs(o);
    if (d > 0.0f)
        d -= 480.0f;
    for (int k = 0; k < E_MAX_ITEMS_TO_COLLECT; k++) {
        rect(dc, iconMaterial(*this, k), 40.0f + 130.0f * float(k), 90.0f, 32.0f, 32.0f, kWhite, 0.9f);
        if (font) {
            eString total;
            total.printf("%d", theGame.numItems[k]);
            text(dc, font, total, 80.0f + 130.0f * float(k), 98.0f, 0.45f);
        }
    }
    for (int k = 0; k < E_MAX_ITEMS_TO_COLLECT; k++)
        rect(dc, iconMaterial(*this, k), 40.0f + d, 186.0f + 40.0f * float(k), 28.0f, 28.0f, kWhite, 0.9f);

    const int entry = first + selectedLevel;
    if (font && selectedLevel >= 0 && entry < theGame.levels.count) {
        const eLevelDesc& level = *theGame.levels[entry];
        levelName(dc, font, level, 40.0f + d, 155.0f);
        for (int k = 0; k < E_MAX_ITEMS_TO_COLLECT; k++) {
            const eString line = level.accessible ? counts("%d / %d", level.collectedItems[k], level.maxItems[k])
                                                  : eString(k == 0 ? "??? / ???" : "?? / ??");
            text(dc, font, line, 80.0f + d, 193.0f + 40.0f * float(k), 0.35f);
        }
    }

    rect(dc, getMenuMaterial(GRADIENT), 400.0f, 0.0f, 220.0f, 145.0f, kWhite, 0.8f);
    rect(dc, getMenuMaterial(GRADIENT), 400.0f, 448.0f, 222.0f, -145.0f, kWhite, 0.8f);
}
