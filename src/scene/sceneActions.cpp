/*
 * Runs small visitors over node trees, either to find one node or to change many in place. A
 * visitor answers 0 to let the walk go on, and the search visitor answers 2 to end it. Plain
 * visitors see tree nodes only; those built on eTraverseAction2 turn aside at each actor, note it
 * in currentActor and message its gadgets, which lead them to further nodes. Visitors live on the
 * stack for one walk, so nothing carries over between calls.
 */
#include "scene/sceneActions.h"

#include "collision/ALBox.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/Zone.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "sound/SndEmiter.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eTraverseMsg, 0x77a4e75, eMsg, &eObject::handler)

int eTraverseAction2::action(eNode* node)
{
    if (!node->instanceOf(&Actor::_TypeInfo))
        return 0;
    Actor* actor = static_cast<Actor*>(node);
    Namespace* root = actor->getNamespace();
    if (!root)
        return 0;
    // The nodes a gadget owns may contain actors, which brings this method back in before the
    // outer walk is done. Restoring the previous actor lets that outer walk go on with its
    // remaining states.
    Actor* previous = currentActor;
    currentActor = actor;
    root->traverse(*this);
    currentActor = previous;
    return 0;
}

void eTraverseAction2::action(State* state)
{
    if (!currentActor)
        return;
    // States that inherit from the same base each walk it again, so a gadget can get the message
    // more than once. Visitors must therefore tolerate seeing a node repeatedly.
    for (State* s = state; s; s = s->getInherited())
        for (const GadgetDesc& d : s->getGadgets())
            if (Gadget* gadget = State::gadgetOf(currentActor, d.index))
                currentActor->send(gadget, &msg);
}

// ---------------------------------------------------------------------------

namespace {

template <class Match>
class Find : public eTraverseAction {
public:
    explicit Find(Match m) : match(m) {}
    int action(eNode* node) override
    {
        if (!match(node))
            return 0;
        found = node;
        return 2;
    }
    Match match;
    // Stays null when the walk ends without a match, which is then the answer of the search.
    eNode* found = nullptr;
};

// The visitor copies the match function, but what that function captured by reference stays with
// the caller. This works because the walk is over before findFirst returns. A null root finds
// nothing.
template <class Match>
eNode* findFirst(eNode* root, Match match)
{
    if (!root)
        return nullptr;
    Find<Match> f(match);
    root->traverse(f);
    return f.found;
}

} // namespace

eNode* findNode(eNode* root, const eTypeInfo* type)
{
    return findFirst(root, [type](eNode* n) { return n->getType()->isSpecializationOf(type); });
}

eNode* findNode(eNode* root, eString name)
{
    return findFirst(root, [&name](eNode* n) { return n->name == name; });
}

eNode* findNodeByNameAndType(eNode* root, eString name, const eTypeInfo* type)
{
    return findFirst(root, [&](eNode* n) { return n->name == name && n->instanceOf(type); });
}

eNode* findNodeByNameStartsWith(eNode* root, eString prefix, const eTypeInfo* type)
{
    if (!type)
        type = &eNode::_TypeInfo;
    return findFirst(root, [&](eNode* n) { return n->name.startsWith(prefix) && n->instanceOf(type); });
}

// ---------------------------------------------------------------------------

namespace {

// A colour component as the console stores it: times 255, truncated to a
// word (saturating, NaN as the lowest word), of which the low byte is kept.
unsigned char colourByte(float c)
{
    // There is no clamp to 0..255: 0.5 gives 127.5 and so 127, 1.0 gives 255, but 1.01 gives 257,
    // whose low byte is 1, and -0.1 gives -25, whose low byte is 231.
    const float v = c * 255.0f;
    int word;
    // Converting a float outside the range of int is undefined in C++, so both ends are settled
    // before the cast. NaN needs its own test because it fails every comparison.
    if (std::isnan(v) || v <= -2147483648.0f)
        word = INT32_MIN;
    else if (v >= 2147483648.0f)
        word = INT32_MAX;
    else
        word = int(v);
    return static_cast<unsigned char>(unsigned(word) & 0xFF);
}

// Gives meshes without vertex colours one uniform colour. Sets that already have colours are left
// alone, so when meshes share a set the first one met decides its colour.
class VertexColours : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        if (!node->instanceOf(&eTriMesh::_TypeInfo) || (node->flags & NODE_NO_MESH_COLOUR))
            return 0;
        eTriMesh* mesh = static_cast<eTriMesh*>(node);
        eGeoSet* set = mesh->geoSet;
        if (!set || set->colors)
            return 0;
        set->beginEdit(eGeoSet::COLORS);
        if (!set->colors)
            return 0;
        ePoint4 c;
        eMaterial* material = mesh->getMaterial();
        // The emissive colour of the material state wins; the mesh's own colour counts only when
        // there is no material or no state.
        if (material && material->state) {
            c = material->state->emissive;
        } else {
            // Red is in the lowest byte: 0x004080FF gives red 255/255, green 128/255 and blue
            // 64/255. The top byte is ignored and alpha is fixed at 1.
            const unsigned w = mesh->colour;
            c = ePoint4(float(w & 0xFF) / 255.0f, float((w >> 8) & 0xFF) / 255.0f, float((w >> 16) & 0xFF) / 255.0f,
                        1.0f);
        }
        const eRGBAColor rgba{colourByte(c.x), colourByte(c.y), colourByte(c.z), colourByte(c.w)};
        eGeoArray<eRGBAColor>& colours = *set->colors;
        for (int i = 0; i < colours.count; ++i)
            colours[i] = rgba;
        return 0;
    }
};

// One operation on every geometry, gadgets' nodes included.
class EachGeometry : public eTraverseAction2 {
public:
    using eTraverseAction2::action;
    // Takes a plain function pointer, so only lambdas that capture nothing can be passed.
    explicit EachGeometry(void (*op)(eGeometry*)) : op(op) {}
    int action(eNode* node) override
    {
        // The base class does the detour through an actor's gadgets; without this call their
        // geometries would be missed.
        eTraverseAction2::action(node);
        if (node->instanceOf(&eGeometry::_TypeInfo))
            op(static_cast<eGeometry*>(node));
        return 0;
    }

private:
    void (*op)(eGeometry*);
};

// One operation on every node of the tree.
template <class Op>
class EachNode : public eTraverseAction {
public:
    explicit EachNode(Op op) : op(op) {}
    int action(eNode* node) override
    {
        op(node);
        return 0;
    }

private:
    Op op;
};

// Unlike EachGeometry, this walk stays in the tree and does not enter gadgets. The operation may
// capture variables.
template <class Op>
void forEachNode(eNode* root, Op op)
{
    EachNode<Op> walk(op);
    root->traverse(walk);
}

template <class Op>
void forEachMesh(eNode* root, Op op)
{
    forEachNode(root, [&](eNode* n) {
        if (n->instanceOf(&eTriMesh::_TypeInfo))
            op(static_cast<eTriMesh*>(n));
    });
}

class CollisionOff : public eTraverseAction {
public:
    CollisionOff(bool spareRoot, bool mask) : spare(spareRoot), mask(mask) {}
    int action(eNode* node) override
    {
        // The walk meets its start node first, so the flag is used up there and the other nodes
        // are treated normally. A visitor made with it therefore serves one walk.
        if (spare) {
            spare = false;
            return 0;
        }
        if (node->instanceOf(&eZone::_TypeInfo))
            return 0;
        if (mask)
            node->setNoCollisionFlags(255);
        node->setALBox(nullptr);
        return 0;
    }

private:
    bool spare;
    bool mask;
};

} // namespace

void convertOverallColorToPerVertexColor(eNode* root, const ePoint4&, bool)
{
    VertexColours walk;
    root->traverse(walk);
}

void compileScene(eNode* root)
{
    // This walk covers tree nodes only, whereas the two after it also reach gadgets' geometries.
    // It comes first so that the colours exist when the display lists are compiled.
    VertexColours colours;
    root->traverse(colours);
    // Called for each geometry visited, so a material used by several gets upload repeatedly.
    EachGeometry materials([](eGeometry* g) {
        if (eMaterial* m = g->getMaterial())
            m->upload();
    });
    root->traverse(materials);
    EachGeometry lists([](eGeometry* g) { g->compileDList(); });
    root->traverse(lists);
}

void turnCollisionOff(eGroup* root, bool spareRoot, bool)
{
    CollisionOff walk(spareRoot, true);
    root->traverse(walk);
}

void removeALBoxes(eGroup* root, bool spareRoot)
{
    CollisionOff walk(spareRoot, false);
    root->traverse(walk);
}

void setWSCDirty(eGroup* root)
{
    forEachNode(root, [](eNode* n) { n->flags |= NODE_WORLD_CHANGED; });
}

void stripify(eGroup* root)
{
    forEachMesh(root, [](eTriMesh* m) { m->stripify(); });
}

void deindexGeometry(eNode* root)
{
    forEachMesh(root, [](eTriMesh* m) { m->deindex(); });
}

void validateTriMeshes(eNode* root)
{
    forEachNode(root, [](eNode* n) {
        // The climb starts at the parent, so a transform never becomes its own parent transform,
        // and it may pass above the given root. For transform T holding group G holding mesh M,
        // both G and M get T; a node with no transform above it gets null.
        eTransform* nearest = nullptr;
        for (eGroup* p = n->getParent(); p && !nearest; p = p->getParent())
            if (p->instanceOf(&eTransform::_TypeInfo))
                nearest = static_cast<eTransform*>(p);
        n->setParentTransform(nearest);
    });
}

void validatePassMasks(eNode* root)
{
    forEachNode(root, [](eNode* n) {
        if (n->instanceOf(&eGeometry::_TypeInfo)) {
            eGeometry* g = static_cast<eGeometry*>(n);
            // Setting the material it already has changes no reference; the call is made for what
            // the setter does besides storing.
            g->setMaterial(g->getMaterial());
        } else if (eGroup* parent = n->getParent()) {
            parent->notifyChildDrawPassChanged();
        }
    });
}

void validateBounds(eNode*, bool) {}

void scaleTextures(eGroup* root, int maxWidth, int maxHeight)
{
    forEachNode(root, [&](eNode* n) {
        if (!n->instanceOf(&eGeometry::_TypeInfo))
            return;
        eMaterial* m = static_cast<eGeometry*>(n)->getMaterial();
        if (!m)
            return;
        for (const eRef<eTexture>& t : m->textures) {
            eBitmap* b = t ? static_cast<eBitmap*>(t->bitmap) : nullptr;
            // Each side is limited on its own and never enlarged, so proportions may change: with
            // limits of 256 by 256, a 512 by 128 bitmap becomes 256 by 128. Bitmaps with a palette
            // keep their size.
            if (b && !eBitmap::hasPalette(b->format))
                b->scale(std::min(maxWidth, b->width), std::min(maxHeight, b->height));
        }
    });
}

eNode* getSceneGlobalAmbSoundEmiter(eNode* root)
{
    const eString name("&SceneAmbSndEmtr");
    // The search covers root's subtree, but a new emitter goes under the current scene. A later
    // call finds it again only if root's subtree includes that scene's children.
    if (eNode* found = findNode(root, name))
        return found;
    // The emitter lives in the current scene; with none there is nowhere to
    // keep it.
    eScene* scene = eScene::current();
    if (!scene)
        return nullptr;
    eSndEmiterAmb* emitter = new eSndEmiterAmb;
    emitter->name = name;
    scene->attachChild(emitter, 0);
    return emitter;
}
