/*
 * Walks a node tree with a traverse action that formats one line per visited node, and hands the
 * collected lines back as a list.
 */
#include "gadgetdemoLogic.h"

#include "scene/Group.h"
#include "script/Actor.h"
#include "script/State.h"

namespace gadgetdemo {

namespace {

class TreeLines : public eTraverseAction {
public:
    explicit TreeLines(eNode* root) : root(root) {}
    int action(eNode* node) override
    {
        int depth = 0;
        // Counts the steps up to root, so root itself gets 0 and a grandchild 2, which is four
        // spaces. The test for null also ends the climb at a node without a parent.
        for (eNode* n = node; n && n != root; n = n->getParent())
            ++depth;
        std::string text(size_t(2 * depth), ' ');
        text += node->name.length() ? *node->name : "(unnamed)";
        text += std::string(" ") + node->getType()->getName();
        if (!(node->flags & NODE_ENABLED))
            text += " off";
        if (!(node->flags & NODE_VISIBLE))
            text += " hidden";
        if (node->instanceOf(&Actor::_TypeInfo)) {
            auto* actor = static_cast<Actor*>(node);
            // The last entry of the active path is printed; an empty path would make the index -1.
            if (actor->activePathLength > 0)
                text += std::string(" [") + *actor->_activePath[actor->activePathLength - 1]->getName() + "]";
        }
        lines.push_back(text);
        return 0;
    }
    eNode* root;
    std::vector<std::string> lines;
};

} // namespace

std::vector<std::string> treeLines(eNode* root)
{
    TreeLines walk(root);
    // A null root gives an empty list.
    if (root)
        root->traverse(walk);
    return walk.lines;
}

} // namespace gadgetdemo
