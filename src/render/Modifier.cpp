/*
 * Registers eModifier as an abstract class derived from eRefCounter.
 */
#include "render/Modifier.h"

E_REGISTER_ABSTRACT(eModifier, 0x4004, eRefCounter, &eObject::handler)
