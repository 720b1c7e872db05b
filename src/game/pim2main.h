// ePim2Gamelet: the game's application object, the one instance of the
// application frame that the start-up code creates and drives. On top of the
// game base (hero, checkpoints, deferred requests, level load by name) it
// loads and frees the numbered levels of the level list behind a loading
// screen, owns the front-end and pause menus and carries out their commands,
// answers the messages through which scripts steer the game, runs the
// developer load test, and ties the level list, the cheat-code input and the
// menus into every frame.
//
// The class is written in several files by concern: pim2main.cpp (the object,
// its messages and frame hooks), pim2mainMenus.cpp (the menu pages and the
// commands), pim2mainLoad.cpp (level loading and freeing, the loading screen),
// pim2mainBoot.cpp (the logo movies and the legal screen before level 1).
#pragma once

#include "core/fileio.h"
#include "game/GameApplication.h"
#include "game/pim2mainPages.h"
#include "ui/keyCfgMenu.h"
#include "ui/menu.h"

class Actor;
class eBitmap;
class eMaterial;
class eNode;
class eOrtho2D;

// The most levels a list may hold: the menus keep one level entry each.
constexpr int MAX_LEVELS = 31;

class ePim2Gamelet : public eGameApplication,
                     public eMenuListener,
                     public eFS::FileOpenCallback,
                     public eFS::StreamProgressCallback {
    E_TYPE(ePim2Gamelet)
    E_HANDLER()
public:
    // Menu command codes: what a menu entry, a script's "loadLevel" or the
    // load test leaves in _menuRequest, carried out by processMenu at the end
    // of the frame. A level number (1 to the list's count) loads that level.
    enum : int {
        MENU_RESTART = 768,
        MENU_NOTHING = 769,
        MENU_QUICK_SAVE = 770,
        MENU_QUIT = 771,
        MENU_NEXT_LEVEL = 772,
        MENU_BACK_TO_HUB = 773,
        MENU_RELOAD = 774,
        MENU_NEW_GAME = 775,
        MENU_ABANDON = 776,
        MENU_KEY_C = 777,
        MENU_LOAD_GAME = 784,
        MENU_SAVE_GAME = 785,
        MENU_SLOT_FIRST = 1024,
        MENU_SLOT_LAST = 1029,
        MC_CONFIG_ENTER = 1440,
        MC_CONFIG_ACCEPT = 1441,
        MC_CONFIG_CANCEL = 1442,
        MENU_VOLUMES_RESTORE = 1456,
        // Carried by titles, question lines and entries that only open a page.
        MENU_NO_COMMAND = 1689,
        MENU_DEBUG_FM_10 = 2304,
        MENU_DEBUG_FM_11 = 2305,
        MENU_DEBUG_FM_00 = 2306,
        MENU_DEBUG_PLOT_FIRST = 2320,
        MENU_DEBUG_PLOT_LAST = 2332,
        MC_ASK_YES = 4662,
        MC_ASK_NO = 4663,
        MENU_VOLUMES_ENTER = 23282,
        MENU_PANEL_NEXT_LEVEL = 43697,
        MC_STATISTIC_BACK_TO_HUB = 43699,
        MENU_PANEL_NEXT_LEVEL_HUB = 43705,
        MENU_PANEL_ACCEPT = 43707,
    };
    // What the menu node tells its listener when it becomes active or
    // inactive; every other code is a command.
    static constexpr unsigned MENU_BECAME_ACTIVE = 0xFFF10000u;
    static constexpr unsigned MENU_BECAME_INACTIVE = 0xFFF20000u;
    // The first level's name when the list begins with the front-end level.
    static constexpr const char* kFrontEndLevelName = "21_ladownia";
    // The numbers of the slot entries of the save and load pages.
    static constexpr int kSlotCount = 6;

    // Constructs every member and sets the engine's dump switches.
    ePim2Gamelet();
    // The members in reverse order, then the game base.
    ~ePim2Gamelet() override;

    // --- The object (pim2main.cpp) ---
    void onKey(int key) override;
    // First call: the boot sequence, then the start level. Then the game
    // base's frame, the menu node, the cheat input or play time, and the
    // cheats' results.
    void tick(float dt) override;
    // Presents the frame, then a load-test step and the pending menu command.
    void postTick() override;
    void update(float dt, float t) override;
    void draw() override;
    // "-loadtest", "-lqt", "-novs", "-nohero", "-fc", "-gcn", "-ps2",
    // "-xbox", after the game base and the level list have declined.
    bool parseOption(eString option) override;
    // The level list, memory card, font, texts and menus, in that order;
    // fatal for an empty level list.
    bool init() override;
    // The game base's restart, then the level-dependent menu entries.
    void restart() override;
    // Frame statistics at frames 18, 44 and 55.
    void postFrame() override;

    // The menu's listener: 0xFFF10000 and 0xFFF20000 freeze and unfreeze the
    // game, 775 starts a new game, anything else becomes the pending menu
    // command (low 16 bits). Returns 1.
    int menuCallback(int code) override;
    // One frame of the load test: after 11 idle frames the next level, after
    // the last one the item file and quit.
    virtual void makeLoadTest();
    // The level-dependent entries of the main page shown or hidden for
    // _loadedLevel: after every load and restart.
    void updateMenuForLevel();

    // --- The boot sequence (pim2mainBoot.cpp) ---
    // The two logo movies, then the legal screen (3 s, not skippable).
    void prepareDemo();
    // Plays path + "_ntsc.thp" when the console runs NTSC, else path +
    // "_pal.thp", full screen to its end; the motion blur off around it.
    void playMovie(const char* path);
    // The picture full screen through the loading screen, covered by black
    // that lifts over fadeIn seconds, stays off for hold and comes back over
    // fadeOut, at 60 or 50 frames a second. A skippable one stops early on A
    // pressed after being seen up, or on Start.
    void showFullscreenBitmap(eRef<eBitmap> picture, float fadeIn, float hold, float fadeOut, bool skippable);
    // Set before the boot sequence runs: it runs once a program run, however
    // many application objects there are (tests put it back).
    static bool _BootShown;

    // --- Level loading and freeing, the loading screen (pim2mainLoad.cpp) ---
    // The base's level load by archive name stays reachable beside the
    // numbered one.
    using eGameApplication::loadLevel;
    // Frees the current level and loads level n (1 to the list's count).
    virtual void loadLevel(int n);
    // Releases everything level-bound; _loadedLevel becomes -1.
    virtual void freeLevel();
    // The archive becomes the scene, then the hero of misc.ini's
    // "heroScript" joins it.
    void loadScene(const char* name) override;
    // The name of the loaded level's list entry.
    eString getLevelName();
    // The compiled bitmap at that path, or null.
    eRef<eBitmap> loadImage(eString path);
    // Starts the loading screen with that picture (null: no texture), unless
    // no frame has been drawn since the previous one began.
    void beginLoadingScreen(eBitmap* picture);
    // Draws and presents one loading frame; progress below 0 hides the bar
    // and its texts.
    void tickLoadingScreen(float progress, bool runSpritePass, float brightness);
    // Ends the loading screen: the callbacks off, its materials released.
    void endLoadingScreen();
    // Empty on this console; called after every callback-driven loading frame.
    virtual void removeLoadingBitmapsPS2();
    // The file system's callback forwards to the class's own operation.
    void notifyFileOpen(const char* name) override;
    virtual void notifyFileOpen();
    void notifyStreamProgress(int position, int total) override;

    // --- The menus (pim2mainMenus.cpp) ---
    // Builds every page and entry once, at init; fatal above MAX_LEVELS levels.
    void setupMenu();
    void setupConfigMenu();
    void setupPS2AndXboxConfig();
    void setupLoadSaveMenu();
    // Carries out _menuRequest and clears it.
    void processMenu();

    // Level numbers: 1-based positions in the level list; -1 for none.
    int _loadedLevel = -1;
    int _startLevel = -1;
    bool _loadTestRunning = false;
    int _loadTestLevel = 0;
    int _hubLevelNumber = 0;
    eRef<eOrtho2D> _menuOrtho;
    eRef<eMenu> _menu;

    // The menu pages and their entries, built by setupMenu.
    eMainMenu _mainMenu;
    eMenuItem _restartItem;
    eMenuItem _newRaceItem;
    // The main page's new-game entry (the page points at it).
    eMenuItem _newGameItem;
    eMenuItem _loadGameItem;
    eMenuItem _saveGameItem;
    eMenuItem _backToHubItem;
    eMenuItem _abandonItem;
    eMenuItem _creditsItem;
    eMenuItem _nextLevelItem;
    eMenuItem _chooseLevelItem;
    eMenuItem _chooseBonusLevelItem;
    eMenuItem _optionsItem;

    eMenuItemGroup _levelMenu;
    eMenuItemGroup _bonusLevelMenu;
    eMenuItem _levelItems[MAX_LEVELS];

    eMenuItemGroup _abandonMenu;
    eMenuItem _abandonQuestion;
    eMenuItem _abandonYes;
    eMenuItem _abandonNo;
    eMenuItemGroup _backToHubMenu;
    eMenuItem _backToHubQuestion;
    eMenuItem _backToHubYes;
    eMenuItem _backToHubNo;

    eSaveMenuGroup _loadMenu;
    eMenuItem _loadTitle;
    eMenuItem _loadSlots[kSlotCount];
    eMenuItem _loadCancel;
    eSaveMenuGroup _saveMenu{true};
    eMenuItem _saveTitle;
    eMenuItem _saveSlots[kSlotCount];
    eMenuItem _saveCancel;

    eMenuItemGroup _configMenu;
    eMenuItem _configTitle;
    eMenuItem _vibrationItem;
    eVibrationOnOff _vibrationOnOff;
    eMenuItem _soundVolumeItem;
    eSoundVolumeCounter _soundVolume;
    eMenuItem _musicVolumeItem;
    eMusicVolumeCounter _musicVolume;
    eMenuItem _stereoItem;
    eSoundModeMenuItem _soundMode;
    eMenuItem _configAccept;
    eMenuItem _configCancel;
    // The screen-position page, offered by the other consoles' builds.
    eSCMenu _screenPosMenu;

    eNoPadMenu _noPadMenu;

    int _menuRequest = 0;
    eRef<eOrtho2D> _orthoNode;
    eRef<Actor> _uiActor;
    bool _frameDrawn = true;
    bool _fewLevels = false;
    bool _frontEndPresent = false;
    bool _loadingActive = false;
    int _fileOpenCount = 0;
    eRef<eMaterial> _smallLogo;
    bool _scaleTexturesForTest = false;
    bool _levelStatsPending = false;
    int _levelStatsPage = 0;
    // The scene's "global_env" environment, or the scene itself; reads null
    // once the level that held it is gone.
    eWeakRef<eNode> _globalEnv;
    eRef<eMaterial> _loadingImage;
    eRef<eMaterial> _loadingChecker;
    eRef<eMaterial> _loadingBar;

    // Options other parts of the game read: "-nohero" and "-fc" make the
    // loader fly a free camera instead of following the hero; "-novs" skips
    // the visibility sets.
    bool _freeCamera = false;
    bool _noVS = false;

    // The cheat results, each flag cleared once served: the next level
    // opened and loaded, the load test started, every level opened. Run by
    // tick and by every level load.
    void serveCheatResults();
    // "activateNextLevel": opens the level after the loaded one while that is
    // below 23 and the list holds at least 23 levels.
    void activateNextLevel();

    // The load test's idle frames and whether it has finished, for the whole
    // run (tests put them back).
    static int _LoadTestIdleFrames;
    static bool _LoadTestFinished;

private:
    // The first tick boots and loads the start level.
    bool _firstTick = true;
    // Frame times summed for the statistics between frames 18 and 44.
    float _statsSums[7] = {};
    int _statsFrames = 0;
};

extern unsigned ePim2Gamelet_ClassID;

// Registers the game's, AI, particle and extra gadget classes and returns a
// new application; never null.
eApplication* create();
