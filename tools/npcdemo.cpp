// npcdemo [--only NAME[,NAME...]] [--commit F] [--restart F] DISC LEVEL
// PADFILE FRAMES [START]: herolab's headless run (the level LEVEL loaded
// from the disc folder DISC as the level load does, the sample disc's hero
// at the level's transform START, "pim01" when not given, FRAMES frames of
// the game's pace on the scripted pad input PADFILE), with the hero held as
// the game application's hero, so that the creatures' gadgets find him as
// they do in the game.
//
// One CSV line per creature and frame on the standard output, after a
// header: the frame, the creature's name, its world position, its yaw (the
// heading of its forward axis, local -y, in degrees counter-clockwise from
// +x), the innermost state it is in, the goal status of its path
// controller ("-" without one), the events: the messages the creature's
// script was told during the frame, separated by blanks (its fight's among
// them: "hit", "anyAttack", "punchAttack" ...), then the hero's innermost
// state and his energy, so that each line shows what he did to the
// creature and what it did to him. The creatures are the actors that walk
// maps hold, in scene order; with --only, those whose names begin with one
// of the NAMEs (a list of names separated by commas, none of them empty),
// so that a run shows the creatures of its own course and no other. After
// a frame's creatures come the things they threw: a line for each egg of
// their egg factories that is out of its pool, from the frame it is taken
// to the one it comes back, with the pool's "taken" and "returned" among
// its events and a bomb's crosshair in place of the goal (npcdemoThrown.h).
//
// When the creatures shown include flock members (creatures holding a
// flock controller: `eFlock`, `eFlockEx` or `eFlockAway`), two columns
// follow, the same on every line of a frame: "flockGap", for each kind of
// flock with two members or more, the kind and the least horizontal
// distance between two of its members, separated by blanks ("eFlock
// 131.250 eFlockAway 60.000"; "-" with no two of one kind), and
// "flockOnWall", the count of members standing on a wall cell of their
// walk map or off it (0 while they keep to the walkable ground).
//
// Beside the creatures it shows the level's props, the actors that carry a
// prop's gadget (npcProps.h), each in its place in scene order: the
// position of a shoal is the mean of its boids', and the goal column holds
// a prop's phase. With --commit F the run asks the game, through its
// request word, to commit the scene's state after frame F, and with
// --restart F to restart the level there after frame F; the game serves
// them at the start of the next frame.
//
// What the engine prints goes to the standard error.
#include "labArgs.h"
#include "labText.h"
#include "levelLoad.h"
#include "npcProps.h"
#include "npcdemoThrown.h"

#include "ai/enemyMap.h"
#include "ai/flock.h"
#include "ai/pathCtrl.h"
#include "core/messages.h"
#include "game/GameApplication.h"
#include "game/combat/PowerUp.h"
#include "host/host.h"
#include "pad/pad.h"
#include "platform/pad_gcn.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "script/State.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kHeroScript = "characters/pim/scripts/murok.def";

// The game's layer of the application, so that the hero is the one every
// gadget asks for; the view stays where the run puts it.
class NpcApplication : public eGameApplication {
public:
    void holdHero(Actor* a) { hero = a; }
    // The level's scene, which a restart restarts.
    void holdScene(eScene* s) { scene = s; }
};

struct NpcLoad : EngineStart {
    NpcApplication app;
};

// The messages each creature's script was told this frame.
std::map<const Actor*, std::string> told;

void traceMessage(Actor* actor, eMsg* msg)
{
    // The script runtime's own questions are no events.
    if (msg->name == "enum" || msg->name == "parseOption")
        return;
    auto it = told.find(actor);
    if (it != told.end())
        it->second += (it->second.empty() ? "" : " ") + std::string(*msg->name);
}

// Every actor that a walk map holds and every prop, in scene order; held
// weakly, so that one the run destroys is left out from then on.
void collectCreatures(eNode* node, bool underMap, std::vector<eWeakRef<Actor>>& found)
{
    if (node->instanceOf(&Actor::_TypeInfo) && (underMap || isProp(static_cast<Actor*>(node))))
        found.emplace_back(static_cast<Actor*>(node));
    if (!node->instanceOf(&eGroup::_TypeInfo))
        return;
    const bool map = node->instanceOf(&eNPCMap::_TypeInfo);
    eGroup* g = static_cast<eGroup*>(node);
    for (int i = 0; i < g->children.count; ++i)
        collectCreatures(static_cast<eNode*>(g->children[i]), map, found);
}

using npcdemo::innermostState;

// The path controller the creature moves by now: the one declared nearest
// to its innermost state, as a gadget there finds its companions.
ePathCtrl* activePathCtrl(Actor* actor)
{
    for (State* outer = innermostState(actor); outer; outer = outer->getOwner())
        for (State* x = outer; x; x = x->getInherited())
            for (const GadgetDesc& d : x->getGadgets())
                if (Gadget* g = State::gadgetOf(actor, d.index); g && g->instanceOf(&ePathCtrl::_TypeInfo))
                    return static_cast<ePathCtrl*>(g);
    return nullptr;
}

std::string goalOf(Actor* actor)
{
    static const char* const kGoals[] = {"ok", "goalReached", "goalOutOfRange", "goalUnreachable", "noGround"};
    const ePathCtrl* ctrl = activePathCtrl(actor);
    if (!ctrl)
        return "-";
    const int goal = ctrl->goalStatus;
    return goal >= 0 && goal < int(std::size(kGoals)) ? kGoals[goal] : std::to_string(goal);
}

// A creature's flock controller, the class its flock is known by; null
// for a creature of no flock.
const eTypeInfo* flockKind(Actor* actor)
{
    Gadget* g = actor->findGadget(&eFlock::_TypeInfo);
    return g ? g->getType() : nullptr;
}

// The frame's "flockGap,flockOnWall" columns over the flock members.
std::string flockColumns(const std::vector<Actor*>& members)
{
    // Each kind of flock in the order its first member is shown.
    std::vector<const eTypeInfo*> kinds;
    for (Actor* m : members)
        if (std::find(kinds.begin(), kinds.end(), flockKind(m)) == kinds.end())
            kinds.push_back(flockKind(m));
    std::string gaps;
    for (const eTypeInfo* kind : kinds) {
        float gap = -1;
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j) {
                if (flockKind(members[i]) != kind || flockKind(members[j]) != kind)
                    continue;
                const ePoint3 p = members[i]->world.position, q = members[j]->world.position;
                const float d = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
                if (gap < 0 || d < gap)
                    gap = d;
            }
        if (gap < 0)
            continue;
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.3f", gaps.empty() ? "" : " ", kind->getName(), shown(gap));
        gaps += text;
    }
    int onWall = 0;
    for (Actor* m : members) {
        const eNode* parent = m->getParent();
        if (!parent || !parent->instanceOf(&eNPCMap::_TypeInfo))
            continue;
        const eNPCMap* map = static_cast<const eNPCMap*>(parent);
        int ix = 0, iy = 0;
        if (!map->getMapPos(ix, iy, m->world.position) || !map->getCell(ix, iy).passable())
            ++onWall;
    }
    return "," + (gaps.empty() ? std::string("-") : gaps) + "," + std::to_string(onWall);
}

// The name prefixes of --only, a list separated by commas; an empty list
// or an empty name ends the run.
std::vector<std::string> namePrefixes(const std::string& list)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t comma = list.find(',', from);
        const std::string name = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (name.empty())
            herolab::fail("--only needs names separated by commas, not '" + list + "'");
        out.push_back(name);
        if (comma == std::string::npos)
            return out;
        from = comma + 1;
    }
}

bool selected(const Actor* actor, const std::vector<std::string>& prefixes)
{
    if (prefixes.empty())
        return true;
    const std::string name = *actor->name;
    for (const std::string& p : prefixes)
        if (name.compare(0, p.size(), p) == 0)
            return true;
    return false;
}

// A prop's phase, else the creature's goal.
std::string goalOrPhase(Actor* actor)
{
    const std::string phase = propPhase(actor);
    return phase.empty() ? goalOf(actor) : phase;
}

// The options before the positional arguments, in any order: the name
// prefixes of --only (empty: every creature), and the frames after which
// the run asks for a commit and a restart (-1 for none).
struct Options {
    std::vector<std::string> only;
    long commit = -1, restart = -1;
};

Options takeOptions(int& argc, char**& argv)
{
    Options o;
    while (argc > 1 && std::string(argv[1]).compare(0, 2, "--") == 0) {
        const std::string option = argv[1];
        if (option != "--only" && option != "--commit" && option != "--restart")
            break;
        if (argc < 3)
            herolab::fail(option == "--only" ? "--only needs names separated by commas"
                                             : option + " needs a frame");
        if (option == "--only")
            o.only = namePrefixes(argv[2]);
        else
            (option == "--commit" ? o.commit : o.restart) = long(herolab::countArgument(option.c_str() + 2, argv[2]));
        argv += 2;
        argc -= 2;
    }
    return o;
}

// After frame f: the requests due then, served at the next frame's start.
void askRequests(eGameApplication& app, const Options& r, unsigned long f)
{
    if (long(f) == r.commit)
        app.requestSaveState();
    if (long(f) == r.restart)
        app.requestRestart();
}

} // namespace

int main(int argc, char** argv)
{
    herolab::tool = "npcdemo";
    // The CSV alone on the standard output.
    FILE* csv = herolab::takeStandardOutput();
    const Options options = takeOptions(argc, argv);
    const std::vector<std::string>& only = options.only;
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr, "usage: npcdemo [--only NAME[,NAME...]] [--commit F] [--restart F] DISC LEVEL PADFILE "
                             "FRAMES [START]\n");
        return 1;
    }
    const char* disc = argv[1];
    const unsigned long frames = herolab::countArgument("FRAMES", argv[4]);
    herolab::loadPad(argv[3]);

    NpcLoad load;
    eRef<eScene> scene = herolab::readLevel(disc, argv[2]);
    const char* startName = argc == 6 ? argv[5] : "pim01";
    // The hero first among the scene's children, as the level load puts it.
    eRef<Actor> hero = herolab::placeHero(scene, argv[2], startName, kHeroScript, load.app);
    scene->attachChild(hero, 0);
    load.app.holdHero(hero);

    Actor::_MessageTrace = &traceMessage;
    startLevel(scene, disc);
    load.app.holdScene(scene);
    std::vector<eWeakRef<Actor>> creatures;
    collectCreatures(scene, false, creatures);
    std::erase_if(creatures, [&](const eWeakRef<Actor>& c) { return !selected(c, only); });
    for (const eWeakRef<Actor>& c : creatures)
        told[c];
    npcdemo::ThrownWatch thrown(creatures, told);

    // The hero's energy, from his power-up manager; "-" without one.
    auto* powerUps = static_cast<ePowerUpManager*>(hero->findGadget(&ePowerUpManager::_TypeInfo));
    const bool withFlock =
        std::any_of(creatures.begin(), creatures.end(), [](const eWeakRef<Actor>& c) { return flockKind(c); });
    std::fprintf(csv, "frame,name,x,y,z,yaw,state,goal,events,hero,energy%s\n",
                 withFlock ? ",flockGap,flockOnWall" : "");
    for (unsigned long f = 0; f < frames; ++f) {
        load.app.serveRequest();
        eInputManager::update();
        for (auto& t : told)
            t.second.clear();
        // A frame of the game at 60 Hz: half a step of the animations.
        scene->update(0.5f, 0.5f * float(f));
        hostAdvanceFrame();
        const State* heroState = innermostState(hero);
        const std::string energy = powerUps ? std::to_string(powerUps->energy) : "-";
        std::vector<Actor*> members;
        for (Actor* c : creatures)
            if (c && flockKind(c))
                members.push_back(c);
        const std::string flockText = withFlock ? flockColumns(members) : "";
        for (Actor* c : creatures) {
            if (!c)
                continue;
            const ePoint3 p = propPosition(c);
            const State* state = innermostState(c);
            std::fprintf(csv, "%lu,%s,%.3f,%.3f,%.3f,%.3f,%s,%s,%s,%s,%s%s\n", f, *c->name, shown(p.x), shown(p.y),
                         shown(p.z), yawDegrees(c->world.rotation), state ? *state->getName() : "-",
                         goalOrPhase(c).c_str(), told[c].c_str(), heroState ? *heroState->getName() : "-",
                         energy.c_str(), flockText.c_str());
        }
        thrown.print(csv, f, std::string(heroState ? *heroState->getName() : "-") + "," + energy);
        askRequests(load.app, options, f);
    }
    Actor::_MessageTrace = nullptr;
    if (std::fflush(csv) != 0) {
        std::fprintf(stderr, "npcdemo: writing failed\n");
        return 1;
    }
    return 0;
}
