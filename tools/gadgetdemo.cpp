// gadgetdemo [--wav FILE] DISC SCENARIO [OUT]: loads a level of the disc headless as the
// level load does (tools/levelLoad), puts the sample disc's hero
// (characters/pim/scripts/murok.def) at the scenario's start point and plays
// the scenario: its pad script (the format of pim2 --pad) and its messages,
// each sent to a named actor of the level at a given frame (from the tool,
// or on behalf of another actor with a node as parameter), at the game's
// pace (a frame of 1/60 s, the scene in steps of at most 1/25 s). The hero's
// restart and commit requests are served at the start of the next frame, as
// the game serves them.
//
// One line per happening on the standard output, each beginning with the
// frame (0 for the level's start, then from 1). The scenario names the
// actors it follows (by the beginning of their names); messages of the
// others are left out:
//   event ACTOR NAME             a gadget told its own actor NAME
//   display NAME [VALUE]         a followed actor's message to the head-up
//                                display ("UserInterfaceGadget"); one
//                                repeated on consecutive frames with no
//                                other display message between is one line,
//                                "display NAME FIRST .. LAST (COUNT, the
//                                last at FRAME)"
//   message FROM TO NAME [VALUE] any other message a followed actor's script
//                                was given by another followed actor, the
//                                game ("application"), the scenery (its
//                                class) or the scenario ("gadgetdemo"); FROM
//                                is the actor, or the actor whose gadget
//                                sent it
//   level-list WHAT VALUE        an item total ("medals", "crystals",
//                                "stars") or persistent float ("pf N") of
//                                the level list changed
//   request WHAT                 the game was asked to "saveState" or
//                                "restart"
//   picture FILE                 the frame was written to OUT/FILE
// and, every so many frames, one line per bone or actor the scenario
// watches:
//   aim ACTOR BONE yaw Y pitch P roll R
//                                the target rotation of the bone's extra
//                                rotation controller, by where it turns the
//                                bone's forward axis (-y): yaw about z
//                                (positive towards +x), pitch its elevation,
//                                and roll the elevation of its -x axis;
//                                "aim ACTOR BONE none" without a controller
//   heading ACTOR Y              the yaw of the actor's own placement
//   hands ACTOR S M H            the angles of a clock's hands "+Sekundy",
//                                "+Minuty" and "+Godziny" about x, from 0 to
//                                360
//   crane ACTOR vel (X Y) pos (X Y) coins N arms VX PX VY PY
//                                a crane game's arm velocities and
//                                positions, its treasures, and the global
//                                volume and pitch of its two arm sounds
//                                ("-" for one not playing)
//   status ACTOR NAME N ...      the numbers N from a range for which the
//                                status NAME of the actor's gadget of a
//                                class is true ("status ACTOR NAME none"
//                                for none): a race's place and lap, a
//                                baseball grade, a score reached; only
//                                when it differs from the watch's last line
//   laps ACTOR L T               the laps and path parameter of the
//                                actor's path walker
//   race P0 P1 P2 P3 hero H place N
//                                the motorboat race's progress (laps and
//                                track parameter) of each racer slot ("-"
//                                for a slot not raced yet) and of the hero,
//                                and the hero's place as the race counts it
//   arrow NODE heading Y         the yaw of the forward axis (-y) of the
//                                scene's node whose name begins NODE, as
//                                "heading" says it; "arrow NODE none"
//                                without one
//   eggs ACTOR current TARGET carried EGG modes M...
//                                the actor's multi-target thrower: its
//                                current target's actor, the egg it
//                                carries ("none" for none) and each egg's
//                                flight mode in pool order ("-" in the
//                                pool); only when it differs from the
//                                watch's last line
//   tree NODE: LINE              the scene's node NODE and its subtree, a
//                                line a node (tools/gadgetdemoLogic.h),
//                                whenever it has changed
//   position ACTOR (X Y Z) [holds NAME carrying|lying | holds nothing]
//                                the actor's world position and, for the
//                                thrower's owner, the object it holds; only
//                                when it differs from the watch's last line
//   chain ACTOR head H active|resting: NAME (X Y Z) S shown|hidden, ...
//                                the actor's torpedo chain: its head's
//                                member index, whether it moves, and its
//                                members from the head with their world
//                                positions, scales and whether shown
//   prints ACTOR laid N next K [newest (X Y Z)]
//                                the prints the actor's feet have laid,
//                                the pool entry the next footfall takes
//                                and where the newest lies; only when it
//                                differs from the watch's last line
//   spider ACTOR r R rate A scale (X Y Z) body (X Y Z) amplitude W
//                                a hanging spider's stretch, its animation
//                                rate, its bone's position scale, the
//                                bone's place and the wobble's amplitude
//   shadow ACTOR on|off mesh MESH tris N gate NODE manager attached|alone
//                                the actor's shadow caster: switched on,
//                                the mesh and triangles of its volume, the
//                                node gating it, and whether the level's
//                                shadow manager stands in the tree
//   trail ACTOR filled N shown K [newest alpha A yaw Y oldest alpha A yaw Y]
//                                the actor's motion-blur trail: the copies
//                                it keeps and shows, and the newest's and
//                                oldest's alpha and heading in the actor's
//                                frame; "trail ACTOR off" while inactive
// Values: a float rounded to three decimals, an integer, a text in
// quotes, a node by its name, a point in parentheses. What the engine prints
// goes to the standard error. Pictures are written only with OUT.
//
// A scenario of path movers traces them as comma-separated values instead,
// after the header line "frame,actor,t,laps,x,y,z,events": a row per mover
// and frame (from frame 0), with its path parameter, its laps (walkers
// only), its world position and the events its gadgets told it in that
// frame, joined by blanks; a picture is the row "frame,picture,FILE".
//
// The scenarios are the table below; later gadgets add theirs.
// "gadgetdemo --scenarios" lists their names, one a line.
#include "gadgetdemoChain.h"
#include "gadgetdemoEggs.h"
#include "gadgetdemoLogic.h"
#include "gadgetdemoOMB.h"
#include "gadgetdemoRain.h"
#include "gadgetdemoSplash.h"
#include "gadgetdemoRigs.h"
#include "gadgetdemoShadow.h"
#include "gadgetdemoThrow.h"
#include "labText.h"
#include "levelLoad.h"

#include "core/debugKeys.h"
#include "core/messages.h"
#include "dvd/dvd.h"
#include "effects/shadows.h"
#include "gadgets/SplineWalk.h"
#include "gadgets/eDzwig.h"
#include "gadgets/eKalmar.h"
#include "gadgets/eMotorowki.h"
#include "game/GameApplication.h"
#include "game/LevelList.h"
#include "gadgets/LookAtCtrl.h"
#include "game/camera/GameCamera.h"
#include "host/host.h"
#include "pad/pad.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"
#include "render/gcn/backend.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "sound/SndEmiter.h"
#include "sound/sound.h"
#include "ui/fonts.h"
#include "vi/vi.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kHeroScript = "characters/pim/scripts/murok.def";
const char* const kDisplayName = "UserInterfaceGadget";

// A message the scenario sends: at the end of FRAME, NAME to the level's
// actor ACTOR, from the tool, or from the level's actor FROM with the node
// PARAM as its parameter; "aim_to" from a target actor carries its egg
// target instead, as a thrower's aim does.
struct Send {
    int frame;
    const char* actor;
    const char* name;
    const char* from = nullptr;
    const char* param = nullptr;
};

// A frame written as a picture, and what it shows (the file's name).
struct Picture {
    int frame;
    const char* what;
};

// What the trace watches on a bone or an actor (see the lines above). A
// status is asked of the actor's gadget of class `gadget` (by its registered
// name) with each number from `low` to `high`; `bone` names the status. A
// position with `gadget` set adds what the actor's object thrower holds.
struct Watch {
    enum Kind { AIM, HEADING, HANDS, CRANE, STATUS, LAPS, RACE, ARROW, EGGS, TREE, POSITION, CHAIN, PRINTS, SPIDER, RAIN, SHADOW, SPLASH, TRAIL } kind;
    const char* actor;
    const char* bone = nullptr;
    const char* gadget = nullptr;
    int low = 0, high = 0;
};

struct Scenario {
    const char* name;
    const char* level; // disc path of the level's archive
    const char* start; // transform the hero starts at, facing as it faces
    const char* pad;   // disc path of the pad script; null for none
    int frames;
    // The actors the trace follows, by the beginning of their names: what
    // they are told, and what they tell the display.
    std::vector<const char*> actors;
    std::vector<Send> sends;
    std::vector<Picture> pictures;
    // The actors are path movers, traced frame by frame as comma-separated
    // values; they are named whole.
    bool movers = false;
    // Watched every `every` frames, from the first.
    std::vector<Watch> watches = {};
    int every = 0;
    // The hero carries the game's listener, so sounds placed in the level
    // are heard from where he stands; without it the listener stays at the
    // origin.
    bool heroListener = false;
    // The shadow manager rearranges the level as the game's load has it do,
    // with the hero last under the level's environment.
    bool shadows = false;
    // A game option taken before the level loads; null for none.
    const char* option = nullptr;
};

// pickups: the collectables' lane south-west of level 1's terrain and below
// it (tools/mkscene_pickups.cpp). The hero walks south along it on
// demo/pickups.pad: a medal, a crystal, a star, a speed-up, a glove, a helmet
// and a second medal are eaten; a small heart is refused at full energy; a
// lava strip hurts him, a big heart after it fills him up again; the
// checkpoint is eaten and asks for one commit; two more lava strips take
// the rest of his energy, he dies, asks to be reincarnated and the game
// restarts him at the checkpoint, which he touches again. There the marker
// sends him "goto" with itself (the scenario sends it on the marker's
// behalf), and he walks to it on his own; last the scenario tells the lane's
// energy actor "startDrain", whose script drains it until it dies.
// The crane's scenario's messages: "start", twenty treasures on consecutive
// frames from 390, then "countMoney".
std::vector<Send> craneSends()
{
    std::vector<Send> sends = {{30, "crane", "start"}};
    for (int i = 0; i < 20; ++i)
        sends.push_back({390 + i, "crane", "addCoins"});
    sends.push_back({450, "crane", "countMoney"});
    return sends;
}

const Scenario kScenarios[] = {
    {"pickups",
     "levels/demo/demo.ar",
     "pickupsStart",
     "demo/pickups.pad",
     900,
     {"$hero", "pickups", "checkpoint"},
     {{620, "$hero", "goto", "pickupsMarker", "pickupsMarker"}, {760, "pickupsEnergy", "startDrain"}},
     {{1, "start"},
      {120, "eating"},
      {350, "hurt"},
      {540, "dead"},
      {600, "restarted"},
      {690, "goto"},
      {800, "draining"},
      {900, "drained"}}},
    // splines: the movers' field north-west of level 1's terrain and below
    // it, and the fish in the swimming pool (tools/mkscene_splines.cpp). The
    // hero stands at the field's north edge: the villager drops onto the
    // ridge and walks its loop over it by its stride, the dog runs to the
    // gate and sits, the bird circles and swerves down and aside toward the
    // hero, the runner laps the field faster every 60 scene steps; the fish
    // circles in the pool, drifting toward the hero as far as it may.
    {"splines",
     "levels/demo/demo.ar",
     "splinesStart",
     nullptr,
     600,
     {"villager", "dog", "bird", "runner", "fish"},
     {},
     {{1, "start"}, {300, "running"}},
     true},
    // squid: the squid circling in level 3's lake, rising and sinking, with
    // the hero standing on the lake's floor south of it.
    {"squid", "levels/probe/probe.ar", "squidStart", nullptr, 420, {"squid"}, {}, {{150, "swinging"}}, true},
    // bones: the square's bone gadgets (tools/mkscene_bones.cpp) on
    // demo/bones.pad. The hero stands at the start while the square's
    // periscope show covers the screen (to frame 780), the heron watching
    // him; then he bears left past the heron, whose head follows him, turns
    // right round the basin through the drawbridge's zone, which lowers its
    // leaf, and on behind the weathervane into the turret's zone, which
    // shows the sight; there he stops. The stick turns the turret's gun
    // while he walks. The weathervane turns to the flag nearest in
    // direction to the hero, its arrow banking, and makes each flag it comes
    // round to wave; the tower clock's hands tick.
    {"bones",
     "levels/hub/hub.ar",
     "pim01",
     "demo/bones.pad",
     1500,
     {"heron", "turret", "drawbridge", "weathervane", "vaneFlag", "towerClock"},
     {},
     {{1, "start"}, {100, "watching"}, {840, "heron"}, {1230, "bridge"}, {1380, "sight"}, {1500, "vane"}},
     false,
     {{Watch::AIM, "heron", "Dummy01"},
      {Watch::AIM, "turret", "gun"},
      {Watch::AIM, "drawbridge", "leaf"},
      {Watch::HEADING, "weathervane"},
      {Watch::AIM, "weathervane", "arrow"},
      {Watch::HANDS, "towerClock"}},
     30},
    // crane: level 1's crane booth (tools/mkscene.cpp) on demo/crane.pad,
    // the hero at his start. "start" sets the arms going; the stick pushes
    // right (the hook runs to the end of its range and holds there), then
    // down (the trolley), then lets go and the arms coast to rest, their
    // sounds fading. Twenty treasures are shown on the display, the last
    // "perfect"; "countMoney" counts them down to "hideUI".
    {"crane",
     "levels/demo/demo.ar",
     "heroStart",
     "demo/crane.pad",
     600,
     {"crane"},
     craneSends(),
     {{420, "treasures"}, {600, "counted"}},
     false,
     {{Watch::CRANE, "crane"}},
     15},
    // countdown: the foot race's start on level 3's race field
    // (tools/mkscene_minigames.cpp), the hero at its north edge. The
    // scenario tells the countdown "startRace" as the field's zone does:
    // "ready", "steady" and "go" grow from the middle of the screen and
    // fade, a voice each; on "go" the runner and its rivals are sent off,
    // and the words are gone 20 scene units later.
    {"countdown",
     "levels/probe/probe.ar",
     "raceStart",
     nullptr,
     200,
     {"raceCountdown", "raceRunner", "+rybak", "+gnom", "+bosman"},
     {{10, "raceCountdown", "startRace"}},
     {{30, "ready"}, {75, "steady"}, {118, "go"}, {140, "fading"}, {190, "over"}}},
    // race: the foot race after the countdown, on demo/race.pad: Y is
    // pressed again and again, each press raising the runner's speed,
    // which drains between presses; the rivals run their lanes at a steady
    // pace. The runner's place and lap, the rivals' laps and "runFinished"
    // (every update once the runner has run its two laps) are traced; the
    // run clock stops at the finish and a first run is the best time.
    {"race",
     "levels/probe/probe.ar",
     "raceStart",
     "demo/race.pad",
     620,
     {"raceCountdown", "raceRunner", "+rybak", "+gnom", "+bosman"},
     {{10, "raceCountdown", "startRace"}},
     {{150, "off"}, {400, "racing"}, {520, "leading"}, {620, "finished"}},
     false,
     {{Watch::STATUS, "raceRunner", "isPlace", "eBonusBieg", 1, 4},
      {Watch::STATUS, "raceRunner", "isLap", "eBonusBieg", 1, 4},
      {Watch::STATUS, "raceRunner", "isBest", "eBonusBieg", 0, 0},
      {Watch::LAPS, "raceRunner"},
      {Watch::LAPS, "+rybak"},
      {Watch::LAPS, "+gnom"},
      {Watch::LAPS, "+bosman"}},
     30},
    // baseball: the pitch in the square's north-west corner, the hero
    // north-east of the plate. Once the square's periscope show has left
    // the screen (frame 780), the scenario tells the gnome "pitch" as the
    // plate's zone does; on demo/baseball.pad Y swings the bat in the
    // upper half of the first refill (a hit), too early in the second (a
    // miss) and not at all in the third (the bar runs full), late in the
    // fourth and fifth. The grade of the bar's phase and both scores are
    // traced; the scoreboard shows them in its frame.
    {"baseball",
     "levels/hub/hub.ar",
     "baseballStart",
     "demo/baseball.pad",
     1550,
     {"baseball"},
     {{800, "baseball", "pitch"}},
     {{850, "empty"}, {875, "hit"}, {1110, "missed"}, {1550, "over"}},
     false,
     {{Watch::STATUS, "baseball", "getResult", "eBaseball", 0, 5},
      {Watch::STATUS, "baseball", "isPimScoreGE", "eBaseball", 1, 3},
      {Watch::STATUS, "baseball", "isGnomeScoreGE", "eBaseball", 1, 3}},
     5},
    // rings: the pier's ring sequence (tools/mkscene_minigames.cpp), the
    // hero at the level's start facing north up the channel. The scenario tells the manager
    // "showNext" as each ring's zone would when passed: the current ring is
    // deactivated and the next activated, until after the fifth the
    // sequence is complete (told again on a sixth). The arrow before the
    // camera points to the current ring, then by its own place.
    {"rings",
     "levels/pier/pier.ar",
     "pim01",
     nullptr,
     420,
     {"whaleRings", "ring0"},
     {{60, "whaleRings", "showNext"},
      {120, "whaleRings", "showNext"},
      {180, "whaleRings", "showNext"},
      {240, "whaleRings", "showNext"},
      {300, "whaleRings", "showNext"},
      {360, "whaleRings", "showNext"}},
     {{30, "first"}, {150, "third"}, {330, "complete"}},
     false,
     {{Watch::ARROW, "+strzalka"}},
     30},
    // boatrace: the pier's motorboat race north of the rocks, on
    // demo/boatrace.pad. The hero starts on the track's east side north of
    // the start line facing south, the wrong way; the scenario tells the
    // boats "startBoatRace" as the zone south of the track does. The hero
    // wades south over the line, losing his lap (too slowly for the
    // wrong-way call, which wants 90 units behind the track point of the
    // update before), and on into the zone, which tells the racing boats
    // again; the rival boats run their three laps round him: "PIMLost"
    // once they are all through, every update. Every 30 frames the trace
    // adds the race's laps and place.
    {"boatrace",
     "levels/pier/pier.ar",
     "boatRaceStart",
     "demo/boatrace.pad",
     560,
     {"motorowka"},
     {{10, "motorowka1", "startBoatRace"}, {10, "motorowka2", "startBoatRace"}, {10, "motorowka3", "startBoatRace"}},
     {{20, "start"}, {200, "wading"}, {400, "lapped"}, {540, "lost"}},
     false,
     {{Watch::RACE, "motorowka1"},
      {Watch::LAPS, "motorowka1"},
      {Watch::LAPS, "motorowka2"},
      {Watch::LAPS, "motorowka3"}},
     30},
    // eggs: the hero's thrower on level 1's modes yard (tools/mkscene_eggs.cpp),
    // the hero at "strafeStart" facing south over the lower deck. The
    // water shot is fired first: it walks its loop into the crate, which
    // breaks, and on into the water target. The thrower's turns: the
    // camera's cone holds only the post further on (the first egg target,
    // close by, lies below it), which stays picked for 100 time units; so
    // the next turns fall back on the hero's facing cone and take the first
    // egg target; the post out beside him is never in a cone. The glove
    // shot is aimed at the glove target and fired and homes on it. Then
    // three eggs are shown at the hero's place and thrown, each after a
    // turn: each flies off at its target, touching the posts it passes.
    {"eggs",
     "levels/demo/demo.ar",
     "strafeStart",
     nullptr,
     840,
     {"$hero", "egg", "waterShot", "waterTarget", "gloveShot", "gloveTarget"},
     {{20, "waterShot", "fire"},
      {30, "$hero", "getNextTarget"},
      {60, "$hero", "getNextTarget"},
      {90, "$hero", "getNextTarget"},
      {100, "gloveShot", "aim_to", "gloveTarget", "gloveTarget"},
      {101, "gloveShot", "fire"},
      {200, "$hero", "getNextTarget"},
      {210, "$hero", "showAtBone"},
      {300, "$hero", "throw"},
      {380, "$hero", "getNextTarget"},
      {390, "$hero", "showAtBone"},
      {480, "$hero", "throw"},
      {560, "$hero", "getNextTarget"},
      {570, "$hero", "showAtBone"},
      {660, "$hero", "throw"}},
     {{40, "water"}, {120, "glove"}, {280, "carried"}, {400, "released"}, {420, "flying"}, {600, "second"}, {780, "third"}},
     false,
     {{Watch::EGGS, "$hero"}},
     1},
    // logic: the square's level logic corner east of the square
    // (tools/mkscene_logic.cpp), the hero at its south end facing north. The
    // bell rings the lamp on each swing; the scenario pulls the lever, whose
    // door hides and opens the gates, then opens the chest. The corner's
    // tree is traced as it begins (the heart merged with the chest, the
    // post's copies) and whenever it changes.
    {"logic",
     "levels/hub/hub.ar",
     "logicStart",
     nullptr,
     150,
     {"logic"},
     {{30, "logicLever", "pull"}, {90, "logicChest", "open"}},
     {{1, "start"}, {60, "opened"}, {150, "rung"}},
     false,
     {{Watch::TREE, "logicCorner"}},
     1},
    // throw: level 1's throwing yard (tools/mkscene_throw.cpp) on
    // demo/throw.pad, the hero at "throwStart" facing south. He walks into
    // the stone, which offers itself, takes it up and walks on past its
    // place; he aims a moment and throws it at the near enemy (the far one
    // lies outside his window): on its way it smashes the crate's cylinder,
    // it ends its flight at the enemy, drops and lies again where it lay.
    // Walking on he bumps into the ball and takes it; a short aim throws it
    // into the pool, where its flight ends in the water and it is back where
    // it lay. He steps into it and takes it again, and aims until the time
    // runs out, which throws it hard at the tall wall beyond the pool; it
    // bounces back and falls into the water. Meanwhile the scenario tells
    // the boulder "roll", and it smashes the two crates in its way. Every
    // 10 frames the trace adds the positions of the hero (and what he
    // holds), the stone and the ball, and which enemy the last throw chose.
    {"throw",
     "levels/demo/demo.ar",
     "throwStart",
     "demo/throw.pad",
     700,
     {"$hero", "stone", "ball", "flyTarget", "throwCrate", "boulder"},
     {{60, "boulder", "roll"}},
     {{1, "start"},
      {100, "carrying"},
      {145, "aiming"},
      {164, "stone"},
      {470, "pool"},
      {585, "timeOut"},
      {620, "wall"},
      {700, "back"}},
     false,
     {{Watch::POSITION, "$hero", nullptr, "eObjectThrower"},
      {Watch::POSITION, "stone"},
      {Watch::POSITION, "ball"},
      {Watch::STATUS, "flyTargetNear", "isCurrentTarget", "eFlyingTarget", 0, 0},
      {Watch::STATUS, "flyTargetFar", "isCurrentTarget", "eFlyingTarget", 0, 0}},
     10},
    // chain: level 1's torpedo chain (tools/mkscene_chain.cpp) following
    // the hero in the swimming pool: from "chainStart" he drops into the
    // water facing west and treads water. The scenario tells the chain
    // "activate": its five torpedoes
    // line up behind him, the first three shown, the first swimming at him
    // and growing as it closes in; each that reaches him takes 25 off the
    // chain's one energy bar and goes to the end of the chain, the next one
    // leading and the one behind the shown ones coming into sight. In the
    // chain's corner far below, the lift rides its carrier up and down, and
    // the windmill, told "stopAtZero", slows to a stop facing as it was
    // built and tells so once. Last the chain is told "deactivate" and its
    // torpedoes stop where they are. Every 20 frames the trace adds the
    // chain's members from the head, the lift's and the hero's positions
    // and the windmill's heading.
    {"chain",
     "levels/demo/demo.ar",
     "chainStart",
     nullptr,
     600,
     {"torpedoChain", "Torpedo", "chainWindmill", "liftPlatform"},
     {{100, "torpedoChain", "activate"}, {200, "chainWindmill", "stopAtZero"}, {540, "torpedoChain", "deactivate"}},
     {{99, "resting"}, {102, "lined"}, {240, "following"}, {420, "leading"}, {600, "stopped"}},
     false,
     {{Watch::CHAIN, "torpedoChain"},
      {Watch::POSITION, "$hero"},
      {Watch::POSITION, "liftPlatform"},
      {Watch::HEADING, "chainWindmill"}},
     20},
    // rigs: level 1's creatures corner (tools/mkscene_creatures.cpp) on
    // demo/rigs.pad: from "creaturesStart" the hero walks west over the
    // snow and on over the sand, his feet leaving prints on both, and
    // stops past the sand. The spider hanging over the snow faces away
    // from him; three seconds in it drops, its fall stretched to end 150
    // over the snow, and sways. Five seconds in the jaws plant on the
    // sand finds the butterfly within its reach (the other is too far),
    // turns its head to it and a second later swallows it: the butterfly
    // is back at the map's point "start", out of reach, and the head
    // follows the hero again. Every 20 frames the trace adds the prints,
    // the spider, the jaws' head and the butterflies' places.
    {"rigs",
     "levels/demo/demo.ar",
     "creaturesStart",
     "demo/rigs.pad",
     600,
     {"creatureSpider", "creatureJaws", "cornerButterfly"},
     {},
     {{120, "snow"}, {240, "dropped"}, {330, "biting"}, {600, "sand"}},
     false,
     {{Watch::PRINTS, "$hero"},
      {Watch::POSITION, "$hero"},
      {Watch::SPIDER, "creatureSpider"},
      {Watch::AIM, "creatureJaws", "CIPA"},
      {Watch::POSITION, "cornerButterfly1"},
      {Watch::POSITION, "cornerButterfly2"}},
     20},
    // actorgadgets: the square's actor-gadget yard (tools/mkscene_actorgadgets.cpp)
    // on demo/actorgadgets.pad, the hero at its south end facing north. The
    // lantern asks the porter to carry it and hangs on his hand, his hook
    // hidden; the critter flies to the point above the hero, shrinking; the
    // hero walks past the crate, touching it (the scenario sends the touch
    // as his hull's query would), and it slides and spins away from him
    // until its box meets the porter; the pad bounces all the while. The lock is
    // given x, a wrong t, then x o q t: it opens the gate, which rumbles the
    // pad and is gone; the porter puts the lantern down at his feet.
    {"actorgadgets",
     "levels/hub/hub.ar",
     "agStart",
     "demo/actorgadgets.pad",
     215,
     {"ag"},
     {{10, "agLantern", "pickUp"},
      {20, "agCritter", "fly"},
      {75, "agCrate", "touch", "$hero", "$hero"},
      {120, "agLock", "cross"},
      {130, "agLock", "tri"},
      {140, "agLock", "cross"},
      {150, "agLock", "circle"},
      {160, "agLock", "quad"},
      {170, "agLock", "tri"},
      {190, "agPorter", "unlinkObject"}},
     {{1, "start"}, {60, "carried"}, {110, "pushed"}, {180, "rumbling"}, {215, "open"}},
     false,
     {{Watch::POSITION, "$hero"}, {Watch::POSITION, "agCrate"}, {Watch::POSITION, "agCritter"},
      {Watch::POSITION, "agLantern"}, {Watch::TREE, "actorGadgets"}},
     10},
    // ride: the look-at yard far west of the square
    // (tools/mkscene_lookat.cpp) on demo/ride.pad. The hero starts at its
    // north edge facing south and walks down the path: the villager's head
    // follows him; in the sign's zone the sign insists on being looked at
    // and his head turns to its board, and lets go as he walks on; in the
    // strider's zone the strider takes him onto its saddle, easing him
    // there, sways under him for four seconds and lets him down. Every 10
    // frames the trace adds his head's and the villager's extra rotations
    // and the hero's and the strider's places.
    {"ride",
     "levels/hub/hub.ar",
     "lookStart",
     "demo/ride.pad",
     540,
     {"$hero", "lookSign", "strider"},
     {},
     {{1, "start"}, {180, "looking"}, {245, "mounting"}, {330, "riding"}, {540, "down"}},
     false,
     {{Watch::AIM, "$hero", "head"},
      {Watch::AIM, "gaffer", "Dummy01"},
      {Watch::POSITION, "$hero"},
      {Watch::POSITION, "strider"}},
     10},
    // fx: the disc's effects yard (tools/mkscene_fx.cpp), the hero standing
    // at "fxStart" facing south. The camp fire burns in the south-west, full
    // from the start (its sets were pre-run as the level began), and the
    // waterfall pours in the south-east; at frame 120 the scenario presses
    // the switch, which replays the spark burst between them: its sparks fly
    // out and fall, and are gone by frame 200.
    {"fx",
     "levels/fx/fx.ar",
     "fxStart",
     nullptr,
     210,
     {"fxSwitch"},
     {{120, "fxSwitch", "press"}},
     {{60, "burning"}, {126, "burst"}, {150, "falling"}, {210, "gone"}}},
    // fxwalk: the same yard in level 1 (far below its throwing yard), the
    // hero starting at "fxStart" facing south. On demo/fx.pad he bears a
    // little east and walks south onto the switch: its zone tells it
    // "press" as he comes in, and it replays the spark burst ahead of him on
    // his right, beyond it the camp fire. The burst's place is watched: off
    // while the burst waits, on from the press until its sparks are gone.
    {"fxwalk",
     "levels/demo/demo.ar",
     "fxStart",
     "demo/fx.pad",
     300,
     {"fxSwitch"},
     {},
     {{186, "burst"}, {210, "falling"}},
     false,
     {{Watch::POSITION, "$hero"}, {Watch::TREE, "fxBurstPlace"}},
     20},
    // rain: level 1's rain meadow (tools/mkscene_rain.cpp), the hero starting
    // at "rainStart" facing south on demo/rain.pad. He walks into the rain's
    // zone, which shows the rain at once (it starts at full visibility):
    // the sound starts, impacts and splashes spring up around him; he eats
    // the jar and its fireflies circle where it stood, then fly to him; he
    // stands in the rain, then walks back north out of the zone, and the
    // rain fades out in 10 scene units, its sound with it, and switches
    // itself off.
    {"rain",
     "levels/demo/demo.ar",
     "rainStart",
     "demo/rain.pad",
     900,
     {"$hero", "rainJar"},
     {},
     {{1, "dry"}, {150, "raining"}, {240, "fireflies"}, {400, "downpour"}, {900, "gone"}},
     false,
     {{Watch::RAIN, "rainShower"}, {Watch::POSITION, "$hero"}},
     20},
    // shadow: level 1's shadow yard (tools/mkscene_shadow.cpp), the hero
    // standing at "shadowStart" facing the crate that hangs beside the lamp
    // post. The crate turns about its upright axis, its shadow turning on the
    // floor below it; the hero's disc lies under his feet. The trace follows
    // the crate's heading and both casters.
    {"shadow",
     "levels/demo/demo.ar",
     "shadowStart",
     nullptr,
     240,
     {"shadowCrate"},
     {},
     {{30, "still"}, {240, "turned"}},
     false,
     {{Watch::HEADING, "shadowCrate"}, {Watch::SHADOW, "shadowCrate"}, {Watch::SHADOW, "$hero"}},
     60,
     false,
     true},
    // shadownosv: the same under the option "-nosv": the casters still
    // build their volumes and hide their meshes, but nothing is darkened.
    {"shadownosv",
     "levels/demo/demo.ar",
     "shadowStart",
     nullptr,
     30,
     {"shadowCrate"},
     {},
     {{30, "still"}},
     false,
     {{Watch::SHADOW, "shadowCrate"}, {Watch::SHADOW, "$hero"}},
     30,
     false,
     true,
     "-nosv"},
    // splash: level 1's pool (tools/mkscene_swim.cpp), the hero starting at
    // "swimStart" on the deck west of the water on demo/splash.pad. He
    // walks east off the deck and falls into the pool: his splash gadget
    // takes splash group 4, the burst and the splash model show where he
    // went in and the splash sound plays; small and big rings spread round
    // the splash point while he swims on and dives, main rings drop round
    // his body, and the model is hidden again 15 scene units after the
    // splash.
    {"splash",
     "levels/demo/demo.ar",
     "swimStart",
     "demo/splash.pad",
     300,
     {"$hero"},
     {},
     {{1, "deck"}, {104, "splash"}, {160, "rings"}, {300, "swimming"}},
     false,
     {{Watch::SPLASH, "$hero"}, {Watch::POSITION, "$hero"}},
     10},
    // omb: level 1's motion-blur corner (tools/mkscene_omb.cpp), the hero at
    // "ombStart" facing south. The spinner before him speeds up to 10
    // degrees a scene time unit over 20 units; its trail grows by one copy
    // a scene update up to nine, the newest an update behind, the oldest
    // nine updates behind and nearly gone.
    {"omb",
     "levels/demo/demo.ar",
     "ombStart",
     nullptr,
     90,
     {"ombSpinner"},
     {},
     {{3, "starting"}, {90, "trail"}},
     false,
     {{Watch::TRAIL, "ombSpinner"}},
     10},
    // weather: the weather field (tools/mkscene_weather.cpp), the hero at
    // "weatherStart" facing south. Snow falls round the camera and forest
    // flakes drift over the glade of four trees in front of him, under the
    // sky's wall and ceiling with the sun low in the south-west. At frame 60
    // the switch is told "hide": the snow fades out in a few frames and
    // stops; at 120 "show" brings it back, fading in. The sky follows the
    // camera: every 50 frames the trace adds its place.
    {"weather",
     "levels/weather/weather.ar",
     "weatherStart",
     nullptr,
     200,
     {"weatherSwitch"},
     {{60, "weatherSwitch", "hide"}, {120, "weatherSwitch", "show"}},
     {{40, "snowing"}, {90, "hidden"}, {130, "fading"}, {200, "back"}},
     false,
     {{Watch::POSITION, "sky"}},
     50},
    // arcs: level 1's generator room (tools/mkscene_electricity.cpp), the
    // hero standing at "arcsStart" facing the coil. Both arcs flicker up to
    // the plate from the start, the western one humming; each cycle reports
    // to the generator's script, which hides its arc when it ends and shows
    // it again when it begins: the western one off at about frame 122 and on
    // at 184, the eastern one (20 units later to start) off at 142 and on at
    // 224. The generator's subtree shows each arc mesh hidden and shown.
    // The hero hears the hum from where he stands, as in the game.
    {"arcs",
     "levels/demo/demo.ar",
     "arcsStart",
     nullptr,
     360,
     {"generator"},
     {},
     {{60, "both"}, {160, "dark"}, {200, "west"}},
     false,
     {{Watch::TREE, "generator"}},
     10,
     true},
};

FILE* trace = nullptr;
int frameNow = 0;
const Scenario* playing = nullptr;
// The sender of the scenario's messages.
eRefCounter* theTool = nullptr;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "gadgetdemo: %s\n", what.c_str());
    std::exit(1);
}

std::string number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", shown(v));
    return text;
}

std::string point2(float x, float y)
{
    return "(" + number(x) + " " + number(y) + ")";
}

std::string nameOf(eNode* node)
{
    return node && node->name.length() ? std::string(*node->name) : std::string("(unnamed)");
}

// The message's parameter as the trace shows it; empty without one.
std::string valueOf(eMsg* msg)
{
    if (msg->instanceOf(&eFloatMsg::_TypeInfo))
        return number(static_cast<eFloatMsg*>(msg)->param);
    if (msg->instanceOf(&eIntMsg::_TypeInfo))
        return std::to_string(static_cast<eIntMsg*>(msg)->param);
    if (msg->instanceOf(&ePoint3Msg::_TypeInfo))
        return point(static_cast<ePoint3Msg*>(msg)->param);
    if (!msg->instanceOf(&eRefMsg::_TypeInfo))
        return std::string();
    eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
    if (!p)
        return std::string();
    if (p->instanceOf(&eFloat::_TypeInfo))
        return number(static_cast<eFloat*>(p)->value);
    if (p->instanceOf(&eString2::_TypeInfo))
        return std::string("\"") + *static_cast<eString2*>(p)->text + "\"";
    if (p->instanceOf(&eFloatTriple::_TypeInfo))
        return point(ePoint3(*static_cast<eFloatTriple*>(p)));
    if (p->instanceOf(&eNode::_TypeInfo))
        return nameOf(static_cast<eNode*>(p));
    return p->getType()->getName();
}

// The trace's lines, written at the end. A display message repeated on
// consecutive frames with no other display message between (the speed-up
// refilling, a message a frame) is one line: its first and last values and
// how many there were.
struct Line {
    int frame;
    std::string text;
    std::string lastValue;
    int lastFrame = 0;
    int count = 1;
};
std::vector<Line> lines;
// The last display message's line and name; none before the first.
size_t lastDisplay = 0;
std::string lastDisplayName;

// The events each followed mover was told in this frame (movers' scenarios).
std::vector<std::pair<std::string, std::string>> moverEvents;

void line(const std::string& text)
{
    Line l;
    l.frame = frameNow;
    l.text = text;
    lines.push_back(l);
}

void displayLine(const std::string& name, const std::string& value)
{
    if (name == lastDisplayName && lines[lastDisplay].lastFrame >= frameNow - 1) {
        Line& l = lines[lastDisplay];
        l.lastValue = value;
        l.lastFrame = frameNow;
        ++l.count;
        return;
    }
    line("display " + name + (value.empty() ? std::string() : " " + value));
    lines.back().lastValue = value;
    lines.back().lastFrame = frameNow;
    lastDisplay = lines.size() - 1;
    lastDisplayName = name;
}

bool writeLines()
{
    for (const Line& l : lines) {
        if (l.count == 1)
            std::fprintf(trace, "%05d %s\n", l.frame, l.text.c_str());
        else
            std::fprintf(trace, "%05d %s .. %s (%d, the last at %05d)\n", l.frame, l.text.c_str(), l.lastValue.c_str(),
                         l.count, l.lastFrame);
    }
    return std::fflush(trace) == 0;
}

// Messages the trace leaves out: the script runtime's own questions.
bool quiet(const eMsg* msg)
{
    return msg->name == "enum" || msg->name == "parseOption";
}

bool followed(const Actor* actor)
{
    if (!actor)
        return false;
    for (const char* prefix : playing->actors)
        if (actor->name.startsWith(prefix))
            return true;
    return false;
}

void traceMessage(Actor* actor, eMsg* msg)
{
    if (quiet(msg))
        return;
    const std::string value = valueOf(msg);
    const std::string tail = value.empty() ? std::string() : " " + value;
    eObject* from = msg->sender;
    Actor* fromActor = nullptr;
    if (auto* gadget = dynamic_cast<Gadget*>(from)) {
        if (gadget->getOwner() == actor) {
            if (followed(actor) && playing->movers)
                moverEvents.emplace_back(nameOf(actor), std::string(*msg->name));
            else if (followed(actor))
                line("event " + nameOf(actor) + " " + std::string(*msg->name) + tail);
            return;
        }
        fromActor = gadget->getOwner();
    } else if (from && from->instanceOf(&Actor::_TypeInfo)) {
        fromActor = static_cast<Actor*>(from);
    }
    if (actor->name == kDisplayName) {
        if (followed(fromActor))
            displayLine(*msg->name, value);
        return;
    }
    // What a followed actor is told by another followed actor, the game,
    // the scenery or the scenario.
    if (!followed(actor) || (fromActor && !followed(fromActor)))
        return;
    std::string who = fromActor ? nameOf(fromActor)
                      : from == eApplication::_Current ? "application"
                      : from && from == theTool        ? "gadgetdemo"
                      : from ? from->getType()->getName()
                             : "nobody";
    line("message " + who + " " + nameOf(actor) + " " + std::string(*msg->name) + tail);
}

// The level list's totals and persistent floats, to tell their changes.
struct LevelListSeen {
    int items[E_MAX_ITEMS_TO_COLLECT] = {};
    float floats[E_MAX_PERSISTENT_FLOATS] = {};

    void take()
    {
        for (int i = 0; i < E_MAX_ITEMS_TO_COLLECT; ++i)
            items[i] = theGame.numItems[i];
        for (int i = 0; i < E_MAX_PERSISTENT_FLOATS; ++i)
            floats[i] = theGame.persistentFloats[i];
    }
    void tell()
    {
        static const char* const kItems[E_MAX_ITEMS_TO_COLLECT] = {"medals", "crystals", "stars"};
        for (int i = 0; i < E_MAX_ITEMS_TO_COLLECT; ++i)
            if (theGame.numItems[i] != items[i])
                line(std::string("level-list ") + kItems[i] + " " + std::to_string(theGame.numItems[i]));
        for (int i = 0; i < E_MAX_PERSISTENT_FLOATS; ++i)
            if (std::memcmp(&theGame.persistentFloats[i], &floats[i], sizeof(float)) != 0)
                line("level-list pf " + std::to_string(i) + " " + number(theGame.persistentFloats[i]));
        take();
    }
};

// The game's layer of the application, with the loaded level as its scene.
class DemoApplication : public eGameApplication {
public:
    void takeScene(eScene* s)
    {
        scene = s;
        s->setAsCurrent();
    }
    // The level's start at that transform rather than at the first start
    // point: the hero there, the camera told, every node restarted.
    void startAt(eTransform* t)
    {
        putHeroAt(t);
        if (observer && observer->instanceOf(&eGameCamera::_TypeInfo))
            static_cast<eGameCamera*>(static_cast<eObserver*>(observer))->preRestart();
        eApplication::restart();
    }
};

struct DemoLoad : EngineStart {
    DemoApplication app;
};

const Scenario* scenarioNamed(const char* name)
{
    for (const Scenario& s : kScenarios)
        if (!std::strcmp(s.name, name))
            return &s;
    return nullptr;
}

void loadPad(const std::string& file)
{
    if (!loadPadFile("gadgetdemo", file.c_str()))
        std::exit(1);
}

Actor* actorNamed(eScene* scene, const char* name)
{
    eNode* node = scene->findNode(eString(name));
    if (!node || !node->instanceOf(&Actor::_TypeInfo))
        fail(std::string("the level has no actor ") + name);
    return static_cast<Actor*>(node);
}

void sendTo(eScene* scene, const Send& s)
{
    Actor* to = actorNamed(scene, s.actor);
    if (!s.from) {
        eMsg msg(s.name);
        theTool->send(to, &msg);
        return;
    }
    if (!std::strcmp(s.name, "aim_to") && s.param) {
        if (!gadgetdemo::aimShot(to, actorNamed(scene, s.param)))
            fail(std::string(s.param) + " has no egg target");
        return;
    }
    eRefMsg msg(s.name, s.param ? actorNamed(scene, s.param) : nullptr);
    actorNamed(scene, s.from)->send(to, &msg);
}

// A mover's row: its path parameter, laps, world position and events.
void moverRow(Actor* actor)
{
    Gadget* g = actor->findGadget(&eSplineBase::_TypeInfo);
    if (!g)
        g = actor->findGadget(&eKalmar::_TypeInfo);
    auto* mover = dynamic_cast<eSplineBase*>(g);
    if (!mover)
        fail("the actor " + nameOf(actor) + " has no path mover");
    const auto* walker = dynamic_cast<eSplineWalk*>(mover);
    const ePoint3& p = actor->getWorldSRP().position;
    char text[160];
    std::snprintf(text, sizeof text, "%d,%s,%.5f,%s,%.3f,%.3f,%.3f,", frameNow, *actor->name, double(mover->t),
                  walker ? std::to_string(walker->laps).c_str() : "", double(p.x), double(p.y), double(p.z));
    std::string row = text;
    bool first = true;
    for (const auto& [who, what] : moverEvents)
        if (who == nameOf(actor)) {
            row += (first ? "" : " ") + what;
            first = false;
        }
    std::fprintf(trace, "%s\n", row.c_str());
}

void moverRows(eScene* scene)
{
    for (const char* name : playing->actors)
        moverRow(actorNamed(scene, name));
    moverEvents.clear();
}

float degrees(float radians)
{
    return radians * 57.2957763671875f;
}

// Yaw of the forward axis (-y) that q turns, degrees.
float yawOf(const eQuat& q)
{
    const ePoint3 f = q * ePoint3(0, -1, 0);
    return degrees(std::atan2(f.x, -f.y));
}

// Elevation of an axis that q turns, degrees.
float elevation(const eQuat& q, const ePoint3& axis)
{
    const ePoint3 a = q * axis;
    return degrees(std::atan2(a.z, std::sqrt(a.x * a.x + a.y * a.y)));
}

// A clock hand's turn about x, from 0 to 360 degrees.
float handAngle(Actor* clock, const char* bone)
{
    eNode* node = clock->findNode(eString(bone));
    if (!node || !node->instanceOf(&eTransform::_TypeInfo))
        fail(std::string(*clock->name) + " has no hand " + bone);
    const eQuat& q = static_cast<eTransform*>(node)->local.rotation;
    const float a = degrees(2.0f * std::atan2(q.x, q.w));
    return a < 0.0f ? a + 360.0f : a;
}

// The sound's volume and pitch factors, or "- -" when it does not play.
std::string armSound(eSound* sound)
{
    if (!sound || !sound->isPlaying())
        return "- -";
    return number(sound->getGlobalVolume()) + " " + number(sound->getGlobalPitch());
}

void craneLine(Actor* actor, const std::string& who)
{
    auto* crane = dynamic_cast<eDzwig*>(actor->findGadget(&eDzwig::_TypeInfo));
    if (!crane)
        fail(who + " has no crane game");
    line("crane " + who + " vel " + point2(crane->velX, crane->velY) + " pos " + point2(crane->posX, crane->posY) +
         " coins " + number(crane->coins) + " arms " + armSound(crane->xSound) + " " + armSound(crane->ySound));
}

// The motorboat race's class-wide progress, the hero's place counted as the
// race counts it.
std::string raceLine()
{
    const float hero = eMotorowki::heroTime + float(eMotorowki::pimLapNumber);
    std::string text = "race";
    int place = 1;
    for (int i = 0; i < eMotorowki::kSlots; ++i) {
        const float progress = eMotorowki::playersTime[i] + eMotorowki::playersLap[i];
        text += eMotorowki::playersTime[i] == -1.0f ? std::string(" -") : " " + number(progress);
        if (progress > hero)
            ++place;
    }
    return text + " hero " + number(hero) + " place " + std::to_string(place);
}

// Each status or position watch's last line.
std::map<const Watch*, std::string> lastStatus;

// The watch's line, when it differs from the watch's last one.
void lineWhenChanged(const Watch& w, const std::string& text)
{
    auto [last, first] = lastStatus.emplace(&w, text);
    if (first || last->second != text)
        line(text);
    last->second = text;
}

// The numbers from w.low to w.high for which the status is true.
std::string statusLine(Actor* actor, const Watch& w)
{
    const eTypeInfo* type = eTypeInfo::getTypeInfoByName(w.gadget);
    Gadget* g = type ? actor->findGadget(type) : nullptr;
    if (!g)
        fail(std::string(w.actor) + " has no gadget " + w.gadget);
    std::string values;
    for (int n = w.low; n <= w.high; ++n) {
        eRef<eFloat> argument(new eFloat(float(n)));
        if (g->getStatus(eString(w.bone), argument))
            values += " " + std::to_string(n);
    }
    return "status " + std::string(w.actor) + " " + w.bone + (values.empty() ? std::string(" none") : values);
}

void watch(eScene* scene, const Watch& w)
{
    if (w.kind == Watch::RACE) {
        line(raceLine());
        return;
    }
    if (w.kind == Watch::EGGS) {
        const std::string text = gadgetdemo::eggsLine(actorNamed(scene, w.actor));
        if (text.empty())
            fail(std::string(w.actor) + " has no multi-target thrower");
        lineWhenChanged(w, text);
        return;
    }
    if (w.kind == Watch::RAIN) {
        line(rainLine(scene, w.actor));
        return;
    }
    if (w.kind == Watch::SHADOW) {
        line(shadowLine(actorNamed(scene, w.actor), w.actor));
        return;
    }
    if (w.kind == Watch::TREE) {
        std::vector<std::string> tree = gadgetdemo::treeLines(scene->findNode(eString(w.actor)));
        static std::map<const Watch*, std::vector<std::string>> lastTree;
        if (lastTree[&w] != tree)
            for (const std::string& l : tree)
                line("tree " + std::string(w.actor) + ": " + l);
        lastTree[&w] = tree;
        return;
    }
    if (w.kind == Watch::ARROW) {
        eNode* arrow = findNodeByNameStartsWith(scene, eString(w.actor), &eTransform::_TypeInfo);
        line("arrow " + std::string(w.actor) +
             (arrow ? " heading " + number(yawOf(static_cast<eTransform*>(arrow)->local.rotation)) : " none"));
        return;
    }
    Actor* actor = actorNamed(scene, w.actor);
    const std::string who = std::string(w.actor) + (w.bone ? std::string(" ") + w.bone : std::string());
    switch (w.kind) {
    case Watch::HEADING:
        line("heading " + who + " " + number(yawOf(actor->local.rotation)));
        return;
    case Watch::HANDS:
        line("hands " + who + " " + number(handAngle(actor, "+Sekundy")) + " " +
             number(handAngle(actor, "+Minuty")) + " " + number(handAngle(actor, "+Godziny")));
        return;
    case Watch::CRANE:
        craneLine(actor, who);
        return;
    case Watch::CHAIN: {
        const std::string text = chainLine(actor, who);
        if (text.empty())
            fail(who + " has no object chain");
        line(text);
        return;
    }
    case Watch::PRINTS: {
        const std::string text = printsLine(actor, who);
        if (text.empty())
            fail(who + " has no footprints");
        lineWhenChanged(w, text);
        return;
    }
    case Watch::SPLASH: {
        const std::string text = splashLine(actor, who);
        if (text.empty())
            fail(who + " has no water splash gadget");
        lineWhenChanged(w, text);
        return;
    }
    case Watch::TRAIL: {
        const std::string text = trailLine(actor, who);
        if (text.empty())
            fail(who + " has no motion blur");
        line(text);
        return;
    }
    case Watch::SPIDER: {
        const std::string text = spiderLine(actor, who);
        if (text.empty())
            fail(who + " has no spider gadget");
        line(text);
        return;
    }
    case Watch::STATUS:
    case Watch::POSITION: {
        std::string text = w.kind == Watch::STATUS ? statusLine(actor, w) : positionLine(actor, who, w.gadget != nullptr);
        lineWhenChanged(w, text);
        return;
    }
    case Watch::LAPS: {
        auto* walker = dynamic_cast<eSplineWalk*>(actor->findGadget(&eSplineWalk::_TypeInfo));
        if (!walker)
            fail(std::string(w.actor) + " has no path walker");
        line("laps " + who + " " + std::to_string(walker->laps) + " " + number(walker->t));
        return;
    }
    case Watch::AIM:
    case Watch::RACE:
    case Watch::ARROW:
    case Watch::EGGS:
    case Watch::TREE:
    case Watch::RAIN:
    case Watch::SHADOW:
        break;
    }
    eNode* bone = actor->findNode(eString(w.bone));
    if (!bone || !bone->instanceOf(&eTransform::_TypeInfo))
        fail(std::string(w.actor) + " has no bone " + w.bone);
    eCtrl<eSRP>* ctrl = static_cast<eTransform*>(bone)->ctrl;
    if (!ctrl || !ctrl->instanceOf(&eExtraRotMultiCtrl::_TypeInfo)) {
        line("aim " + who + " none");
        return;
    }
    const eQuat& q = static_cast<eExtraRotMultiCtrl*>(ctrl)->target;
    line("aim " + who + " yaw " + number(yawOf(q)) + " pitch " + number(elevation(q, ePoint3(0, -1, 0))) + " roll " +
         number(elevation(q, ePoint3(-1, 0, 0))));
}

void writePicture(const fs::path& out, const Scenario& s, const Picture& p)
{
    std::vector<u8> rgb;
    u32 w = 0, h = 0;
    if (!VIHostCapture(rgb, w, h))
        fail("no frame to capture");
    char file[128];
    std::snprintf(file, sizeof file, "%s_%05d_%s.png", s.name, p.frame, p.what);
    if (!hostWritePng((out / file).string(), w, h, rgb.data()))
        fail("cannot write " + (out / file).string());
    if (s.movers)
        std::fprintf(trace, "%d,picture,%s\n", frameNow, file);
    else
        line(std::string("picture ") + file);
}

} // namespace

int main(int argc, char** argv)
{
    // "--wav FILE" first: the scenario's sound written to FILE, as pim2's
    // flag writes the game's.
    if (argc >= 3 && !std::strcmp(argv[1], "--wav")) {
        hostConfig().wavFile = argv[2];
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc == 2 && !std::strcmp(argv[1], "--scenarios")) {
        for (const Scenario& s : kScenarios)
            std::printf("%s\n", s.name);
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: gadgetdemo [--wav FILE] DISC SCENARIO [OUT] | gadgetdemo --scenarios\n");
        return 1;
    }
    const Scenario* scenario = playing = scenarioNamed(argv[2]);
    if (!scenario) {
        std::string names;
        for (const Scenario& s : kScenarios)
            names += std::string(names.empty() ? "" : ", ") + s.name;
        fail(std::string("no scenario '") + argv[2] + "' (scenarios: " + names + ")");
    }
    const std::string disc = argv[1];
    const fs::path out = argc == 4 ? fs::path(argv[3]) : fs::path();
    std::error_code ec;
    if (!out.empty() && (fs::create_directories(out, ec), ec))
        fail("cannot make " + out.string());
    // The trace alone on the standard output: what the engine prints while
    // it starts, loads and plays goes to the standard error.
    std::fflush(stdout);
    const int traceFd = dup(1);
    trace = traceFd >= 0 ? fdopen(traceFd, "w") : nullptr;
    if (!trace || dup2(2, 1) < 0)
        fail("cannot set the standard output aside");
    hostStart();
    DEMOInitCW(nullptr);
    drawInit();
    createTheFont();
    // The pad script once the graphics' start-up has set the pads up (at
    // rest).
    if (scenario->pad)
        loadPad(disc + "/output/" + scenario->pad);
    DemoLoad load;
    DemoApplication& app = load.app;
    if (scenario->option) {
        char tool[] = "gadgetdemo";
        std::string option = scenario->option;
        char* options[] = {tool, option.data()};
        app.parseOptions(2, options);
    }
    const std::string path = disc + "/output/" + scenario->level;
    eRef<eScene> scene = readSceneFile("gadgetdemo", path.c_str());
    if (!scene)
        return 1;
    app.takeScene(scene);
    DVDHostSetRoot(disc.c_str());
    eNode* found = scene->findNode(eString(scenario->start));
    if (!found || !found->instanceOf(&eTransform::_TypeInfo))
        fail(std::string(scenario->level) + " has no transform named " + scenario->start);
    // Held: a start that is the level's hero proxy leaves the scene when the
    // proxies are uploaded.
    eRef<eTransform> start(static_cast<eTransform*>(found));

    // As the game loads a level: the hero first among the scene's children,
    // the proxies, the display, every node begun, the meshes compiled, the
    // level restarted with the hero at the start.
    eInputManager::create();
    eRef<Actor> hero = Actor::load(kHeroScript);
    hero->setName("$hero");
    scene->attachChild(hero, 0);
    if (scenario->heroListener) {
        eRef<eListener> listener(new eListener);
        listener->setName("$listener");
        hero->attachChild(listener, -1);
    }
    app.setHero(hero);
    readLanguageTable();
    eProxy::uploadProxies(scene, 0xFFFFFFFF, true);
    hangUserInterface(scene);
    eRef<eRefCounter> tool(new eRefCounter);
    theTool = tool;
    Actor::_MessageTrace = &traceMessage;
    setupNoCollisionFlags(scene);
    beginScene(scene);
    if (scenario->shadows) {
        eNode* env = scene->getChild(eString("global_env"));
        eGroup* last = env && env->instanceOf(&eGroup::_TypeInfo) ? static_cast<eGroup*>(env) : scene.operator->();
        scene->detachChild(hero);
        last->attachChild(hero, -1);
        eShadowManager::postBegin();
    }
    compileScene(scene);
    LevelListSeen seen;
    seen.take();
    app.startAt(start);
    seen.tell();
    if (scenario->movers) {
        std::fprintf(trace, "frame,actor,t,laps,x,y,z,events\n");
        moverRows(scene);
    }

    for (frameNow = 1; frameNow <= scenario->frames; ++frameNow) {
        if (app.getRequest() == eGameApplication::REQUEST_SAVE_STATE)
            line("request saveState");
        else if (app.getRequest() == eGameApplication::REQUEST_RESTART)
            line("request restart");
        const float* bg = scene->bgColour;
        gleClear3f(bg[0], bg[1], bg[2]);
        app.preTick();
        app.tick(1.0f / 60.0f);
        app.postTick();
        seen.tell();
        for (const Picture& p : scenario->pictures)
            if (p.frame == frameNow && !out.empty())
                writePicture(out, *scenario, p);
        if (scenario->every && (frameNow - 1) % scenario->every == 0)
            for (const Watch& w : scenario->watches)
                watch(scene, w);
        for (const Send& s : scenario->sends)
            if (s.frame == frameNow)
                sendTo(scene, s);
        seen.tell();
        if (scenario->movers)
            moverRows(scene);
    }
    Actor::_MessageTrace = nullptr;
    if (!writeLines())
        fail("writing failed");
    std::fflush(stdout);
    hostExit(0);
}
