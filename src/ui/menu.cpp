#include "ui/menu.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "platform/pad_gcn.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <algorithm>

E_REGISTER_CLASS(eMenu, 0xfeeefeee, eGroup, &eMenu::handler)

eMenu* theMenu = nullptr;
bool eMenu::_RecompileMedia = false;

eMenuItemGroup::~eMenuItemGroup() = default;

eMenuItem* eMenuItemGroup::getSelectedItem() const
{
    return selection >= 0 && selection < items.count ? items[selection] : nullptr;
}

void eMenuItemGroup::setDefaultItem()
{
    int firstSelectable = -1;
    for (int i = 0; i < items.count; i++) {
        if (!items[i]->isSelectable())
            continue;
        if (items[i]->isDefault) {
            selection = i;
            return;
        }
        if (firstSelectable < 0)
            firstSelectable = i;
    }
    selection = firstSelectable < 0 ? 0 : firstSelectable;
}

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

eMenu::~eMenu()
{
    if (theMenu == this)
        theMenu = nullptr;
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
    if (listener)
        listener->menuCallback(on ? eMenuListener::MENU_ACTIVATED : eMenuListener::MENU_DEACTIVATED);
    active = on;
}

void eMenu::setItemGroup(int slot, eMenuItemGroup* page, bool activateOnEnter, bool savedActive)
{
    if (slot < 0 || slot >= PAGE_SLOTS)
        errorf("eMenu::setItemGroup(): page slot %d is outside 0 to %d.", slot, PAGE_SLOTS - 1);
    eMenuContext& entry = pages[slot];
    entry.root = entry.current = page;
    entry.activateOnEnter = activateOnEnter;
    entry.savedActive = savedActive;
}

eSndEmiter* eMenu::getSoundEmitter() const
{
    return soundEmitter;
}

namespace {

// Opens entry 2 of the page table on page, as the panel and the statistics
// pages do.
void openSpecialPage(eMenu& menu, eLevelPanelItemGroup& page)
{
    menu.active = menu.listener && menu.listener->menuCallback(eMenuListener::MENU_ACTIVATED) != 0;
    eMenuContext& entry = menu.pages[2];
    entry.root = entry.current = &page;
    entry.activateOnEnter = false;
    entry.savedActive = true;
    menu.currentEntry = &entry;
    page.setDefaultItem();
    page.emitter = menu.getSoundEmitter();
}

} // namespace

void eMenu::showPanel(bool exitAllowed)
{
    levelPanel.exitAllowed = exitAllowed;
    openSpecialPage(*this, levelPanel);
    panelMode = true;
    // The last accessible level among the first n after the hub.
    const int afterHub = theGame.levels.count - (theGame.hubLevel + 1);
    const int n = std::min(theGame.hubLevel == 1 ? 21 : 9, afterHub);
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
}

void eMenu::playCheatSound()
{
    if (samples[3])
        soundEmitter->play(samples[3], 1.0f, 1.0f, 0.0f);
}

void eMenu::notifyChildDrawPassChanged()
{
    eGroup::notifyChildDrawPassChanged();
    flags |= NODE_PASS2;
}

float moveTimer = 0.0f, moveDelta = 0.0f;

eMenuItemGroup* eMenuItemGroup::interactivePageOf(int i) const
{
    if (i < 0 || i >= items.count)
        return nullptr;
    eMenuItemGroup* page = items[i]->page;
    return page && page->isInteractive() ? page : nullptr;
}

int eMenuItemGroup::enterItem(eMenuItemGroup** current, eMenuListener* l)
{
    eMenuItem* item = getSelectedItem();
    if (!item)
        return ENTER_NOTHING;
    if (item->id != 0 && l)
        l->menuCallback(item->id);
    if (item->page) {
        *current = item->page;
        return ENTER_NEW_PAGE;
    }
    return ENTER_NOTHING;
}

int eMenuItemGroup::update(float)
{
    if (eMenuItemGroup* option = interactivePageOf(selection))
        option->outerUpdate();
    return 0;
}

void eMenuItemGroup::selectionChanged(int oldIndex, int newIndex)
{
    if (eMenuItemGroup* option = interactivePageOf(oldIndex))
        option->cursorOff();
    if (eMenuItemGroup* option = interactivePageOf(newIndex))
        option->cursorOn();
}

bool eMenuItemGroup::getAccept()
{
    if (interactivePageOf(selection))
        return false;
    return eInputManager::isDown(eMenu::BUTTON_ACCEPT);
}

void eMenuItemGroup::draw(eDrawContext*, eFont*, float) {}

void eMenu::playSample(int which)
{
    if (which >= 0 && which < 4 && samples[which])
        soundEmitter->play(samples[which], 1.0f, 1.0f, 0.0f);
}

void eMenu::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eGroup::update(anim, dt, t, parentWorld, parentMoved);
}

void eMenu::innerDraw(eDrawContext* dc)
{
    eGroup::innerDraw(dc);
}

unsigned eMenu::vfCull(eDrawContext*)
{
    return 0x40; // wholly inside the view
}
