// eMaterialService: per surface kind, one word of flags kept by a hero
// query: whether the query touched a surface of that kind, and whether
// surfaces of that kind are left out of the vertical trace or of the contact
// tests. A kind is selected by the low 28 bits of the value given, so callers
// pass either the kind's index or its whole surface-type word.
#pragma once

#include "collision/PhysicProp.h"

#include <cstdint>
#include <set>

class eMaterial;

class eMaterialService {
public:
    enum : uint32_t {
        TOUCHED = 0x1,
        NOT_TRACED = 0x10000000,
        NOT_CHECKED = 0x20000000,
    };
    static constexpr int NumSurfaceTypes = 17;

    eMaterialService();
    ~eMaterialService();
    eMaterialService(const eMaterialService&) = delete;
    eMaterialService& operator=(const eMaterialService&) = delete;

    // The material's surface property, or the default record for null.
    void setCurrentMaterial(eMaterial* m);
    ePhysicProp* getCurrentMaterial() const { return current; }
    // ORs bits into the current kind's word.
    void enableCurrMatFlag(int bits);
    void setIfTraceMaterial(int kind, bool traced);
    void setIfCheckMaterial(int kind, bool tested);
    bool ifTouchMaterial(int kind) const;
    // HURT_GROUND or HURT_OBJECT touched.
    bool ifAnyHurtObjectFound() const;
    // Only the touched bits; the exclusions stay.
    void clearMaterials();
    // The whole word of a kind.
    uint32_t flagsOf(int kind) const;

    const ePhysicProp& getDefaultMaterial() const { return *defaultMaterial; }

    // The kinds beyond the table already warned about: once per process.
    static std::set<unsigned>& toldKinds();

private:
    static unsigned index(uint32_t kind);

    uint32_t* flags;
    // Not owned: the visited geometry's material holds it.
    ePhysicProp* current = nullptr;
    ePhysicProp* defaultMaterial;
};
