// A scene tree as text, for the scene tools and tests: each node with its
// class, name and flags, transforms with their placements, pivots with their
// tracks and playing states, actors with their script's class and active
// path. Numbers are printed with four decimals, so equal trees print equal
// text.
#pragma once

#include <iosfwd>

class eNode;

void printSceneTree(std::ostream& os, eNode* root);
