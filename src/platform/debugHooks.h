// Hooks of the engine's developer builds and of other consoles' level
// loading; they do nothing on this console, so callers may call and format
// freely. Each is weak: a port that can draw, or a test that watches the
// calls, supplies its own.
#pragma once

struct ePoint3;
struct eBox3;
class eScene;

// Debug text at a screen position.
void glePrintf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Debug text at a screen position, as it is.
void gleText(int x, int y, const char* text);
// Text of the statistics overlay at a screen position.
void glutBitmapTextXY(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Debug shapes: a pivot marker of that size at the current placement, a
// sphere, a line, an arrow and a box (solid or wire).
void glePivot(float size);
void gleSphere(const ePoint3& centre, float radius, bool solid);
void gleLine(const ePoint3& from, const ePoint3& to);
void gleArrow(const ePoint3& from, const ePoint3& to);
void gleBox(const eBox3& box, bool solid);

// Level hooks: the game's initialisation, a texture reload, the end of the
// scene's begin, and the moment before static meshes are batched.
void pim3_init();
void reloadTextures(bool all);
void pim3_postBegin();
void pim3_preCreateWSGroup(eScene* scene);
