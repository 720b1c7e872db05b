// The console back end's module state: the switches that choose the
// texture-environment (TEV) programme, the opacity, the ambient and fog
// colours, and the light-mask helpers the environments share. One set for
// the program; the draw context's console half (backend.cpp) drives it.
#pragma once

#include "core/Point.h"
#include "gx/gx.h"

class eDrawContext;

// ---- TEV switches. Every change of one rebuilds the programme at once.
extern bool _pva;      // per-vertex alpha: the rasterised alpha enters the result
extern bool _occ;      // occlusion: TEV register 0 holds the occlusion colour instead of lighting
extern bool _tme;      // texturing: maps 0 (and 1) feed the programme
extern bool _tlut32;   // one index texture looked up in two 16-bit palettes
extern bool _fast;     // the ambient is black and the opacity 255: nothing to add
extern bool _ccbugfix; // the lit colour is rebuilt through the identity texture

extern unsigned char _opacityAsByte; // 255
extern GXColor _occColor;            // (255, 255, 255, 255); alpha follows the opacity
extern ePoint4 _GlobalAmb;
// The global ambient plus the ambient parts of the active lights, as bytes.
extern GXColor _GlobalAmbAsCXColor;
extern GXColor _fogColor;
// The depth compare of every Z mode set here (3, less or equal); other code may change it.
extern int _CurrentDepthFn;
// Ambient contribution of each active infinite hardware light (lights 0 to 2).
extern ePoint4 _AmbLightTable[3];
// 128 x 128 IA8 texels mapping texture coordinates back to bytes; texture map 7.
extern unsigned char _IdentitySRTG_IA8_Texture[128 * 128 * 2];
// The last texture matrix loaded from a texture transform.
extern Mtx __LastTexTransform;

// ---- Light-draw state of the environments (all changed in balanced pairs).
extern int _numActiveA3DLights; // infinite lights counted along the drawn path (may exceed 3)
extern int _TopLight;           // lights with a range counted along the path
extern unsigned char _LightMask; // bit k: hardware light k lights colour channel 0

// Add or remove single-bit masks of hardware lights in _LightMask; the channel
// control is re-sent only when the mask changes.
void GXEnableLight(unsigned char mask);
void GXDisableLight(unsigned char mask);
// Colour channels 0 and 1: lit, ambient from the vertex, material from the
// register, the given lights, clamped diffuse, spot attenuation.
void setColor0ChannelCtrl(unsigned mask);

// Vertex format 0 with position (three floats), colour 0 (RGBA bytes) and
// texture coordinate 0 (two floats), each sent directly with its vertex.
void setDirectPosColorTexFormat();

// ---- Switch setters and the programme.
void ets_setVtxAlphaMode(bool on);
void ets_setTexEnable(bool on);
void ets_setOccMode(bool on);
// Waits for the next rebuild while texturing is off.
void ets_setTlut32Mode(bool on);
void ets_setColorClipBugFix(bool on);
void ets_setOccColor(GXColor colour);
// Clamped to 0..1 (NaN counts as 0).
void ets_setOpacity(float opacity, eDrawContext* dc);
// _GlobalAmbAsCXColor from _GlobalAmb and the light table; refreshes the
// TEV ambient register while lighting is on.
void ets_recomputeAmbient(eDrawContext* dc);
void ets_reconfigure();

// The fixed graphics state: after the console's graphics initialisation and
// before any drawing (again after a movie).
void drawInit();
// Top of dc's model-view stack into position and normal matrix 0, unchecked.
void applyModelviewTop(eDrawContext* dc);
