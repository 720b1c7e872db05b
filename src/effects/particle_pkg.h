// The effects package's start-up hook.
#pragma once

// Names the package's class ids (their sum, wrapping; the caller ignores
// it), puts theFSSprite and theFSMB into the static gadget pool and fills
// the particle sine table (ePrtLookUp::sinfTbl). Called
// once: a second call is fatal in the pool.
unsigned particleRegistration();
