// The extra gadget package's start-up hook.
#pragma once

// Names the package's class ids (their sum, wrapping; the caller ignores
// it) so that its classes are registered.
unsigned mGadgetsRegistration();
