// Deep copy: shared sub-objects stay shared, back references find the copy
// under construction, and a class without a copy stops the program.
#include "core/Cloner.h"
#include "core/messages.h"

#include <gtest/gtest.h>

using testing::ExitedWithCode;

namespace {

// A small graph node: two owned children, a shared value and an uncounted
// reference back to its parent.
class GraphNode : public eRefCounter {
    E_TYPE(GraphNode)
public:
    static int clones;
    eRef<GraphNode> left, right;
    eRef<eFloat> shared;
    GraphNode* parent = nullptr;

    GraphNode() = default;
    GraphNode(GraphNode& source, eCloner& cloner) : eRefCounter(source, cloner)
    {
        left = cloner.clone(source.left);
        right = cloner.clone(source.right);
        shared = cloner.clone(source.shared);
        parent = cloner.clone(source.parent);
    }
    eObject* clone(eCloner& cloner) override
    {
        ++clones;
        return new GraphNode(*this, cloner);
    }
};
int GraphNode::clones = 0;

} // namespace

E_REGISTER_CLASS(GraphNode, 0x7E0C4001, eRefCounter, &eObject::handler)

TEST(Cloner, SharingAndBackReferences)
{
    const int live = eObject::_InstanceCount;
    {
        eRef<GraphNode> root(new GraphNode);
        root->mkRef(); // a source count the copy must not inherit
        root->left = new GraphNode;
        root->right = new GraphNode;
        root->left->parent = root;
        root->right->parent = root;
        root->left->shared = root->right->shared = new eFloat(4.0f);

        eCloner cloner(eCloner::ShareData);
        GraphNode::clones = 0;
        eRef<GraphNode> copy = cloner.clone(root);
        EXPECT_EQ(GraphNode::clones, 3);
        EXPECT_EQ(cloner.pairs.length(), 4); // three nodes and the shared value

        EXPECT_EQ(copy->getRefCount(), 1);
        EXPECT_NE(static_cast<GraphNode*>(copy->left), static_cast<GraphNode*>(root->left));
        EXPECT_EQ(copy->left->parent, static_cast<GraphNode*>(copy));
        EXPECT_EQ(copy->right->parent, static_cast<GraphNode*>(copy));
        eFloat* value = copy->left->shared;
        EXPECT_NE(value, static_cast<eFloat*>(root->left->shared));
        EXPECT_EQ(value, static_cast<eFloat*>(copy->right->shared));
        EXPECT_EQ(value->getRefCount(), 2);
        EXPECT_FLOAT_EQ(value->value, 4.0f);

        // Met again within the pass: the first copy, without another clone.
        EXPECT_EQ(cloner.cloneObject(root->left), static_cast<GraphNode*>(copy->left));
        EXPECT_EQ(GraphNode::clones, 3);
        EXPECT_EQ(cloner.cloneObject(nullptr), nullptr);
        EXPECT_EQ(cloner.clone(static_cast<GraphNode*>(nullptr)), nullptr);

        // A new pass copies again.
        eCloner second(eCloner::ShareData);
        eRef<GraphNode> other = second.clone(root);
        EXPECT_NE(static_cast<GraphNode*>(other), static_cast<GraphNode*>(copy));
        root->unRef();
    }
    EXPECT_EQ(eObject::_InstanceCount, live);
}

TEST(Cloner, Type)
{
    EXPECT_TRUE(eCloner(eCloner::ShareData).shareData);
    EXPECT_FALSE(eCloner(eCloner::CopyAll).shareData);
}

TEST(Cloner, ClassWithoutCopyIsFatal)
{
    EXPECT_EXIT(
        {
            eRef<eMsg> msg(new eMsg("touch"));
            eCloner cloner(eCloner::ShareData);
            cloner.cloneObject(msg);
        },
        ExitedWithCode(1), "no clone in eMsg\\.");
}
