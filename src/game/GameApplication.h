// eGameApplication: the game's layer of the application frame, between the
// engine's eApplication and the game's own application object. It owns the
// hero and the current checkpoint, loads a level archive by name and puts the
// hero at a start point in it, serves the two deferred requests (commit the
// scene's state, restart at the last checkpoint) at the start of a frame,
// makes the game camera the observer, hangs the sound listener under the
// hero, answers the developer keys, and quick-saves and quick-loads the hero
// with the camera. Not registered: the one instance is the application.
#pragma once

#include "core/Application.h"
#include "core/Point.h"

class Actor;
class eTransform;

class eGameApplication : public eApplication {
public:
    // Requests of the request word.
    enum { REQUEST_NONE = 0, REQUEST_SAVE_STATE = 1, REQUEST_RESTART = 2 };
    // Start-point search modes: first, last, next, previous name.
    enum { START_FIRST = 1, START_LAST = 2, START_NEXT = 3, START_PREVIOUS = 4 };
    // The quick save's archive version, and the oldest it reads.
    static constexpr int kQuickSaveVersion = 137;
    static constexpr int kQuickLoadMinVersion = 42;

    eGameApplication();
    // The observer's box removed, then the references and strings released.
    ~eGameApplication() override;

    void createObserver() override;
    void onKey(int key) override;
    // Serves the request word, then the engine's frame.
    void tick(float dt) override;
    void postWindowOpen() override;
    void update(float dt, float t) override;
    void draw() override;
    void quickLoad() override;
    void quickSave() override;
    bool parseOption(eString option) override;
    bool init() override;
    void restart() override;

    // The hero from that script as "$hero", the first child of the scene
    // root, with the listener under it; the point is not used, the start
    // point decides.
    virtual void loadHero(eString script, bool makeObserver, ePoint3 point);
    // name + ".ar" becomes the scene; with quickLoadFlag the quick save is
    // loaded before the hero goes to the first start point.
    virtual void loadLevel(eString name, bool quickLoadFlag);
    // Fatal while a hero is still held: whoever frees a level drops the hero
    // first.
    virtual void deleteHero();
    eNode* getHero() override;
    virtual void setHero(Actor* a);

    // The first request of a frame wins; later ones are dropped.
    void requestSaveState();
    void requestRestart();
    // What tick does first: the restart or the scene's commit asked for,
    // then no request.
    void serveRequest();
    int getRequest() const { return request; }

    void setCheckpoint(Actor* a);
    Actor* getCheckpoint() const { return checkpoint; }
    Actor* heroActor() const { return hero; }

    void putHeroAt(eTransform* t);
    void putHeroAtHeroProxy();

    const eString& getLevelName() const { return levelName; }
    const eString& getPlayerStart() const { return _playerStart; }
    int getStartSearchMode() const { return startSearchMode; }
    void setStartSearchMode(int mode) { startSearchMode = mode; }
    void setPlayerStart(const eString& name) { _playerStart = name; }

    // The quick save's path: common path + build path + level + ".qs" for
    // saving; without the common path, which the file service adds when it
    // opens a file, for loading.
    eString quickSavePath() const;
    eString quickLoadPath() const;

protected:
    // Odd toggle count of key 42 (the orthographic developer view), no hero
    // or no observer: the engine's observer-only quick save and load.
    bool observerOnlyQuickSave();

    eRef<Actor> hero;
    eString levelName;
    eString _playerStart;
    int startSearchMode = START_FIRST;
    eRef<Actor> checkpoint;
    int request = REQUEST_NONE;
};
