#include "scene/sceneActions.h"

#include "collision/ALBox.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/Zone.h"
#include "script/Actor.h"
#include "script/actorScript.h"

#include <cmath>

E_REGISTER_CLASS(eTraverseMsg, 0x77a4e75, eMsg, &eObject::handler)

int eTraverseAction2::action(eNode* node)
{
    if (!actorScript.rootState || !node->instanceOf(&Actor::_TypeInfo))
        return 0;
    Actor* actor = static_cast<Actor*>(node);
    State* root = actorScript.rootState(actor);
    if (!root)
        return 0;
    Actor* previous = currentActor;
    currentActor = actor;
    root->traverse(*this);
    currentActor = previous;
    return 0;
}

void eTraverseAction2::action(State* state)
{
    if (!currentActor || !actorScript.gadget)
        return;
    for (State* s = state; s; s = s->inherited)
        for (const State::GadgetDesc& d : s->gadgets)
            if (eObject* gadget = actorScript.gadget(currentActor, d.index))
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
    eNode* found = nullptr;
};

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
    const float v = c * 255.0f;
    int word;
    if (std::isnan(v) || v <= -2147483648.0f)
        word = INT32_MIN;
    else if (v >= 2147483648.0f)
        word = INT32_MAX;
    else
        word = int(v);
    return static_cast<unsigned char>(unsigned(word) & 0xFF);
}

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
        if (material && material->state) {
            c = material->state->emissive;
        } else {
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
    explicit EachGeometry(void (*op)(eGeometry*)) : op(op) {}
    int action(eNode* node) override
    {
        eTraverseAction2::action(node);
        if (node->instanceOf(&eGeometry::_TypeInfo))
            op(static_cast<eGeometry*>(node));
        return 0;
    }

private:
    void (*op)(eGeometry*);
};

class CollisionOff : public eTraverseAction {
public:
    CollisionOff(bool spareRoot, bool mask) : spare(spareRoot), mask(mask) {}
    int action(eNode* node) override
    {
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
    VertexColours colours;
    root->traverse(colours);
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
