// Morph targets. eMorpherTarget holds one full shape (positions and normals);
// eMorpherMod writes a linear blend of two of its targets into the geometry
// set's current buffer every frame. A block index controller, when it has an
// answer, chooses the targets and the blend; otherwise the modifier blinks:
// it rests on target 0 and, after a delay of 30 to 60 animation frames drawn
// from the shared random state, swings to target 1 and back over 5 frames.
// The blink clock advances by the scene clock's step at most once per drawn
// frame, and stands while the scene clock stands.
//
// Records: eMorpherTarget: normals, then positions, as inline point arrays
// (load only). eMorpherMod: the target count and each target in object form,
// then the block controller in the owner's form (1 none, n >= 2 an earlier
// one, 0 a new one and its record).
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "render/Modifier.h"
#include "scene/BlockIndexCtrl.h"

class eMorpherTarget : public eRefCounter {
    E_TYPE(eMorpherTarget)
public:
    eRef<e3fXArray> normals;
    eRef<e3fXArray> positions;
    eString name; // not archived

    void serialize(eArchive& ar) override;
    // Another target whose normals and positions have the same counts and
    // differ by at most 1e-6 in every component.
    virtual bool equals(eObject* other);
};

class eMorpherMod : public eModifier {
    E_TYPE(eMorpherMod)
public:
    eArray<eRef<eMorpherTarget>> targets;
    eRef<eMultiBlockIndexCtrl> blockCtrl;
    // Animation frames from the last blink to the next.
    float blinkDelay = 60.0f;
    // Animation frames since the last blink.
    float blinkTime = 0.0f;
    // The draw context's frame counter when the blink clock last advanced.
    int lastFrameStamp = -1;
    // The scene clock at the last evaluation.
    float lastSceneTime = -1.0f;

    eMorpherMod() = default;
    // Shares the targets; no block controller (a clone blinks) and a fresh
    // blink clock.
    eMorpherMod(eMorpherMod& source, eCloner& cloner);
    ~eMorpherMod() override;
    eMorpherMod(const eMorpherMod&) = delete;
    eMorpherMod& operator=(const eMorpherMod&) = delete;

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;
    void evalState(eGeoSet* set) override;
    void deindex(const eGeoArray<unsigned short>* indices) override;

    void addTarget(eMorpherTarget* target) { targets.add(eRef<eMorpherTarget>(target)); }
    // The choice of this evaluation: targets a and b and the weight of b.
    // False when nothing is to be written (blinking without a scene).
    bool choose(int& a, int& b, float& t);
};

extern unsigned eMorpherTarget_ClassID;
extern unsigned eMorpherMod_ClassID;
