// verifydemo ok|bad|mbr: a small level built in code and checked as a level
// loader checks a loaded level: the verify line, then the scene verifier,
// which runs the state-machine hazard checker when it finds nothing.
//
// level { hero, door, lamp }: the hero's script shows the lamp as it
// begins, and its update code sends "open" to the door, whose script takes
// it from any actor of the class Hero.
//   ok   every check passes: nothing more is printed, the status is 0.
//   bad  the hero also sends the door "lock" and the lamp "jump", which no
//        class, gadget or handler takes: two warning blocks, then the fatal
//        "verifier: there are 2 warning(s).".
//   mbr  every send is taken, but the hero opens the door as its root state
//        is entered, and the door greets the hero as its own is: a PROBLEM
//        (the door begins after the hero) and a HAZARD (the hero began
//        before it), then the fatal "mbr: there are 2 warning(s).".
#include "scriptLevel.h"
#include "scene/Pivot.h"
#include "script/When.h"
#include "script/verify.h"
#include "stateTree.h"

#include <cstdio>
#include <cstring>
#include <iostream>

using namespace levelcheck;

int main(int argc, char** argv)
{
    const char* mode = argc == 2 ? argv[1] : "";
    const bool bad = std::strcmp(mode, "bad") == 0, mbr = std::strcmp(mode, "mbr") == 0;
    if (!bad && !mbr && std::strcmp(mode, "ok") != 0) {
        std::fputs("usage: verifydemo ok|bad|mbr\n", stderr);
        return 1;
    }

    // The hero's node table: 0 the door, 1 the lamp; the door's: 0 the hero.
    Namespace* heroScript = newScript("Hero", 2);
    auto* update = new BlockInstruction;
    update->add(sendTo("door", 0, "open"));
    if (bad) {
        update->add(sendTo("door", 0, "lock"));
        update->add(sendTo("lamp", 1, "jump"));
    }
    auto* enter = new BlockInstruction;
    enter->add(sendTo("lamp", 1, "show"));
    if (mbr)
        enter->add(sendTo("door", 0, "open"));
    heroScript->setEnterCode(enter);
    State* idle = addState(heroScript, "Idle", true);
    idle->setUpdateCode(update);
    idle->addWhen(new WorldWhen("greet", new EmptyVoidInstruction));

    Namespace* doorScript = newScript("Door", 1);
    State* closed = addState(doorScript, "Closed", true);
    closed->addWhen(new ActorClassWhen("Hero", "open", new EmptyVoidInstruction));
    if (mbr)
        closed->setEnterCode(sendTo("hero", 0, "greet"));

    eRef<eGroup> level(new eGroup("level", nullptr));
    Actor* hero = addActor(level, "hero", heroScript);
    Actor* door = addActor(level, "door", doorScript);
    ePivot* lamp = new ePivot("lamp", level);
    hero->nodes[0] = door;
    hero->nodes[1] = lamp;
    door->nodes[0] = hero;

    std::cout << "  -------------------------------.verify.-------------------------------" << std::endl;
    verifyScene(level);
    return 0;
}
