// Small helpers shared by the head-up display's gadgets (power bars, timers,
// counters, the score panel): reading a float argument, the overlay they hang
// in, and the screen materials of their pictures.
#pragma once

#include "core/lang.h"

#include <initializer_list>

class Gadget;
class eMaterial;
class eEnumMsg;
class eMsg;
class eGroup;

// The parameter of an eRefMsg when it is of that class (or derives from
// it); null for anything else.
eRefCounter* hudRefArg(eMsg* msg, const eTypeInfo* type);

// The float of an eRefMsg whose parameter is an eFloat; false for any other
// message, which the caller passes on.
bool hudFloatArg(eMsg* msg, float& value);

// Truncation toward zero that saturates at the int range (NaN gives 0):
// script values never make an undefined conversion.
int hudTruncate(float value);

// The 2D overlay "OrthoNode" of the current scene; its absence is the
// gadget's error, naming its actor.
eGroup* hudOverlay(Gadget* gadget);

// The factory's loader of source images: eBitmap::load as a cached object.
eRef<eRefCounter> hudBitmapLoader(const char* name);

// A blended, two-sided material on the bitmap of that name, shared through
// the factory's cache, its texture clamped both ways. With emissive, a
// material state of emissive colour (1, 1, 1, 1) too.
eRef<eMaterial> hudMaterial(const char* bitmapName, bool emissive = false);

// True when the compiled picture of that bitmap name is on the disc.
bool hudBitmapExists(const char* bitmapName);

// Publishes messages that take no parameter, in order.
void hudEnumMessages(eEnumMsg* e, std::initializer_list<const char*> names);
