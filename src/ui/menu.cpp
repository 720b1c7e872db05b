/*
 * Runs the menu: it loads the materials and sounds, moves through pages from pad input and draws
 * the page on show. Each frame, update picks a page slot, runs its page, swaps a question in or
 * out, and then handles back, opening or closing, cursor movement and accept in that order.
 * entry.current is the page on show; while a question is up, entry.savedPage holds the page
 * beneath it. Latch fields carry button states from frame to frame so that one press acts once.
 * The constructor publishes the menu as theMenu, and the destructor withdraws it.
 */
#include "ui/menu.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/MiscINI.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "platform/pad_gcn.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "ui/question.h"

#include "effects/FSOp.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Texture.h"
#include "scene/Factory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eMenu, 0xfeeefeee, eGroup, &eMenu::handler)

eMenu* theMenu = nullptr;
// Set by the "-menuserialize" option in handler. Materials are created during construction, so the
// option affects only menus built after it was parsed.
bool eMenu::_RecompileMedia = false;

// This form loads the media but has no listener, so update opens the menu without asking for
// consent.
eMenu::eMenu() : eMenu(nullptr, false, true) {}

eMenu::eMenu(eMenuListener* l, bool, bool loadMedia) : listener(l)
{
    theMenu = this;
    flags = (flags & ~NODE_PASS_MASK) | NODE_PASS2;

    soundEmitter = new eSndEmiterAmb;
    attachChild(soundEmitter, -1);

    if (loadMedia) {
        static const char* const names[4] = {"mnu_move.wav", "mnu_entr.wav", "mnu_app.wav", "mnu_cheat.wav"};
        for (int i = 0; i < 4; i++)
            samples[i] = createSmpl(names[i], false, false);
    }
    font = theFont;
    theGame.cheatCode.setSoundServer(this);
    moveTimer = 0.0f;

    if (loadMedia) {
        loadMaterials();
        if (eString(theMiscINI.getProp("isHub", "false")) == "true")
            loadHubMedia();
    }

    // Each built-in item's page is its own page, so choosing one reports
    // its id and keeps the page.
    acceptItem.set(theLang.convert("accept"), ID_ACCEPT, &levelPanel);
    nextLevelItem.set(theLang.convert("next_level"), ID_NEXT_LEVEL, &statisticsA);
    replayItem.set(theLang.convert("replay"), ID_REPLAY, &statisticsA);
    backToHubItem.set(theLang.convert("back_to_hub"), ID_BACK_TO_HUB, &statisticsA);
    nextLevelItemB.set(theLang.convert("next_level"), ID_NEXT_LEVEL_B, &statisticsB);
    statisticsA.addItem(&nextLevelItem);
    statisticsA.addItem(&replayItem);
    statisticsA.addItem(&backToHubItem);
    statisticsB.addItem(&nextLevelItemB);
    statisticsB.addItem(&replayItem);
    statisticsA.verticalOffset = statisticsB.verticalOffset = 200.0f;
    statisticsA.exitAllowed = statisticsB.exitAllowed = false;
}

void eMenu::loadMaterials()
{
    static const char* const images[5] = {"projekt/selectBar.tga", "projekt/separationBar.tga",
                                          "projekt/separationBarV.tga", "projekt/gradient.tga",
                                          "projekt/background.tga"};
    // getMenuMaterial looks materials up by index, so the order in which they are added decides
    // which number finds which picture. Inserting an image in the middle shifts the ones after it.
    for (const char* image : images)
        menuMaterials.add(createMenuMaterial(image));

    // Two-sided and blended; the bars take their black from the vertex
    // colour, the texture only has to be there.
    blackMaterial.flags = uint8_t((blackMaterial.flags | eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1)) & ~4);
    eRef<eBitmap> black(new eCheckerboard(8, 8, 8, 8, eBitmap::RGBX8, 0xFF000000u, 0xFF000000u));
    blackMaterial.textures.add(eRef<eTexture>(new eTexture(static_cast<eBitmap*>(black))));
    if (eDrawContext::_Current)
        blackMaterial.upload();

    createPlasma();
    menuMaterials.add(createMenuMaterial("projekt/cloud_01.tga"));
    menuMaterials.add(createMenuMaterial("projekt/cloud_02.tga"));
}

void eMenu::loadHubMedia()
{
    std::printf(" ===========================> Loading hub media <===========================\n");
    hubMedia = true;
    // The panel is given the item's address. The constructor sets the item's text and id only
    // after this call returns.
    levelPanel.addItem(&acceptItem);
    levelPanel.verticalOffset = 300.0f;
    const int n = theGame.hubLevel == 1 ? HUB1_PICTURES : HUB_PICTURES;
    // File numbers start at 1 and the array at 0, so the picture of level1.bmp is at index 0.
    for (int i = 1; i <= n; i++) {
        eString path;
        path.printf("levels/level%d.bmp", i);
        levelPictures.add(createMenuMaterial(path));
    }
    tileMaterial = createMenuMaterial("projekt/lata.tga");
    lockMaterial = createMenuMaterial("levels/lock.tga");
    selectedLevel = shownLevel = 0;
    panelTimer = 0.0f;
}

// Flattens a path into one file name: "projekt/selectBar.tga" becomes "projekt_selectBar_tga",
// which createMenuMaterial extends to "menu/compiled/projekt_selectBar_tga.em". Paths that differ
// only in these three characters would share one compiled file.
eString convertPathToName(const eString& path)
{
    eString name = path;
    name.replace('\\', '_');
    name.replace('/', '_');
    name.replace('.', '_');
    return name;
}

namespace {

eRef<eRefCounter> loadMenuBitmap(const char* name)
{
    eRef<eBitmap> bitmap = eBitmap::load(name);
    return eRef<eRefCounter>(static_cast<eBitmap*>(bitmap));
}

// The source image quantised to a palette, wrapped in a material with the
// menu's settings and saved as the compiled file.
eRef<eMaterial> recompileMenuMaterial(const eString& path, const eString& compiled)
{
    const eString source = eString("menu/") + path;
    eRef<eRefCounter> loaded = theFactory.get(source, &loadMenuBitmap);
    if (!loaded || !loaded->instanceOf(&eBitmap::_TypeInfo))
        errorf("%s: not a bitmap.", *source);
    eRef<eBitmap> bitmap(static_cast<eBitmap*>(static_cast<eRefCounter*>(loaded)));
    // The palette format follows the source: an image with alpha keeps it in its palette entries,
    // another gets the format without alpha.
    bitmap->convertTo(bitmap->hasAlpha() ? eBitmap::PAL8_RGBA8 : eBitmap::PAL8_RGBX8);

    eRef<eTexture> texture(new eTexture(static_cast<eBitmap*>(bitmap)));
    texture->flags |= eTexture::CLAMP_S | eTexture::CLAMP_T;
    eRef<eMaterial> material(new eMaterial(static_cast<eTexture*>(texture)));
    material->flags = uint8_t((material->flags | eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1)) & ~4);
    // Lighting never darkens the menu.
    eRef<eMaterialState> state(new eMaterialState);
    state->emissive = ePoint4(1.0f, 1.0f, 1.0f, 1.0f);
    material->state = state;

    std::fprintf(stderr, "saving %s\n", *compiled);
    eArchive::save(*compiled, material, eArchive::kCurrentVersion, false);
    return material;
}

// A compiled menu image: an archive whose root must be a material (the file
// comes from the disc, so its class is checked).
eRef<eRefCounter> loadCompiledMaterial(const char* name)
{
    eObject* root = eArchive::load(name, eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    // The cast below relies on this test; the message names the class found, or "null" when
    // nothing was loaded.
    if (!root || !root->instanceOf(&eMaterial::_TypeInfo)) {
        const char* kind = root ? root->getType()->name : "null";
        errorf("%s: the root object is %s, not a material.", name, kind);
    }
    return eRef<eRefCounter>(static_cast<eMaterial*>(root));
}

} // namespace

eRef<eMaterial> eMenu::createMenuMaterial(const eString& path)
{
    // Read through the disc layer, which puts the local common path before
    // it: the file the option writes is the file a normal run reads.
    const eString compiled = eString("menu/compiled/") + convertPathToName(path) + ".em";
    eRef<eMaterial> material;
    // Recompiling starts from the source image and writes the compiled file on each call, while a
    // normal run asks the factory for the compiled file.
    if (_RecompileMedia) {
        material = recompileMenuMaterial(path, compiled);
    } else {
        eRef<eRefCounter> loaded = theFactory.get(compiled, &loadCompiledMaterial);
        material = static_cast<eMaterial*>(static_cast<eRefCounter*>(loaded));
    }
    // Without a draw context the first draw uploads it.
    if (eDrawContext::_Current)
        material->upload();
    return material;
}

eMaterial* eMenu::getMenuMaterial(int which) const
{
    // An index out of range gives null instead of reading past the array, so callers may ask for a
    // material that was never loaded.
    return which >= 0 && which < menuMaterials.count ? static_cast<eMaterial*>(menuMaterials[which]) : nullptr;
}

void eMenu::setMenuMaterial(eDrawContext* dc, eMenuMaterials which)
{
    // The font is kept outside menuMaterials, so it has to be answered before the index lookup.
    // For the others, a missing material leaves the previous one bound.
    if (which == FONT_MATERIAL) {
        dc->setMaterial(font, 0);
        return;
    }
    if (eMaterial* material = getMenuMaterial(which))
        dc->setMaterial(material, 0);
}

eMenu::~eMenu()
{
    // The pointer is cleared only if it still names this menu; destroying an older menu must not
    // hide a newer one.
    if (theMenu == this)
        theMenu = nullptr;
    // The constructor handed this object to the cheat code as its sound server, so that pointer
    // has to go before the object does.
    theGame.cheatCode.setSoundServer(nullptr);
}

int eMenu::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (option && *option == "-menuserialize") {
            _RecompileMedia = true;
            return 1;
        }
    }
    return eGroup::handler(self, msg);
}

void eMenu::setActive(bool on)
{
    if (on == active)
        return;
    // The listener hears of the change before active is updated, and its answer is ignored here.
    // Only the opening path in update lets it refuse.
    if (listener)
        listener->menuCallback(on ? eMenuListener::MENU_ACTIVATED : eMenuListener::MENU_DEACTIVATED);
    active = on;
}

void eMenu::setItemGroup(int slot, eMenuItemGroup* page, bool activateOnEnter, bool savedActive)
{
    if (slot < 0 || slot >= PAGE_SLOTS)
        errorf("eMenu::setItemGroup(): page slot %d is outside 0 to %d.", slot, PAGE_SLOTS - 1);
    eMenuContext& entry = pages[slot];
    // current moves as the user opens pages, while root stays, so that update can start from it
    // each time the menu is opened.
    entry.root = entry.current = page;
    entry.activateOnEnter = activateOnEnter;
    entry.savedActive = savedActive;
}

eSndEmiter* eMenu::getSoundEmitter() const
{
    return soundEmitter;
}

void eMenu::playCheatSound()
{
    if (samples[3])
        soundEmitter->play(samples[3], 1.0f, 1.0f, 0.0f);
}

void eMenu::notifyChildDrawPassChanged()
{
    eGroup::notifyChildDrawPassChanged();
    // Whatever pass bits the base call leaves, the menu must still be in pass 2, so the bit is set
    // after it.
    flags |= NODE_PASS2;
}

float moveTimer = 0.0f, moveDelta = 0.0f, cloudsTimer = 0.0f, isBackGroundAlredyDrawn = 0.0f;

namespace {

// Every item of the page glides in from the right edge again.
void restartSlide(eMenuItemGroup* page)
{
    // 650 lies just outside the 640-wide projection, so the items start off screen.
    for (eMenuItem* item : page->items)
        item->slidePosition = 650.0f;
}

} // namespace

void eMenu::playSample(int which)
{
    if (which >= 0 && which < 4 && samples[which])
        soundEmitter->play(samples[which], 1.0f, 1.0f, 0.0f);
}

// Slot order is priority: the first slot whose root page is active wins. If that is slot 1 while
// the level panel or the statistics are on, slot 2 takes its place.
eMenuContext* eMenu::chooseEntry()
{
    eMenuContext* entry = nullptr;
    for (eMenuContext& e : pages)
        if (e.root && e.root->isActive()) {
            entry = &e;
            break;
        }
    if (entry == &pages[1] && (panelMode || statisticsMode))
        entry = &pages[2];
    return entry;
}

void eMenu::discardQuestion(eMenuContext& entry)
{
    // Without a question this does nothing, so callers need not test for one first.
    if (!entry.savedPage)
        return;
    entry.current = entry.savedPage;
    entry.savedPage = nullptr;
    std::printf("eMenuContext::discardQuestion()\n");
}

void eMenu::close(eMenuContext& entry)
{
    // The selection goes to -1, meaning no item. This runs before discardQuestion puts the saved
    // page back, so an open question is the page that gets the call.
    entry.current->selectionChanged(entry.current->selection, -1);
    if (listener)
        listener->menuCallback(eMenuListener::MENU_DEACTIVATED);
    active = false;
    isBackGroundAlredyDrawn = 0.0f;
    discardQuestion(entry);
}

// Looks for the next selectable item in the direction of step, wrapping at both ends. The double
// modulo keeps the index positive: from 0 with step -1 and 5 items, (-1 % 5 + 5) % 5 is 4. Only
// the other n - 1 items are tried, so with none selectable, or fewer than two items, the cursor
// stays and no sound plays.
void eMenu::moveCursor(eMenuItemGroup* page, int step)
{
    const int n = page->items.count;
    int next = page->selection;
    for (int tries = 1; tries < n; tries++) {
        const int i = ((page->selection + step * tries) % n + n) % n;
        if (page->isSelectable(i)) {
            next = i;
            break;
        }
    }
    if (next == page->selection)
        return;
    page->selectionChanged(page->selection, next);
    page->selection = next;
    playSample(SAMPLE_MOVE);
}

// Leaves the current page for its parent. The latch set here blocks another step until back is
// released. A page without a parent, or with an empty one, has nowhere to go, so closing is set
// and the caller closes the menu.
void eMenu::stepBack(eMenuContext& entry, bool reporting, int reportId, bool& closing)
{
    eMenuItemGroup* page = entry.current;
    backLatch = 1;
    panelMode = false;
    playSample(SAMPLE_ENTER);
    eMenuItemGroup* up = page->parent;
    if (!up || up->items.count == 0) {
        closing = true;
        return;
    }
    page->backToChosen();
    page->selectionChanged(page->selection, -1);
    // When the user chose an item that leads to the parent, that item's id is reported; otherwise
    // the page's own backId is. Zero means there is nothing to report.
    const int code = reporting ? reportId : page->backId;
    if (code != 0 && listener)
        listener->menuCallback(code);
    if (entry.savedPage) {
        // Backing out of a question gives the answer its first line names.
        const eQuestionAnswer answer = page->items.count ? eQuestionAnswer(page->items[0]->id) : 0u;
        entry.savedPage->processAnswer(answer & ANSWER_MASK);
        discardQuestion(entry);
        return;
    }
    // The cursor goes back onto the entry that opened the page left.
    int chosen = -1;
    // The search falls back in stages: the entry that opened this page, then the first item if it
    // can be selected, then the last selectable one. Each stage runs only while chosen is still
    // negative.
    for (int i = 0; i < up->items.count && chosen < 0; i++)
        if (up->items[i]->page == page)
            chosen = i;
    if (chosen < 0 && up->isSelectable(0))
        chosen = 0;
    for (int i = up->items.count - 1; i >= 0 && chosen < 0; i--)
        if (up->isSelectable(i))
            chosen = i;
    entry.current = up;
    // With nothing selectable chosen is still -1; storing 0 keeps selection from going negative.
    up->selection = std::max(chosen, 0);
    up->emitter = getSoundEmitter();
    up->selectionChanged(-1, up->selection);
    up->enter();
    moveTimer = 0.0f;
    restartSlide(up);
}

void eMenu::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eMenuContext* entry = chooseEntry();
    if (entry != currentEntry) {
        eMenuContext* previous = currentEntry;
        currentEntry = entry;
        // Switching between two entries saves whether the menu was open for the old one, then
        // either forces it open or restores the new one's saved state. The frame ends here, so the
        // new page sees no input until the next update. Gaining a first entry or losing the last
        // skips this block.
        if (previous && entry) {
            previous->savedActive = active;
            if (entry->activateOnEnter) {
                if (!active && listener)
                    listener->menuCallback(eMenuListener::MENU_ACTIVATED);
                active = true;
            } else {
                active = entry->savedActive;
                if (!active && listener)
                    listener->menuCallback(eMenuListener::MENU_DEACTIVATED);
            }
            eGroup::update(anim, dt, t, parentWorld, parentMoved);
            return;
        }
    }
    if (!entry) {
        eGroup::update(anim, dt, t, parentWorld, parentMoved);
        return;
    }

    if (panelMode) {
        float v = eInputManager::getLY();
        if (std::fabs(v) < 0.3f)
            v = 0.0f;
        v += (eInputManager::isDown(BUTTON_UP) ? 1.0f : 0.0f) - (eInputManager::isDown(BUTTON_DOWN) ? 1.0f : 0.0f);
        const int last = panelLevelCount() - 1;
        // Down raises the level index and up lowers it, within 0 to last. The timer must pass 10
        // units of dt after each step, so a held stick repeats at that pace rather than every
        // frame.
        if (v < -0.7f && panelTimer > 10.0f && selectedLevel < last) {
            selectedLevel++;
            panelTimer = 0.0f;
        } else if (v > 0.7f && panelTimer > 10.0f && selectedLevel > 0) {
            selectedLevel--;
            panelTimer = 0.0f;
        }
        panelTimer += dt;
    }

    entry->current->emitter = getSoundEmitter();

    bool closing = false;
    if (active) {
        // The page beneath a question goes on running, because its getQuestion decides whether the
        // question stays up.
        eMenuItemGroup* runner = entry->savedPage ? entry->savedPage : entry->current;
        int r = runner->preupdate(dt);
        if (r == 0)
            r = runner->update(dt);
        if (r == 1) {
            std::printf("forceBreak\n");
            closing = true;
        }
        eMenuItemGroup* question = runner->getQuestion();
        if (question && !entry->savedPage) {
            readButtons(question);
            // The page has to be saved before current is overwritten; discardQuestion finds its
            // way back through savedPage.
            entry->savedPage = entry->current;
            entry->current = question;
            question->emitter = getSoundEmitter();
            question->setDefaultItem();
            question->selectionChanged(-1, question->selection);
            question->enter();
            std::printf("ATTACHING question\n");
        } else if (!question && entry->savedPage) {
            discardQuestion(*entry);
        }
    } else {
        discardQuestion(*entry);
    }

    menuTime += dt;
    moveTimer += dt;
    cloudsTimer += dt;
    moveDelta = dt;

    // An unplugged pad counts as a press of the menu button, even during a question, when the real
    // buttons are ignored.
    bool pressed = eInputManager::_IsUnplugged ||
                   (!entry->savedPage &&
                    (eInputManager::isDown(BUTTON_START) || eInputManager::isDown(BUTTON_START2)));
    // While this latch is set, presses are swallowed; it is released once the button has been seen
    // up.
    if (menuButtonLatch) {
        if (!pressed)
            menuButtonLatch = false;
        pressed = false;
    }
    // Kept before the steps below can clear pressed, so that a press which was refused or turned
    // into back still counts as held in the next frame.
    const bool pressedThisFrame = pressed;
    if (active && pressed) {
        isBackGroundAlredyDrawn = 0.0f;
        // A page that forbids leaving swallows the press, so it neither closes the menu nor steps
        // back.
        if (entry->current->exitEnabled())
            panelMode = false;
        else
            pressed = false;
    }

    // While the cheat buttons are held the pad types letters instead.
    const bool typing = eCheatCode::canEnterCheat();
    eMenuItemGroup* page = entry->current;
    const bool acceptDown = !typing && page->getAccept();
    bool accept = acceptDown;
    bool back = !typing && !entry->savedPage && eInputManager::isDown(BUTTON_BACK);
    bool heldAfterBack = false;
    // On a page with a parent the menu button goes up one level instead of closing. pressed is
    // cleared so the closing test further down does not fire too.
    if (pressed && page->parent && active && !menuButtonHeld) {
        back = true;
        pressed = false;
        heldAfterBack = true;
    }
    bool reporting = false;
    int reportId = 0;
    // Choosing an item whose page is the parent is treated as a step back that reports the item's
    // id. accept is cleared to keep the enter code below from running as well.
    if (accept && !acceptLatch && active && page->isSelectable(page->selection) &&
        page->items[page->selection]->page && page->items[page->selection]->page == page->parent) {
        back = true;
        reporting = true;
        reportId = page->items[page->selection]->id;
        accept = false;
        acceptLatch = 1;
    }
    if (back && active && page->exitEnabled() && !backLatch)
        stepBack(*entry, reporting, reportId, closing);
    if (!back)
        backLatch = 0;

    bool opened = false;
    if (pressed && !active && !menuButtonHeld && !closing) {
        // The listener can refuse by returning 0, which leaves the menu closed; without a listener
        // it opens.
        active = listener ? listener->menuCallback(eMenuListener::MENU_ACTIVATED) != 0 : true;
        moveTimer = 0.0f;
        moveDelta = 0.0f;
        if (active) {
            opened = true;
            page = entry->current = entry->root;
            page->setDefaultItem();
            page->emitter = getSoundEmitter();
            restartSlide(page);
            playSample(SAMPLE_APPEAR);
            page->selectionChanged(-1, page->selection);
        }
    }
    // opened keeps the press that has just opened the menu from closing it in the same frame.
    if (!opened && active && (closing || (pressed && !menuButtonHeld)))
        close(*entry);

    menuButtonHeld = pressedThisFrame || heldAfterBack;
    eGroup::update(anim, dt, t, parentWorld, parentMoved);

    // Fetched again, since stepping back, opening or closing may have changed the current page.
    page = entry->current;
    if (active && !typing && page->items.count && page->isMovementEnabled()) {
        eMenuItemGroup* sub = page->getSelectedItem() ? page->getSelectedItem()->page : nullptr;
        // The selected item's page can hold the cursor still, but only if it both asks to be
        // consulted and has movement disabled.
        const bool held = sub && sub->askNextForMovementEnabled() && !sub->isMovementEnabled();
        if (!held) {
            const float v = eInputManager::getLY() + (eInputManager::isDown(BUTTON_UP) ? 1.0f : 0.0f) -
                            (eInputManager::isDown(BUTTON_DOWN) ? 1.0f : 0.0f);
            if (std::fabs(v) < 0.7f)
                stickLatch = 0;
            // The latch remembers the direction, so a held stick moves one item, while a direct
            // reversal moves at once. Falling below 0.7 releases it.
            if (v > 0.7f && stickLatch != 1) {
                stickLatch = 1;
                moveCursor(page, -1);
            } else if (v < -0.7f && stickLatch != -1) {
                moveCursor(page, 1);
                stickLatch = -1;
            }
        }
    }

    if (accept && !acceptLatch && active && page->isSelectable(page->selection)) {
        if (entry->savedPage) {
            playSample(SAMPLE_ENTER);
            // The answer goes to the page beneath the question, so it must be delivered before
            // discardQuestion clears savedPage.
            entry->savedPage->processAnswer(eQuestionAnswer(page->items[page->selection]->id) & ANSWER_MASK);
            discardQuestion(*entry);
        } else {
            eMenuItemGroup* before = page;
            // enterItem may replace entry.current through the pointer, so before is kept for
            // comparison. moveTimer restarts only if the page really changed. A result that is
            // neither handled nor a new page closes the menu.
            const int r = page->enterItem(&entry->current, listener);
            if (r == eMenuItemGroup::ENTER_HANDLED) {
                playSample(SAMPLE_ENTER);
            } else if (r == eMenuItemGroup::ENTER_NEW_PAGE) {
                eMenuItemGroup* now = entry->current;
                if (now != before)
                    moveTimer = 0.0f;
                restartSlide(now);
                playSample(SAMPLE_ENTER);
                now->emitter = getSoundEmitter();
                now->setDefaultItem();
                now->selectionChanged(-1, now->selection);
                now->enter();
            } else if (active) {
                close(*entry);
            }
        }
        acceptLatch = 1;
    }
    // acceptDown is tested rather than accept, because accept is cleared when the choice becomes a
    // step back, and the latch has to last as long as the button is held.
    if (!acceptDown)
        acceptLatch = 0;
}

void eMenu::innerDraw(eDrawContext* dc)
{
    eMenuItemGroup* page = getCurrentPage();
    if (!active || !page)
        return;
    // The menu sets its own 640 x 448 screen projection, whatever group
    // holds it.
    dc->beginOrtho2D(0.0f, 640.0f, 448.0f, 0.0f);
    if (menuMaterials.count)
        drawBackground(dc);
    setMenuMaterial(dc, FONT_MATERIAL);
    // The cursor pulse: 4000 / 900 degrees a unit of menu time.
    const float pulse = 0.5f * (1.0f + std::sin(4000.0f * menuTime / 900.0f * 0.017453292f));
    page->draw(dc, font, pulse);
    if (!currentEntry->activateOnEnter) {
        if (panelMode)
            drawLevelPanel(dc);
        if (statisticsMode)
            drawStatistic(dc);
    }
    dc->endOrtho2D();
}

// innerDraw sets its own screen projection, so the scene camera's view has no say in whether the
// menu is visible, and the context is not consulted.
unsigned eMenu::vfCull(eDrawContext*)
{
    return 0x40; // wholly inside the view
}
