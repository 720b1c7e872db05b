#include "labArgs.h"

#include "levelLoad.h"

#include "game/camera/GameCamera.h"
#include "game/hero/padgadget.h"
#include "platform/pad_gcn.h"
#include "dvd/dvd.h"
#include "gadgets/BugFinder.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace herolab {

const char* tool = "herolab";

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", tool, what.c_str());
    std::exit(1);
}

unsigned long countArgument(const char* what, const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (!*text || *end || text[0] == '-' || errno == ERANGE || n > 1000000)
        fail(std::string(what) + " must be a whole number up to 1000000, not '" + text + "'");
    return n;
}

void loadPad(const char* file)
{
    if (!loadPadFile(tool, file))
        std::exit(1);
}

FILE* takeStandardOutput()
{
    std::fflush(stdout);
    const int fd = dup(1);
    FILE* out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out || dup2(2, 1) < 0)
        fail("cannot set the standard output aside");
    return out;
}

eRef<eScene> readLevel(const char* disc, const char* level)
{
    const std::string path = std::string(disc) + "/output/" + level;
    eRef<eScene> scene = readSceneFile(tool, path.c_str());
    if (!scene)
        std::exit(1);
    DVDHostSetRoot(disc);
    return scene;
}

namespace {

// Begins the actor whose script declares, in its root, the start marker of
// that name (an ePlayerStart gadget named so), the first in pre-order.
class BeginStartMarker : public eTraverseAction {
public:
    explicit BeginStartMarker(const char* name) : name(name) {}
    int action(eNode* node) override
    {
        if (!node->instanceOf(&Actor::_TypeInfo))
            return 0;
        auto* actor = static_cast<Actor*>(node);
        if (!actor->getNamespace())
            actor->reloadScript();
        Namespace* script = actor->getNamespace();
        if (!script)
            return 0;
        for (const GadgetDesc& g : script->getGadgets())
            if (g.name == name && g.type && g.type->isSpecializationOf(&ePlayerStart::_TypeInfo)) {
                actor->begin();
                return 2;
            }
        return 0;
    }
    eString name;
};

eNode* beginActorsUntil(eScene* scene, const char* name)
{
    BeginStartMarker walk(name);
    scene->traverse(walk);
    return scene->findNode(eString(name));
}

} // namespace

eRef<Actor> placeHero(eScene* scene, const char* level, const char* startName, const std::string& script,
                      eApplication& app)
{
    eNode* start = scene->findNode(eString(startName));
    if (!start)
        start = beginActorsUntil(scene, startName);
    if (!start || !start->instanceOf(&eTransform::_TypeInfo))
        fail(std::string(level) + " has no transform named " + startName);
    const ePoint3 at = static_cast<eTransform*>(start)->world.position;

    // Facing along the first stick (the observer looks along +y, so the
    // stick's up is +y); a stick at rest leaves the hero facing -y.
    eInputManager::create();
    eInputManager::update();
    const float stickX = eInputManager::getLX(), stickY = eInputManager::getLY();
    const eQuat facing = stickX != 0.0f || stickY != 0.0f
                             ? padYawRotation(std::atan2(-stickX, -stickY) * 57.2957763671875f)
                             : eQuat(0, 0, 0, 1);
    eRef<Actor> hero = Actor::load(script.c_str());
    hero->setName("$hero");
    hero->local = hero->setWorld(eSRP(facing, at, 1.0f));
    hero->setInitialSRP(hero->local);
    // The hero makes his follow camera current, which needs a game camera;
    // this one is never evaluated (it is in no scene), so the view the stick
    // is read against stays where it is put, behind the start looking +y.
    auto* camera = new eGameCamera(eString("Observer"));
    camera->local.position = at + ePoint3(0, -400, 200);
    camera->setPitchYaw(22, 0);
    app.setObserver(camera);
    return hero;
}

} // namespace herolab
