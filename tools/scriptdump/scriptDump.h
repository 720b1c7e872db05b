// A compiled script as text, for defc and its tests: the script's header, the
// state tree with flags and animation parameters, the gadget table, the node
// references with their paths, and, where the script has them, properties,
// handlers and each code tree as its statements' text.
#pragma once

#include <iosfwd>

class Namespace;

void dumpScript(Namespace* ns, std::ostream& os);
