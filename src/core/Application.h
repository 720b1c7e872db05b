// eApplication: the engine's frame driver, one instance for the whole run (the
// game's application derives from it). It owns the scene, the draw context and
// the observer; turns each measured frame time into one draw and a whole
// number of equal scene-update sub-steps; keeps the post-draw callbacks;
// offers the developer options to itself and then to every registered class;
// loads a scene archive as the current scene; saves and restores the observer
// for developers; and keeps the frame statistics that the debug overlay and
// the game's post-frame hook read.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/String.h"
#include "core/lang.h"

class eDrawContext;
class eNode;
class eObserver;
class eScene;

// Objects that draw over the finished scene, called after its draw passes in
// registration order.
class ePostDrawCallback {
public:
    virtual void postDraw(eDrawContext*) {}

protected:
    ~ePostDrawCallback() = default;
};

// The last frame time given to tick; the seconds of the last update sub-step
// and of the last draw.
extern float eApplication_tick_delta;
extern float lastUpdateTime;
extern float lastDrawTime;

// Debug curves: seven channels of 200 samples, filled once per unfrozen frame
// from the single values below (which any subsystem may set once a frame),
// each with a name; four traces of 50 points.
constexpr int kCurveSamples = 200;
constexpr int kTraceSamples = 50;
extern float userYData, userRData, userGData, userBData, userPData, userTData, userWData;
extern const char *userYName, *userRName, *userGName, *userBName, *userPName, *userTName, *userWName;
extern float userYDatas[kCurveSamples], userRDatas[kCurveSamples], userGDatas[kCurveSamples],
    userBDatas[kCurveSamples], userPDatas[kCurveSamples], userTDatas[kCurveSamples], userWDatas[kCurveSamples];
extern ePoint2 ywPadLeftStick, rwPadLeftStick, gwPadLeftStick, wwPadLeftStick;
extern ePoint2 user2dYDatas[kTraceSamples], user2dRDatas[kTraceSamples], user2dGDatas[kTraceSamples],
    user2dWDatas[kTraceSamples];

// Counters of the script runtime and the strings that the statistics read
// and zero; their owners add to them.
extern unsigned State_enter_Count, State_findProp_Count, _streq_Count, _strneq_Count;

// The sub-steps a frame of dt seconds (already scaled) is updated in:
// ceil(25·dt), so that no step is longer than 1/25 s.
int updateStepCount(float dt);

class eApplication : public eObject {
public:
    // The one application: set by the constructor, cleared by the destructor.
    static eApplication* _Current;
    static int _InstanceCount;
    // Debug-key toggle counters, indexed by key & 255.
    static unsigned char _KeyToggleCount[256];

    // Creates the scene and the draw context, and starts the sound device.
    eApplication();
    ~eApplication() override;
    eApplication(const eApplication&) = delete;
    eApplication& operator=(const eApplication&) = delete;

    // A new observer "$observer" at (0, -300, 0) in the scene, replacing the
    // old one: perspective 75°, range 16 to 220,000.
    virtual void createObserver();
    // 13 toggles the frozen flag.
    virtual void onKey(int key);
    virtual void onPassiveMouseMove(int x, int y);
    // Zooms (orthographic) or moves along the view (perspective) an observer
    // that no camera controller drives.
    virtual void onMouseWheel(int delta);
    // Drags an observer that no camera controller drives: button 0 turns it,
    // 2 moves it on the ground, 1 in the view plane.
    virtual void onMouseMove(int x, int y);
    virtual void onMouseDown(int button, int x, int y);
    virtual void onMouseUp(int button, int x, int y);
    virtual void preTick();
    // One displayed frame: the first ever runs an extra 1/60 s update before
    // drawing; then the draw, the controllers and, unless frozen, the update
    // sub-steps.
    virtual void tick(float dt);
    // Refreshes the sounds no emitter refreshed, then presents the frame.
    virtual void postTick();
    virtual void postWindowOpen();
    // Frees every geometry's display list and material, and the controllers.
    virtual void preWindowClose();
    virtual void preMainLoop();
    // One scene step: dt and t in seconds (the scene counts in 1/30 s).
    virtual void update(float dt, float t);
    virtual void draw();
    // The observer from and to "observer.ar" in the disc's common folder.
    virtual void quickLoad();
    virtual void quickSave();
    virtual eObserver* getObserver();
    // The hero actor of the game's application; the engine has none.
    virtual eNode* getHero() { return nullptr; }
    // True claims the option; the engine claims none.
    virtual bool parseOption(eString option);
    // Every option from index 1 on to parseOption, then to every registered
    // class; an unclaimed one is a warning.
    virtual void parseOptions(int count, char** list);
    // The language table, then the observer.
    virtual bool init();
    // Back to the start of the level: the debug shapes emptied, the static
    // gadgets restarted, clock 0.
    virtual void restart();
    virtual void postFrame();
    virtual eString getConfigName();
    // Build path + name becomes the scene; the observer joins it.
    virtual void loadScene(const char* name);
    virtual void displayLoadingScreen();

    // Frees the old scene, loads the new one and uploads its proxies.
    void load(const char* name, bool, unsigned flags, bool relink);
    void defaultOrthoObserver();
    void addPostDrawCallback(ePostDrawCallback* callback);
    // One not in the list changes nothing; the last one out frees the list.
    void removePostDrawCallback(ePostDrawCallback* callback);
    int postDrawCallbackCount() const { return postDrawCallbacks.length(); }

    // Holds a counted reference; null releases it.
    void setObserver(eObserver* o);
    eScene* getScene() const { return scene; }
    eDrawContext* getDrawContext() const { return drawContext; }
    bool isFrozen() const { return frozen; }
    void setFrozen(bool on) { frozen = on; }
    float getClock() const { return clock; }
    float getSubStep() const { return subStep; }

    // The frame-rate bookkeeping of a frame of dt seconds and, unless frozen,
    // one sample of each debug curve in the mode key 92 selects.
    void updateFPS(float dt);
    // The statistics graph, in a 640 × 480 projection.
    void drawFPS();

    // Frame-rate statistics.
    float lowestFPS = 999.0f, highestFPS = 0.0f, averageFPS = 0.0f;
    int framesSinceAverage = 0;
    float lastAverageTime = 0.0f, accumulatedTime = 0.0f;
    int curveSampleCount = 0;
    int secondsCounter = 0;
    // Multiplies the frame time before sub-stepping.
    float timeScale = 1.0f;

protected:
    // The loading screen, then the scene archive at that disc path becomes
    // the scene, with the observer attached.
    void loadSceneFile(const char* path);

    eRef<eObserver> observer;
    eRef<eDrawContext> drawContext;
    eRef<eScene> scene;
    eArray<ePostDrawCallback*> postDrawCallbacks;
    float clock = 0.0f;
    float subStep = 0.0f;
    unsigned mouseButtons = 0;
    int mouseY = 0, mouseX = 0;
    int passiveX = -1000, passiveY = -1000;
    bool frozen = false;
};

// For every geometry below root: its display list deleted and its material
// unloaded. Null does nothing.
void unloadMaterials(eNode* root);
