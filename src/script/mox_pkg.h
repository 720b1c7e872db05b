// The script package's registration: engineRegistration calls it once at
// start-up. It names the class id of every class of the package, so that none
// of them can be left out of the program, and puts the package's static
// gadgets into the static pool.
#pragma once

// The sum of the class ids it read; nobody uses it.
int moxRegistration();
