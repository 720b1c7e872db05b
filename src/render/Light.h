// Lights: scene nodes that an environment loads into the console's hardware
// lights while it draws its subtree. Directional and ambient lights are
// infinite (hardware lights 0 to 2, with an entry in the ambient table);
// omni lights have a range (hardware lights 3 to 7). A light itself is never
// drawn: it lives in the debug draw pass.
//
// Records (after eNode's): the twelve colour floats (diffuse, ambient,
// specular); a directional light adds its direction and target reference, an
// omni light its position and attenuation c, l, q. Below version 121 the
// node is moved to the debug pass whatever its record held.
#pragma once

#include "core/Point.h"
#include "scene/Node.h"
#include "scene/Transform.h"

class eDrawContext;

class eLight : public eNode {
    E_TYPE(eLight)
public:
    ePoint4 diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    ePoint4 ambient{1.0f, 1.0f, 1.0f, 1.0f};
    ePoint4 specular{0.0f, 0.0f, 0.0f, 0.0f}; // kept, not drawn

    eLight();
    eLight(const eString& name, eGroup* parent);
    // The node part and the colours.
    eLight(eLight& source, eCloner& cloner);
    ~eLight() override;

    // Only the three kinds are ever made.
    eObject* clone(eCloner&) override { return nullptr; }
    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;

    virtual bool isInfinity() const = 0;
    // Loads this light into hardware light index (0..7).
    virtual void apply(eDrawContext*, int) {}

protected:
    void dumpColours(std::ostream& os, int indent);
};

class eDirectionalLight : public eLight {
    E_TYPE(eDirectionalLight)
public:
    // Towards the light, in the parent transform's space; not normalised.
    ePoint3 direction{1.0f, 0.0f, 0.0f};
    // When set, the direction runs from the target to the parent transform.
    eRef<eTransform> target;

    eDirectionalLight() = default;
    eDirectionalLight(const eString& name, eGroup* parent) : eLight(name, parent) {}
    // The target becomes the cloner's copy of it.
    eDirectionalLight(eDirectionalLight& source, eCloner& cloner);
    ~eDirectionalLight() override;

    eObject* clone(eCloner& cloner) override { return new eDirectionalLight(*this, cloner); }
    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    bool isInfinity() const override { return true; }
    // A light far along the eye-space direction (× 1e9), no attenuation.
    void apply(eDrawContext* dc, int index) override;
};

class eOmniLight : public eLight {
    E_TYPE(eOmniLight)
public:
    ePoint3 position{0.0f, 0.0f, 0.0f}; // in the parent transform's space
    // 1 / (c + l·d + q·d²) at distance d.
    float c = 1.0f, l = 0.0f, q = 0.0f;

    eOmniLight() = default;
    eOmniLight(eOmniLight& source, eCloner& cloner);

    eObject* clone(eCloner& cloner) override { return new eOmniLight(*this, cloner); }
    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    bool isInfinity() const override { return false; }
    void apply(eDrawContext* dc, int index) override;
};

class eAmbientLight : public eLight {
    E_TYPE(eAmbientLight)
public:
    eAmbientLight();
    eAmbientLight(eAmbientLight& source, eCloner& cloner) : eLight(source, cloner) {}

    eObject* clone(eCloner& cloner) override { return new eAmbientLight(*this, cloner); }
    bool isInfinity() const override { return true; }
    // Only the ambient table entry; the hardware light is black.
    void apply(eDrawContext* dc, int index) override;
};

extern unsigned eLight_ClassID;
extern unsigned eDirectionalLight_ClassID;
extern unsigned eOmniLight_ClassID;
extern unsigned eAmbientLight_ClassID;
