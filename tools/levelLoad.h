// Loading a level archive in the tools as the level load does: the scene
// read from a host file, then its proxies uploaded from the disc folder and
// every node begun, so that actors hold their scripts and bound nodes.
#pragma once

#include "core/Application.h"
#include "core/lang.h"

#include <cstdio>

class eScene;

// The engine and the game's packages registered and its memory set up for a
// load, as the game does first, with music off; a base, so that it comes
// before the application.
struct EngineStart {
    EngineStart();
};

// The application of a tool that loads a level, with an observer at the
// origin for billboards to face. Its own scene comes first, so a scene loaded
// afterwards is current.
struct ToolLoad : EngineStart {
    eApplication app;
    ToolLoad();
};

// The scene the host file holds; prints "<tool>: ..." and returns null when
// the file cannot be read or holds no scene.
eRef<eScene> readSceneFile(const char* tool, const char* file);

// The pad script of the host file loaded into the pad stand-in; false after
// "<tool>: cannot read <file>" or "<tool>: <file>: <why>".
bool loadPadFile(const char* tool, const char* file);

// The 2D overlay "OrthoNode" with the user-interface actor under it, begun,
// as the game hangs them on every level before its nodes begin: the head-up
// display's gadgets look them up when they begin. Nothing when the disc has
// no "scripts/userInterface.def".
void hangUserInterface(eScene* scene);

// The disc's language table read as the game reads it at start-up, unless
// texts are loaded already or the disc has none (the labs' fixture discs):
// the level's text writers check their tags against it as they begin.
void readLanguageTable();

// Reads the disc's language table, uploads the proxies from the disc folder,
// validates the scene and rebuilds its walk maps when it has any (unless it
// is marked ".COMPILED."), marks the no-collision nodes, hangs the 2D overlay "OrthoNode" with the
// user-interface actor on the scene as the game does, begins every node and
// restarts the scene, which starts the actors' scripts.
void startLevel(eScene* scene, const char* disc);

// A fixture scene given this description and built by `build`, saved through
// the engine's archive as output/<file> of the disc folder the host's root
// is set to; false after a message "<tool>: ...".
bool saveFixture(const char* tool, const char* file, const char* description, void (*build)(eScene*));

// The scene of the disc's output/<file>, read and started; null after a
// message as readSceneFile prints it.
eRef<eScene> startDiscScene(const char* tool, const char* disc, const char* file);

// The file a tool writes its text to, or the standard output when file is
// null; null after "<tool>: cannot write <file>" when it cannot be opened.
FILE* openToolOutput(const char* tool, const char* file);
