// What herolab's modes and npcdemo share: a bad argument or file ends the
// run with a message and status 1; counts are whole numbers with a stated
// bound; the sample disc's hero is put at a start of a level.
#pragma once

#include "core/lang.h"

#include <cstdio>
#include <string>

class Actor;
class eApplication;
class eScene;

namespace herolab {

// The tool's name, which begins its messages ("herolab" unless set).
extern const char* tool;

[[noreturn]] void fail(const std::string& what);
// WHAT names the argument in the message.
unsigned long countArgument(const char* what, const char* text);
// The scripted pad's file, read into the stand-in's pad.
void loadPad(const char* file);

// The standard output set aside for the tool's own text, which the
// returned file writes; the standard output then goes to the standard
// error, with what the engine prints.
FILE* takeStandardOutput();

// The level archive LEVEL (a path on the disc, such as
// levels/demo/demo.ar) read from the disc folder DISC, which becomes the
// disc's root; a file that holds no scene ends the run.
eRef<eScene> readLevel(const char* disc, const char* level);

// The hero of the actor script `script` as "$hero", not yet in the scene,
// standing at the scene's transform startName and facing the way the pad
// script's first stick points (the stick is read against a view behind the
// start looking along +y: a game camera in no scene, made app's observer).
// A start that a script puts in place when it begins (an ePlayerStart of
// that name declared in an actor's script) is looked for once that actor
// has begun; its begin at the level's start then does nothing more. A scene without that transform ends the run, naming the level.
eRef<Actor> placeHero(eScene* scene, const char* level, const char* startName, const std::string& script,
                      eApplication& app);

} // namespace herolab
