// gadgetdemo's watch of the level logic scenario: a subtree of the level as
// text, one line a node, which the trace prints whenever it has changed (an
// item attached, copies appended, boxes merged into a group, a node
// switched off or hidden).
#pragma once

#include <string>
#include <vector>

class eNode;

namespace gadgetdemo {

// The nodes of root's subtree in pre-order, root included: two spaces a
// level below root, the node's name and class, then " off" for a node whose
// enabled flag is clear and " hidden" for one whose visible flag is clear;
// an actor adds its innermost state in brackets.
std::vector<std::string> treeLines(eNode* root);

} // namespace gadgetdemo
