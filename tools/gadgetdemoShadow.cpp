/*
 * Describes an actor's shadow caster, its volume and the current shadow manager in one line.
 */
#include "gadgetdemoShadow.h"

#include "effects/shadows.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

std::string shadowLine(Actor* actor, const char* name)
{
    auto* caster = actor ? dynamic_cast<eShadowCaster*>(actor->findGadget(&eShadowCaster::_TypeInfo)) : nullptr;
    // The mesh name and the triangle count are read through these pointers below, so a gap
    // anywhere in the chain ends in "none". A null actor takes the same way out.
    if (!caster || !caster->shadow || !caster->shadow->mesh)
        return std::string("shadow ") + name + " none";
    const eShadowVolume* volume = caster->shadow;
    const eNode* gate = caster->visibilityNode;
    const eShadowManager* manager = eShadowManager::_Current;
    return std::string("shadow ") + name + (caster->enabled ? " on" : " off") + " mesh " +
           *volume->mesh->getName() + " tris " + std::to_string(volume->numTris) + " gate " +
           (gate ? *gate->getName() : "-") + " manager " +
           (manager && manager->getParent() ? "attached" : "alone");
}
