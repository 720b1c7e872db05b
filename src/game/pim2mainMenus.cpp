// The application's menus: the pages and entries built once at init (the
// main page, the level-choice pages, the two questions, the save and load
// pages, the options with their items) and the commands that a menu choice,
// a script or the load test leaves in _menuRequest, carried out at the end
// of the frame after it has been presented.
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/theLang.h"
#include "gadgets/vibration.h"
#include "game/LevelList.h"
#include "game/pim2main.h"
#include "platform/gcn_starter.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"

#include <cmath>
#include <cstdio>

namespace {

// An entry whose text is a language tag's.
void setTagged(eMenuItem& item, const char* tag, int code, eMenuItemGroup* page = nullptr)
{
    item.set(theLang.convert(tag, true), code, page);
}

// A page's first line: shown, never selected, with room after it.
void setTitle(eMenuItem& item, const char* tag, const ePoint3& color)
{
    setTagged(item, tag, ePim2Gamelet::MENU_NO_COMMAND);
    item.enabled = false;
    item.color = color;
    item.spacing = -32.0f;
}

// A question page: the question line, "yes" with its command and "no" (the
// default) back to the main page.
void setupQuestion(eMenuItemGroup& page, eMenuItem& question, const char* questionTag, eMenuItem& yes, int yesCode,
                   eMenuItem& no, eMenuItemGroup* mainPage)
{
    setTagged(question, questionTag, ePim2Gamelet::MENU_NO_COMMAND);
    question.enabled = false;
    question.spacing = -32.0f;
    setTagged(yes, "menu_yes", yesCode);
    setTagged(no, "menu_no", ePim2Gamelet::MENU_NO_COMMAND, mainPage);
    no.isDefault = true;
    page.addItem(&question);
    page.addItem(&yes);
    page.addItem(&no);
    page.parent = mainPage;
}

// The title, the six slots ("slot 0" to "slot 5", codes 1024 to 1029) and
// the cancel entry of the save or load page.
void setupSlotPage(eSaveMenuGroup& page, eMenuItem& title, const char* titleTag, const ePoint3& titleColor,
                   eMenuItem* slots, eMenuItem& cancel, const char* cancelTag, eMenuItemGroup* mainPage)
{
    setTitle(title, titleTag, titleColor);
    page.addItem(&title);
    for (int i = 0; i < ePim2Gamelet::kSlotCount; ++i) {
        eStringW text;
        text.printf("slot %i", i);
        slots[i].set(text, ePim2Gamelet::MENU_SLOT_FIRST + i, nullptr);
        page.addItem(&slots[i]);
    }
    page.slotItems = slots;
    setTagged(cancel, cancelTag, ePim2Gamelet::MENU_NO_COMMAND, mainPage);
    cancel.spacing = 64.0f;
    page.addItem(&cancel);
    page.parent = mainPage;
}

// The card question of the save or load page was answered (none: the page
// was chosen again): a page waiting on its question goes on to write or
// read on yes, and back to choosing a slot otherwise.
void setAnswer(eSaveMenuGroup& page, const char* pageName, int answer)
{
    const char* answerName = answer == ePim2Gamelet::MC_ASK_YES  ? "MC_ASK_YES"
                             : answer == ePim2Gamelet::MC_ASK_NO ? "MC_ASK_NO"
                                                                 : "MC_ASK_NONE";
    std::printf("%s.setAnswer( %s );\n", pageName, answerName);
    if (page.state != eSaveMenuGroup::ASK)
        return;
    if (answer == ePim2Gamelet::MC_ASK_YES) {
        page.state = eSaveMenuGroup::EXEC;
        std::printf("going EXEC path\n");
    } else {
        page.state = eSaveMenuGroup::CHOOSE;
        std::printf("going CHOOSE path\n");
    }
}

// The volume counters show the music manager's master volumes in tenths,
// rounded, and keep that for a cancel.
void enterVolumeSettings(ePim2Gamelet& app)
{
    app._soundVolume.setDefaultValue((int)std::floor(10.0f * theMusicManager.getMasterSFXVolume() + 0.5f));
    app._soundVolume.backupValue();
    app._musicVolume.setDefaultValue((int)std::floor(10.0f * theMusicManager.getMasterMusicVolume() + 0.5f));
    app._musicVolume.backupValue();
}

} // namespace

void ePim2Gamelet::setupMenu()
{
    const int count = theGame.levels.count;
    if (count > MAX_LEVELS)
        errorf("Too many levels. Increase MAX_LEVELS.");

    _restartItem.set("Restart", MENU_RESTART, nullptr);
    _restartItem.shown = false;
    setTagged(_newRaceItem, "new_race", MENU_RESTART);
    setTagged(_creditsItem, "credits", 0);
    _creditsItem.shown = false;
    // The page keeps its new-game entry even where it does not list it.
    setTagged(_newGameItem, "new_game", _mainMenu._mcNewGameCommand);
    _mainMenu.newGameItem = &_newGameItem;
    _mainMenu.addItem(&_restartItem);
    _mainMenu.addItem(&_newRaceItem);
    if (_fewLevels) {
        // A build with a handful of levels has no progress to keep.
        _mainMenu.addItem(&_creditsItem);
    } else {
        // The load and save entries get their texts with their pages.
        setTagged(_backToHubItem, "back_to_hub", MENU_NO_COMMAND, &_backToHubMenu);
        setTagged(_abandonItem, "abandon", MENU_NO_COMMAND, &_abandonMenu);
        _nextLevelItem.set("Next level", MENU_NEXT_LEVEL, nullptr);
        _nextLevelItem.shown = false;
        _chooseLevelItem.set("Choose level", 0, &_levelMenu);
        _chooseLevelItem.shown = false;
        _chooseBonusLevelItem.set("Choose bonus level", 0, &_bonusLevelMenu);
        _chooseBonusLevelItem.shown = false;
        for (eMenuItem* item : {&_newGameItem, &_loadGameItem, &_saveGameItem, &_backToHubItem, &_abandonItem,
                                &_creditsItem, &_nextLevelItem, &_chooseLevelItem, &_chooseBonusLevelItem})
            _mainMenu.addItem(item);
    }

    const eStringW bonusPrefix("Bonus:");
    for (int i = 0; i < count; ++i) {
        eMenuItem& item = _levelItems[i];
        const eStringW& title = theGame.levels[i]->longName;
        item.set(title, i + 1, nullptr);
        item.scale = 0.45f;
        (title.startsWith(bonusPrefix) ? _bonusLevelMenu : _levelMenu).addItem(&item);
    }
    _levelMenu.parent = &_mainMenu;
    _bonusLevelMenu.parent = &_mainMenu;

    setupQuestion(_abandonMenu, _abandonQuestion, "are_you_sure_abandon", _abandonYes, MENU_ABANDON, _abandonNo,
                  &_mainMenu);
    setupQuestion(_backToHubMenu, _backToHubQuestion, "arey_you_sure_back_to_hub", _backToHubYes, MENU_BACK_TO_HUB,
                  _backToHubNo, &_mainMenu);

    setupLoadSaveMenu();
    setupConfigMenu();
    _mainMenu.setupQuestions(false);
}

void ePim2Gamelet::setupLoadSaveMenu()
{
    setTagged(_loadGameItem, "load_game", MENU_LOAD_GAME, &_loadMenu);
    setTagged(_saveGameItem, "save_game", MENU_SAVE_GAME, &_saveMenu);
    setupSlotPage(_loadMenu, _loadTitle, "load_game", ePoint3(1.0f, 0.4f, 0.1f), _loadSlots, _loadCancel,
                  "cancel_load", &_mainMenu);
    setupSlotPage(_saveMenu, _saveTitle, "save_game", ePoint3(0.9f, 0.34f, 0.0f), _saveSlots, _saveCancel,
                  "cancel_save", &_mainMenu);
    _loadMenu.setupQuestions(false);
    _saveMenu.setupQuestions(false);
}

void ePim2Gamelet::setupConfigMenu()
{
    setTagged(_optionsItem, "options", MC_CONFIG_ENTER, &_configMenu);
    setTitle(_configTitle, "options", ePoint3(0.9f, 0.34f, 0.0f));
    _configMenu.addItem(&_configTitle);
    setupPS2AndXboxConfig();
    setTagged(_configAccept, "accept", MC_CONFIG_ACCEPT, &_mainMenu);
    _configAccept.spacing = 32.0f;
    setTagged(_configCancel, "cancel", MC_CONFIG_CANCEL, &_mainMenu);
    _configMenu.addItem(&_configAccept);
    _configMenu.addItem(&_configCancel);
    _configMenu.parent = &_mainMenu;
    _configMenu.backId = MC_CONFIG_CANCEL;
    _soundVolume.label = theLang.convert("sound_volume", false);
    _musicVolume.label = theLang.convert("music_volume", false);
    _mainMenu.addItem(&_optionsItem);
}

void ePim2Gamelet::setupPS2AndXboxConfig()
{
    // The entries only carry their items; what the player sees is each
    // item's label.
    const eStringW placeholder("xxx");
    _vibrationItem.set(placeholder, MENU_NO_COMMAND, &_vibrationOnOff);
    _vibrationOnOff.label = theLang.convert("vibrations", false);
    _soundVolumeItem.set(placeholder, MENU_NO_COMMAND, &_soundVolume);
    _soundVolume.maximum = 10;
    _musicVolumeItem.set(placeholder, MENU_NO_COMMAND, &_musicVolume);
    _musicVolume.maximum = 10;
    _stereoItem.set(placeholder, MENU_NO_COMMAND, &_soundMode);
    _soundMode.label = theLang.convert("stereo_mode", false);
    for (eMenuItem* item : {&_vibrationItem, &_soundVolumeItem, &_musicVolumeItem, &_stereoItem})
        _configMenu.addItem(item);
}

void ePim2Gamelet::processMenu()
{
    int r = _menuRequest;
    const int count = theGame.levels.count;

    if (r == MENU_BACK_TO_HUB && _loadedLevel != _hubLevelNumber) {
        // Progress that the hub reads stays; a fresh game starts it at -3.
        if (theGame.getPersistentFloat(0) <= 0.0f)
            theGame.setPersistentFloat(0, -3.0f);
        r = _hubLevelNumber;
    }
    if (r == MENU_RELOAD) {
        setFrozen(false);
        r = _loadedLevel;
    }
    if (r == MENU_NEXT_LEVEL && _loadedLevel != -1)
        r = _loadedLevel + 1;

    if (r >= 1 && r <= count) {
        loadLevel(r);
    } else {
        // Level numbers past the list's end, the slots (served by the save
        // and load pages themselves) and unknown codes are dropped.
        switch (r) {
        case MENU_RESTART:
            restart();
            break;
        case MENU_QUICK_SAVE:
            quickSave();
            break;
        case MENU_QUIT:
            freeLevel();
            gleClose();
            break;
        case MENU_ABANDON:
            theGame.abandonGame();
            loadLevel(1);
            break;
        case MENU_KEY_C:
            onKey('c');
            break;
        case MENU_LOAD_GAME:
            setAnswer(_loadMenu, "loadMenu", 0);
            break;
        case MENU_SAVE_GAME:
            setAnswer(_saveMenu, "saveMenu", 0);
            break;
        case MC_ASK_YES:
        case MC_ASK_NO:
            setAnswer(_saveMenu, "saveMenu", r);
            setAnswer(_loadMenu, "loadMenu", r);
            break;
        case MC_CONFIG_ENTER:
            std::printf(" MC_CONFIG_ENTER \n");
            std::printf(" enter : forceMonoOutput: %i\n", (int)forceMonoOutput);
            enterVolumeSettings(*this);
            _soundMode.setDefaultValue(forceMonoOutput);
            _soundMode.backupValue();
            _vibrationOnOff.setDefaultValue(eVibrate::_isVibrationEnabled);
            _vibrationOnOff.backupValue();
            break;
        case MC_CONFIG_ACCEPT:
            theMusicManager.setSteroMode(forceMonoOutput);
            break;
        case MC_CONFIG_CANCEL:
            _musicVolume.restoreBackupValue();
            _soundVolume.restoreBackupValue();
            _vibrationOnOff.restoreBackupValue();
            _soundMode.restoreBackupValue();
            break;
        case MENU_VOLUMES_RESTORE:
            _musicVolume.restoreBackupValue();
            _soundVolume.restoreBackupValue();
            break;
        case MENU_VOLUMES_ENTER:
            enterVolumeSettings(*this);
            break;
        case MENU_DEBUG_FM_10:
        case MENU_DEBUG_FM_11:
        case MENU_DEBUG_FM_00:
            esetKeyToggleCount('F', r == MENU_DEBUG_FM_00 ? 0 : 1);
            esetKeyToggleCount('M', r == MENU_DEBUG_FM_11 ? 1 : 0);
            break;
        case MENU_PANEL_NEXT_LEVEL:
            setFrozen(false);
            if (_loadedLevel >= 1 && _loadedLevel < count)
                loadLevel(_loadedLevel + 1);
            break;
        case MC_STATISTIC_BACK_TO_HUB:
            std::printf("MC_STATISTIC_BACK_TO_HUB\n");
            setFrozen(false);
            theGame.setPersistentFloat(0, -3.0f);
            loadLevel(_hubLevelNumber);
            break;
        case MENU_PANEL_NEXT_LEVEL_HUB:
            activateNextLevel();
            setFrozen(false);
            loadLevel(_hubLevelNumber);
            break;
        case MENU_PANEL_ACCEPT:
            // The panel lists the levels after the hub; a selection past the
            // list's end opens nothing.
            if (_menu) {
                const int index = _menu->getCurrentLevelIdx() + theGame.hubLevel + 1;
                if (index >= 0 && index < count && theGame.levels[index]->accessible) {
                    setFrozen(false);
                    loadLevel(index + 1);
                }
            }
            break;
        default:
            if (r >= MENU_DEBUG_PLOT_FIRST && r <= MENU_DEBUG_PLOT_LAST) {
                if (egetKeyToggleCount('F') % 2 == 0) {
                    esetKeyToggleCount('F', 1);
                    esetKeyToggleCount('M', 1);
                }
                esetKeyToggleCount('\\', (unsigned char)(r - MENU_DEBUG_PLOT_FIRST));
            }
            break;
        }
    }
    _menuRequest = 0;
}
