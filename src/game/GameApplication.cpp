/*
 * The hero, the checkpoint and the remembered start point name are the state shared here. A
 * restart, whether from a request or a developer key, puts the hero at the checkpoint if there is
 * one, or else searches the scene for a start point by name, and then runs the engine's restart.
 * Loading a level carries a held hero from the old scene to the new one and forgets the
 * checkpoint. Creating an observer and quick saving both depend on whether a hero exists, and fall
 * back to the engine's versions without one.
 */
#include "game/GameApplication.h"

#include "collision/ALBox.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "game/camera/GameCamera.h"
#include "render/Observer.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "ui/fonts.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Developer keys: special keys are 4096 + n.
enum : int {
    KEY_DETACH_CTRL = 33,
    KEY_ORTHO_VIEW = 36,
    KEY_OBSERVER_ONLY_QUICK_SAVE = 42,
    KEY_ATTACH_CTRL = 64,
    KEY_SWALLOWED = 'd',
    KEY_HERO_TO_VIEW = 'k',
    KEY_HERO_TO_ORIGIN = 'x',
    KEY_FIRST_START = 4101,
    KEY_PREVIOUS_START = 4102,
    KEY_NEXT_START = 4103,
    KEY_LAST_START = 4104,
};

// The name mode 1 starts below: "pim" and ten capital X, above every start
// point name the levels use.
const char kFirstStartBound[] = "pimXXXXXXXXXX";
const char kLastStartBound[] = "pim";
const char kRestartLine[] = "  -------------------------------.restart.-------------------------------\n";

// Finds the start point the search mode asks for among checkpoint actors and
// hero proxies. Comparisons are strict, so of equal names the first met in
// pre-order stays.
class FindHeroProxy : public eTraverseAction {
public:
    explicit FindHeroProxy(int mode) : mode(mode) {}

    int action(eNode* node) override
    {
        if (!isCandidate(node))
            return 0;
        const char* n = *node->name;
        switch (mode) {
        // The bound drops to each smaller name taken. With pim03, pim01 and pim02 met in that
        // order, pim03 and then pim01 are taken, and pim02 fails because it is not below pim01.
        case eGameApplication::START_FIRST:
            if (std::strncmp(n, "pim", 3) == 0 && std::strcmp(n, *best) < 0)
                take(node, true);
            break;
        // The reverse of the first search: the bound rises with each name taken, so the greatest
        // name is held at the end.
        case eGameApplication::START_LAST:
            if (std::strcmp(n, *best) > 0)
                take(node, true);
            break;
        // Here the bound must stay at the current start while the found node closes in on it,
        // hence no raising. From pim02, meeting pim05, pim03 and pim04 takes pim05, then pim03,
        // and refuses pim04.
        case eGameApplication::START_NEXT:
            if (std::strcmp(n, *best) > 0 && (!found || std::strcmp(n, *found->name) < 0))
                take(node, false);
            break;
        // Looks for the greatest name below the current start. From the lowest name nothing
        // matches, found stays null and the hero is not placed anew.
        case eGameApplication::START_PREVIOUS:
            if (std::strcmp(n, *best) < 0 && (!found || std::strcmp(n, *found->name) > 0))
                take(node, false);
            break;
        default:
            break;
        }
        return 0;
    }

    eNode* found = nullptr;
    eString best;
    int mode;

private:
    static bool isCandidate(eNode* node)
    {
        // Only actors and proxies can pass, and putHeroAtHeroProxy casts its find to a transform
        // on the strength of that. A further kind of candidate would have to be a transform too.
        if (node->instanceOf(&Actor::_TypeInfo))
            return static_cast<Actor*>(node)->isKindOf("Checkpoint");
        if (node->instanceOf(&eProxy::_TypeInfo))
            return static_cast<eProxy*>(node)->category == eProxy::HERO;
        return false;
    }
    void take(eNode* node, bool raiseBest)
    {
        found = node;
        if (raiseBest)
            best = node->name;
    }
};

void sendPlain(eObject* from, eObject* to, const char* name)
{
    eMsg msg(name);
    from->send(to, &msg);
}

eGameCamera* asGameCamera(eObserver* o)
{
    // Null stands both for no observer and for one of another type, so callers need a single test.
    return o && o->instanceOf(&eGameCamera::_TypeInfo) ? static_cast<eGameCamera*>(o) : nullptr;
}

} // namespace

eGameApplication::eGameApplication() = default;

eGameApplication::~eGameApplication()
{
    if (observer)
        observer->setALBox(nullptr);
    checkpoint = nullptr;
    hero = nullptr;
}

// ---- requests and checkpoints

void eGameApplication::tick(float dt)
{
    serveRequest();
    eApplication::tick(dt);
}

void eGameApplication::serveRequest()
{
    if (request == REQUEST_RESTART)
        restart();
    else if (request == REQUEST_SAVE_STATE)
        scene->commit();
    // Cleared only after serving, so a request made while the restart or commit is running is
    // dropped instead of being kept for the next frame.
    request = REQUEST_NONE;
}

void eGameApplication::requestSaveState()
{
    if (request == REQUEST_NONE)
        request = REQUEST_SAVE_STATE;
}

void eGameApplication::requestRestart()
{
    if (request == REQUEST_NONE)
        request = REQUEST_RESTART;
}

void eGameApplication::setCheckpoint(Actor* a)
{
    // Setting the current checkpoint again sends no messages.
    if (a == checkpoint)
        return;
    // The old checkpoint is told before the field changes and the new one after it. Passing null
    // just activates the old one and leaves none current.
    if (checkpoint)
        sendPlain(this, checkpoint, "activate");
    checkpoint = a;
    if (checkpoint)
        sendPlain(this, checkpoint, "deactivate");
}

// ---- restart and start points

void eGameApplication::restart()
{
    printAndLog(kRestartLine);
    // A checkpoint takes precedence over the start point search, so code that wants the search to
    // decide has to clear the checkpoint first, as the start point keys do.
    if (checkpoint)
        putHeroAt(checkpoint);
    else
        putHeroAtHeroProxy();
    // Without a hero the observer is the engine's own, so a game camera is expected only when
    // there is a hero.
    if (hero) {
        if (eGameCamera* camera = asGameCamera(getObserver()))
            camera->preRestart();
        else
            dprintf("Assertion failed: !getObserver()->isA(eGameCamera)");
    }
    eApplication::restart();
}

void eGameApplication::putHeroAt(eTransform* t)
{
    const eSRP& at = t->getWorldSRP();
    std::printf("PlayerStart <%s> found at (%g, %g, %g)\n", *t->name, double(at.position.x), double(at.position.y),
                double(at.position.z));
    if (!hero)
        return;
    sendPlain(this, hero, "reset_gravity");
    // The start point supplies position and rotation, while the hero keeps its own scale.
    // Otherwise a checkpoint scaled by 2 would double the hero's size.
    eSRP placed = at;
    placed.scale = hero->local.scale;
    hero->setInitialSRP(placed);
    // The placement is in world terms; what setWorld returns for it is kept as the local one.
    hero->local = hero->setWorld(placed);
    if (observer)
        observer->attachCtrl(nullptr);
}

void eGameApplication::putHeroAtHeroProxy()
{
    if (!hero)
        return;
    FindHeroProxy find(startSearchMode);
    // First and last start from fixed bounds and ignore the stored name. Next and previous go on
    // from the stored name, so it is left as it is for them.
    if (startSearchMode == START_FIRST)
        _playerStart = kFirstStartBound;
    else if (startSearchMode == START_LAST)
        _playerStart = kLastStartBound;
    else
        std::printf(" *_playerStart %s\n", *_playerStart);
    find.best = _playerStart;
    if (scene)
        scene->traverse(find);
    if (!find.found) {
        std::printf("no PlayerStart found.\n");
        return;
    }
    // Every candidate is a transform: an actor or a proxy.
    putHeroAt(static_cast<eTransform*>(find.found));
    // Becomes the bound of a later next or previous search: after landing on pim02, next looks
    // above pim02.
    _playerStart = find.found->name;
}

// ---- levels, hero and observer

void eGameApplication::loadLevel(eString name, bool quickLoadFlag)
{
    levelName = name;
    // The checkpoint is an actor of the level being left; if it were kept, the next restart would
    // put the hero at its old place.
    checkpoint = nullptr;
    if (observer)
        observer->setALBox(nullptr);
    // The hero outlives the level, so it is taken out of the old scene before the load replaces
    // that, and attached to the new one afterwards.
    if (hero && hero->parent)
        hero->parent->detachChild(hero);
    load(*(name + ".ar"), true, 0xFFFFFFFFu, true);
    if (hero)
        scene->attachChild(hero, 0);
    if (quickLoadFlag)
        quickLoad();
    // A developer key may have left another mode behind; a new level opens at its first start
    // point regardless.
    startSearchMode = START_FIRST;
    putHeroAtHeroProxy();
}

void eGameApplication::loadHero(eString script, bool makeObserver, ePoint3)
{
    deleteHero();
    displayLoadingScreen();
    hero = Actor::load(*script);
    hero->setName("$hero");
    scene->attachChild(hero, 0);
    // The hero must be assigned by now, because createObserver makes a game camera only when it
    // finds one.
    if (makeObserver)
        createObserver();
    // A second listener says so itself.
    eRef<eListener> listener(new eListener);
    listener->setName("$listener");
    hero->attachChild(listener, -1);
    hero->setInitialSRP(hero->local);
}

void eGameApplication::deleteHero()
{
    // An assertion, not a deleter: whoever frees a level drops the hero
    // before it gets here.
    if (hero)
        errorf("eGameApplication::deleteHero");
}

eNode* eGameApplication::getHero()
{
    return hero;
}

void eGameApplication::setHero(Actor* a)
{
    if (a != hero)
        hero = a;
    // Runs even when the hero is unchanged, so each call renews the observer. A null hero brings
    // back the engine's.
    createObserver();
}

void eGameApplication::createObserver()
{
    if (!hero) {
        eApplication::createObserver();
        return;
    }
    // The old observer has to leave the scene before the reference is overwritten, or it would
    // stay there beside the new camera.
    if (observer && observer->parent)
        observer->parent->detachChild(observer);
    observer = new eGameCamera(eString("camera"));
    observer->setName("$observer");
    scene->attachChild(observer, -1);
    observer->attachCtrl(nullptr);
    const ePoint3 p = observer->local.position;
    const ePoint3 reach(50.0f, 50.0f, 50.0f);
    // The box reaches 50 units to each side of the camera's starting position: with x at 10 it
    // spans -40 to 60.
    new eALBox(observer, eBox3(p - reach, p + reach));
    observer->noCollisionFlags = 0xFF;
}

// ---- developer keys

void eGameApplication::onKey(int key)
{
    switch (key) {
    case KEY_DETACH_CTRL:
        if (observer)
            observer->detachCtrl();
        return;
    case KEY_ATTACH_CTRL:
        if (observer)
            observer->attachCtrl(nullptr);
        return;
    case KEY_HERO_TO_VIEW:
        if (!observer)
            return;
        observer->detachCtrl();
        if (hero) {
            // The hero lands 128 units ahead of the view: from (0, 0, 10) with the unit direction
            // (1, 0, 0) it goes to (128, 0, 10). Writing the positions directly leaves the
            // bounding sphere out of date, so it is marked dirty next.
            hero->local.position = hero->world.position =
                observer->local.position + observer->direction * 128.0f;
            hero->dirtySphBound();
            sendPlain(this, hero, "reset_gravity");
        }
        observer->attachCtrl(nullptr);
        return;
    case KEY_ORTHO_VIEW: {
        if (!observer)
            return;
        const eQuat q = hero ? hero->world.rotation : eQuat::identityQuat;
        const ePoint3 p = hero ? hero->world.position : ePoint3(0.0f, 0.0f, 0.0f);
        // Negating the vector part gives the conjugate, which is the inverse for a rotation of
        // unit length.
        const eQuat inverse(-q.x, -q.y, -q.z, q.w);
        // The toggle count steps through three views, so counts 1, 2 and 3 give case 1, case 2 and
        // the default. Case 1 looks straight down from 130 units above the hero, or above the
        // origin without one.
        switch (egetKeyToggleCount(KEY_ORTHO_VIEW) % 3) {
        case 1:
            observer->setDir(ePoint3(0.0f, 0.0f, -1.0f));
            observer->local.position = p + ePoint3(0.0f, 0.0f, 130.0f);
            break;
        case 2:
            observer->setDir(inverse * ePoint3(1.0f, 0.0f, 0.0f));
            observer->local.position = p + q * ePoint3(-130.0f, 0.0f, 0.0f);
            break;
        default:
            observer->setDir(inverse * ePoint3(0.0f, 1.0f, 0.0f));
            observer->local.position = p + q * ePoint3(0.0f, -130.0f, 0.0f);
            break;
        }
        // The view is no game camera's: quick saves keep to the observer.
        esetKeyToggleCount(KEY_OBSERVER_ONLY_QUICK_SAVE, 1);
        defaultOrthoObserver();
        eApplication::onKey(key);
        return;
    }
    case KEY_SWALLOWED:
        // Returning here keeps this key from reaching the engine's handler.
        return;
    case KEY_HERO_TO_ORIGIN:
        if (hero) {
            hero->local.position = ePoint3(0.0f, 0.0f, 50.0f);
            hero->dirtySphBound();
        }
        return;
    case KEY_FIRST_START:
    case KEY_PREVIOUS_START:
    case KEY_NEXT_START:
    case KEY_LAST_START: {
        // Ordered by key code, not by the values of the modes: 4103 - 4101 is 2, which picks
        // START_NEXT. The four key codes must stay consecutive for this.
        static const int modes[] = {START_FIRST, START_PREVIOUS, START_NEXT, START_LAST};
        startSearchMode = modes[key - KEY_FIRST_START];
        // A checkpoint would win over the search in restart, and the mode just chosen would have
        // no effect.
        checkpoint = nullptr;
        restart();
        return;
    }
    default:
        eApplication::onKey(key);
        return;
    }
}

// ---- quick save and quick load

bool eGameApplication::observerOnlyQuickSave()
{
    // The low bit tells whether the count is odd. The orthographic view sets the count to 1, so
    // saves leave the hero out; a count of 2 brings it back, provided hero and observer both
    // exist.
    return (egetKeyToggleCount(KEY_OBSERVER_ONLY_QUICK_SAVE) & 1) || !hero || !observer;
}

eString eGameApplication::quickSavePath() const
{
    return eFS::getCommonPath() + quickLoadPath();
}

eString eGameApplication::quickLoadPath() const
{
    // The level's name is part of the file name, so "level15" ends in "level15.qs" and levels do
    // not overwrite each other's quick saves.
    return eFS::getBuildPath() + levelName + ".qs";
}

void eGameApplication::quickSave()
{
    if (observerOnlyQuickSave()) {
        eApplication::quickSave();
        return;
    }
    eArchive ar;
    ar.saveBegin(kQuickSaveVersion, true);
    // Observer first, then hero, both for the references and for the data. quickLoad repeats this
    // order, and a change to one without the other would read the camera's data into the hero.
    ar.addRef(static_cast<eSerializable*>(observer));
    ar.addRef(static_cast<eSerializable*>(hero));
    observer->serialize(ar);
    hero->serialize(ar);
    ar.saveClose();
    // The file service puts the common path in front of every name it
    // writes, as it does for every name it opens, so it is handed the name
    // the quick load reads. A failed write has been warned about there and
    // is not logged as saved.
    if (!ar.save(*quickLoadPath()))
        return;
    logStream() << "archive '" << *quickSavePath() << "' saved.\n";
}

void eGameApplication::quickLoad()
{
    if (observerOnlyQuickSave()) {
        eApplication::quickLoad();
        return;
    }
    const eString path = quickLoadPath();
    eArchive ar;
    ar.load(*path);
    ar.loadBegin(kQuickLoadMinVersion, kQuickSaveVersion, true);
    // The live observer and hero are read into, not replaced, so pointers to them stay good across
    // a quick load.
    ar.addRef(static_cast<eSerializable*>(observer));
    ar.addRef(static_cast<eSerializable*>(hero));
    observer->serialize(ar);
    hero->serialize(ar);
    ar.loadClose();
    // Sent once the archive is closed, when both objects have been read in full; the camera's own
    // follow-up comes after the hero's.
    sendPlain(this, hero, "quickLoadNotification");
    if (eGameCamera* camera = asGameCamera(observer))
        camera->postQuickSaveLoad();
    logStream() << "archive '" << *path << "' loaded.\n";
}

// ---- the engine's operations passed through

void eGameApplication::postWindowOpen()
{
    eApplication::postWindowOpen();
}

void eGameApplication::update(float dt, float t)
{
    eApplication::update(dt, t);
}

void eGameApplication::draw()
{
    eApplication::draw();
}

bool eGameApplication::parseOption(eString)
{
    // This layer knows no options of its own; a derived application overrides it to take some.
    return false;
}

bool eGameApplication::init()
{
    createTheFont();
    return eApplication::init();
}
