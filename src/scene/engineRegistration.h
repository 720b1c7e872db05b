// The engine package's registration: main calls it once, before anything
// reads an archive. It names the class ids of the engine's archivable
// classes (so that none of them can be left out of the program), fills the
// sine table and registers the script package.
#pragma once

// The sum of the class ids it read; nobody uses it.
int engineRegistration();
