// Scene actions: the searches, the vertex colours of compileScene, collision
// switched off around zones, and walks that reach the nodes of actors'
// script gadgets through the "traverse" message.
#include "collision/ALBox.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Nodes are visited in the order root, a, deep, later, tail. Two nodes share the name "target", so
// the pointer that comes back tells which one the search met first.
TEST(SceneSearch, FindsTheFirstMatchInPreOrderCaseSensitively)
{
    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* a = new eGroup("a", root);
    auto* deep = new eTransform("target", a);
    auto* later = new eTransform("target", root);
    new eNode("tail", root);
    struct Row {
        const char* what;
        eNode* got;
        eNode* want;
    };
    // The searches run while the table is being filled, so the loop below only compares pointers.
    // Child 2 of root is tail, because deep hangs under a and does not count among root's
    // children.
    const Row rows[] = {
        {"by name: a descendant of the first child wins", findNode(root, eString("target")), deep},
        {"by name: case-sensitive", findNode(root, eString("Target")), nullptr},
        {"by name: the start node", findNode(a, eString("a")), a},
        {"by type: the start node", findNode(root, &eGroup::_TypeInfo), root},
        {"by type: derived classes", findNode(a, &eTransform::_TypeInfo), deep},
        {"by type: none", findNode(root, &ePivot::_TypeInfo), nullptr},
        {"name and type", findNodeByNameAndType(root, "tail", &eNode::_TypeInfo), root->getIthChild(2)},
        {"name and type: wrong type", findNodeByNameAndType(root, "tail", &eGroup::_TypeInfo), nullptr},
        {"prefix: empty finds the first instance", findNodeByNameStartsWith(root, "", &eTransform::_TypeInfo), deep},
        {"prefix: null type means any node", findNodeByNameStartsWith(root, "ta", nullptr), deep},
        {"prefix: the second once the first is skipped", findNodeByNameStartsWith(later, "tar", nullptr), later},
        {"prefix: case-sensitive", findNodeByNameStartsWith(root, "TA", nullptr), nullptr},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.what;
}

// Builds a mesh with three vertices and no vertex colours, which is the state the colour tests
// start from. The material and the parent may both be null.
eTriMesh* triangle(const char* name, eGroup* parent, eMaterial* material)
{
    auto* mesh = new eTriMesh(name, parent, material, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
    auto* set = new eGeoSet;
    // Positions alone are opened for editing, so the colour array stays absent until compileScene
    // or a test adds one.
    set->beginEdit(eGeoSet::POSITIONS);
    set->setVertexCount(3);
    mesh->setGeoSet(set);
    return mesh;
}

// Packs each vertex colour into one word with red in the top byte and alpha in the lowest, so {1,
// 2, 3, 4} reads 0x01020304. The mesh must already have its geo set.
std::vector<unsigned> colourBytes(eTriMesh* mesh)
{
    std::vector<unsigned> out;
    // A missing colour array gives an empty vector, which a test can tell apart from three
    // vertices coloured zero.
    if (eGeoArray<eRGBAColor>* c = mesh->getGeoSet()->colors)
        for (int i = 0; i < c->count; ++i)
            out.push_back(unsigned((*c)[i].r) << 24 | unsigned((*c)[i].g) << 16 | unsigned((*c)[i].b) << 8 |
                          (*c)[i].a);
    return out;
}

TEST(CompileScene, MeshesWithoutColoursTakeTheirMaterialsEmissiveOrTheirNodeColour)
{
    eRef<eGroup> root(new eGroup("root", nullptr));
    // The node colour word: red in the low byte.
    eTriMesh* plain = triangle("plain", root, nullptr);
    // Read from the low byte up this is red 0x99, green 0x66, blue 0x33. The expected word is
    // 0x996633FF: the top byte is 0 here, yet the vertices come out opaque.
    plain->colour = 0x00336699;
    // Its colour is left as constructed, and the expected result is opaque white.
    eTriMesh* white = triangle("white", root, nullptr);
    auto* lit = new eMaterial;
    lit->state = new eMaterialState;
    // Channels are scaled by 255 and truncated, not rounded: 0.5 gives 127.5 and so 0x7F, 0.25
    // gives 63.75 and so 0x3F, 1.0 gives 0xFF. Alpha comes from the material here: 0.2 gives 0x33.
    lit->state->emissive = ePoint4(0.5f, 0.25f, 1.0f, 0.2f);
    eTriMesh* emissive = triangle("emissive", root, lit);
    // Beyond a byte, the low byte of the truncated word.
    auto* bright = new eMaterial;
    bright->state = new eMaterialState;
    // 2.0 becomes 510, or 0x1FE, and keeps 0xFE; -0.003 becomes -0.765 and truncates to 0; 1/255
    // becomes 1. Clamping would give 0xFF for the first channel instead.
    bright->state->emissive = ePoint4(2.0f, -0.003f, 1.0f / 255.0f, 1.0f);
    eTriMesh* over = triangle("over", root, bright);
    eTriMesh* coloured = triangle("coloured", root, nullptr);
    // Colours that exist before the compile must survive it unchanged, so they are given values no
    // default would produce.
    coloured->getGeoSet()->beginEdit(eGeoSet::COLORS);
    for (int i = 0; i < 3; ++i)
        (*coloured->getGeoSet()->colors)[i] = eRGBAColor{1, 2, 3, 4};
    eTriMesh* instanced = triangle("instanced", root, nullptr);
    // With this path disabled the mesh must come out of the compile still without a colour array.
    instanced->disableMXPath();

    compileScene(root);
    EXPECT_EQ(colourBytes(plain), std::vector<unsigned>(3, 0x996633FFu));
    EXPECT_EQ(colourBytes(white), std::vector<unsigned>(3, 0xFFFFFFFFu));
    EXPECT_EQ(colourBytes(emissive), std::vector<unsigned>(3, 0x7F3FFF33u));
    EXPECT_EQ(colourBytes(over), std::vector<unsigned>(3, 0xFE0001FFu));
    EXPECT_EQ(colourBytes(coloured), std::vector<unsigned>(3, 0x01020304u));
    EXPECT_TRUE(colourBytes(instanced).empty());
}

// Runs four passes over one small tree: root holds outer, outer holds group, and group holds inner
// (with leaf below it) and the mesh.
TEST(LoadPasses, MarkMovedCacheTransformsRecomputePassesAndShrinkTextures)
{
    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* outer = new eTransform("outer", root);
    auto* group = new eGroup("group", outer);
    auto* inner = new eTransform("inner", group);
    auto* leaf = new eNode("leaf", inner);
    auto* blend = new eMaterial(new eBitmap(64, 256, eBitmap::RGBA8));
    // The blend mode sits one bit up in the flags word. Plain assignment also clears the other
    // material flags.
    blend->flags = eMaterial::TM_BLEND << 1;
    // The second texture has the same size but a palettised bitmap, to show that scaling leaves
    // that format alone.
    blend->textures.add(eRef<eTexture>(new eTexture(new eBitmap(64, 256, eBitmap::PAL8_RGBA8))));
    eTriMesh* mesh = triangle("mesh", group, blend);
    // The bit is cleared on a transform near the top and on the deepest node, so finding it set
    // later proves that setWSCDirty went all the way down.
    outer->flags &= ~NODE_WORLD_CHANGED;
    leaf->flags &= ~NODE_WORLD_CHANGED;
    // The mesh is put in the first pass on purpose, so that validatePassMasks has a wrong value to
    // replace.
    mesh->flags = (mesh->flags & ~NODE_PASS_MASK) | NODE_PASS1;

    setWSCDirty(root);
    for (eNode* n : {static_cast<eNode*>(root), static_cast<eNode*>(outer), leaf, static_cast<eNode*>(mesh)})
        EXPECT_TRUE(n->flags & NODE_WORLD_CHANGED) << *n->name;

    validateTriMeshes(root);
    const struct {
        // The nearest transform is looked for strictly above a node: inner gets outer, not itself,
        // and outer gets null because root is a plain group.
        eNode* node;
        eTransform* nearest;
    } nearest[] = {{root, nullptr}, {outer, nullptr}, {group, outer}, {inner, outer}, {leaf, inner}, {mesh, outer}};
    for (const auto& row : nearest)
        EXPECT_EQ(row.node->parentTransform, row.nearest) << *row.node->name;

    // A blended material puts its geometry in the second pass again.
    validatePassMasks(root);
    EXPECT_EQ(mesh->flags & NODE_PASS_MASK, unsigned(NODE_PASS2));

    // The limits apply to each side separately: 64 x 256 becomes 64 x 128, with the width
    // untouched since it is already below 128.
    scaleTextures(root, 128, 128);
    EXPECT_EQ(blend->textures[0]->bitmap->width, 64);
    EXPECT_EQ(blend->textures[0]->bitmap->height, 128);
    EXPECT_EQ(blend->textures[1]->bitmap->height, 256);
}

TEST(LoadPasses, TheAmbientEmitterIsMadeOnceUnderTheCurrentScene)
{
    eRef<eScene> scene(new eScene);
    eScene::currentScene = scene;
    eNode* first = getSceneGlobalAmbSoundEmiter(scene);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "&SceneAmbSndEmtr");
    EXPECT_EQ(first->getParent(), static_cast<eGroup*>(scene));
    EXPECT_EQ(getSceneGlobalAmbSoundEmiter(scene), first);
    // With no current scene the call must still return the emitter made earlier, so finding an
    // existing one depends on the scene passed in.
    eScene::currentScene = nullptr;
    EXPECT_EQ(getSceneGlobalAmbSoundEmiter(scene), first);
}

TEST(TurnCollisionOff, EveryNodeButZonesAndASparedRootStopsColliding)
{
    for (bool spare : {false, true}) {
        SCOPED_TRACE(spare);
        eRef<eGroup> root(new eGroup("root", nullptr));
        auto* child = new eGroup("child", root);
        auto* leaf = new eNode("leaf", child);
        // The zone sits below child, so the walk has to pass through a node it strips and still
        // leave the zone as it was.
        auto* zone = new eBoxZone(eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
        child->attachChild(zone, -1);
        for (eNode* n : {static_cast<eNode*>(root), static_cast<eNode*>(child), leaf}) {
            n->setALBox(new eALBox);
            // Both bytes start with a bit set, so changes to either half show. On leaf, 0x0102
            // must become 0x00FF: the high byte is cleared and the low byte filled.
            n->noCollisionFlags = 0x0102;
        }
        zone->noCollisionFlags = 0x0102;
        // A zone comes with a box of its own. The pointer is kept to check that the same box is
        // still there afterwards, not a replacement.
        eALBox* sensor = zone->getALBox();
        ASSERT_NE(sensor, nullptr);

        turnCollisionOff(root, spare, false);
        EXPECT_EQ(root->getALBox() != nullptr, spare);
        EXPECT_EQ(leaf->getALBox(), nullptr);
        EXPECT_EQ(child->getALBox(), nullptr);
        EXPECT_EQ(leaf->noCollisionFlags, 0x00FF);
        EXPECT_EQ(child->noCollisionFlags & 0xFF00, 0);
        EXPECT_EQ(zone->getALBox(), sensor);
        EXPECT_EQ(zone->noCollisionFlags, 0x0102);
    }
    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* leaf = new eNode("leaf", root);
    leaf->setALBox(new eALBox);
    leaf->noCollisionFlags = 0x0003;
    // Unlike turnCollisionOff, removing the boxes leaves the collision flags alone, so 0x0003 has
    // to survive.
    removeALBoxes(root, true);
    EXPECT_EQ(leaf->getALBox(), nullptr);
    EXPECT_EQ(leaf->noCollisionFlags, 0x0003);
}

// ---------------------------------------------------------------------------
// Nodes held by script gadgets

// A gadget that owns one node and answers "traverse" by walking it.
class NodeHolder : public Gadget {
    E_TYPE(NodeHolder)
public:
    eRef<eNode> owned;
    // Counts the "traverse" messages received, which tells a test how many separate walks reached
    // the gadget.
    int traverses = 0;
    int vhandler(eMsg* msg) override
    {
        // Both the name and the type are checked before the downcast below, since a message may
        // carry the name without being an eTraverseMsg.
        if (msg->name == "traverse" && msg->instanceOf(&eTraverseMsg::_TypeInfo)) {
            ++traverses;
            // A message without an action is still counted and answered. With an action, owned
            // must be set, as it is dereferenced unchecked.
            if (eTraverseAction2* walk = static_cast<eTraverseMsg*>(msg)->action)
                owned->traverse(*walk);
            return 1;
        }
        return -1;
    }
};

} // namespace

E_REGISTER_CLASS(NodeHolder, 0x7E5C9301, Gadget, &eObject::handler)

namespace {

// An actor "hero" under root whose script's root state declares gadget 0
// and one past the table, and whose child state declares 1 and, inherited
// from a state of a base script, 2. The tests fill the gadget table.
class ScriptedWalk : public testing::Test {
protected:
    eRef<eGroup> root{new eGroup("root", nullptr)};
    Actor* actor = new Actor("hero");
    eRef<Namespace> script{new Namespace};
    eRef<State> base{new State}; // the base script's state the child inherits from

    void SetUp() override
    {
        root->attachChild(actor, -1);
        script->setName("Walker");
        script->setDepth(0);
        // Three slots make 0, 1 and 2 the valid gadget indices; the 9 declared below falls outside
        // them.
        script->setNumGadgets(3);
        actor->setNamespace(script);
        // Declared after the script is attached, so that no gadget is made
        // for them: the index past the table is skipped by the walk.
        script->addGadget(GadgetDesc(&NodeHolder::_TypeInfo, 0, "g0"));
        script->addGadget(GadgetDesc(&NodeHolder::_TypeInfo, 9, "g9"));
        auto* child = new State("child", nullptr);
        child->setDepth(1);
        child->addGadget(GadgetDesc(&NodeHolder::_TypeInfo, 1, "g1"));
        child->setInherited(base);
        base->addGadget(GadgetDesc(&NodeHolder::_TypeInfo, 2, "g2"));
        script->addChild(child);
    }
    // Gadget i of the actor, holding n.
    NodeHolder* hold(int i, eNode* n)
    {
        auto* h = new NodeHolder;
        h->owned = n;
        // The index is not checked, so i has to be below the three slots reserved in SetUp.
        actor->gadgets[i] = h;
        return h;
    }
};

TEST_F(ScriptedWalk, ReachesGadgetNodesThroughStatesAndInheritedStatesInOrder)
{
    // Records node names in the order the walk finishes with them.
    struct Names : eTraverseAction2 {
        using eTraverseAction2::action;
        std::vector<std::string> seen;
        int action(eNode* node) override
        {
            // The base action runs before the name is stored, and it is what sends the walk into
            // an actor's gadgets. That is why gadget nodes appear ahead of "hero"; storing the
            // name first would reverse this.
            eTraverseAction2::action(node);
            seen.push_back(*node->name);
            return 0;
        }
    };
    // A sibling behind the actor shows that the walk returns to the ordinary tree after the
    // gadgets.
    new eNode("after", root);
    NodeHolder* g0 = hold(0, new eNode("g0", nullptr));
    hold(1, new eNode("g1", nullptr));
    hold(2, new eNode("g2", nullptr));

    Names walk;
    root->traverse(walk);
    // Visiting hero reaches g0 from the root state, skips index 9, then takes g1 from the child
    // state and g2 from the state it inherits; only then is hero itself recorded.
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"root", "g0", "g1", "g2", "hero", "after"}));
    EXPECT_EQ(walk.currentActor, nullptr);
    EXPECT_EQ(g0->traverses, 1);
}

TEST_F(ScriptedWalk, CompileSceneColoursNothingHeldByGadgetsButCompilesTheirMeshes)
{
    // The mesh has no parent, so the gadget is the one way a walk from root can get to it.
    eRef<eTriMesh> held(triangle("held", nullptr, nullptr));
    NodeHolder* g0 = hold(0, held);
    // The remaining slots get plain nodes, because the script declares them too and their holders
    // are walked as well.
    for (int i = 1; i < 3; ++i)
        hold(i, new eNode("x", nullptr));
    compileScene(root);
    // Vertex colours are a plain walk; materials and display lists reach gadgets.
    EXPECT_TRUE(colourBytes(held).empty());
    EXPECT_EQ(held->getGeoSet()->compiledVertexCount, 3);
    // One traverse for the materials and one for the display lists; a third would mean that the
    // colour pass had entered the gadgets.
    EXPECT_EQ(g0->traverses, 2);
}

} // namespace
