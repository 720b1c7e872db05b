// Trail marks. The mark gadget keeps its script settings and the two ends of
// the current mark segment, which the snowboard hands over as it rides; it
// builds no ribbon of its own. The mark modifier rebuilds a ribbon strip in a
// geometry set from a ring of samples whose life fades out.
#pragma once

#include "core/Point.h"
#include "render/Modifier.h"
#include "script/Gadget.h"

#include <vector>

class eNode;

class eMarks : public Gadget {
    E_TYPE(eMarks)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum {
        TOTAL_TIME = 1,
        TIME_TO_START,
        SCALE_OUT_FACTOR,
        INNER_ALPHA,
        OUTER_ALPHA,
        FADE_OUT_FACTOR,
        BLEND_MODE,
        USE_ALTERNATE_POS
    };
    enum { MATERIAL_OPAQUE = 0, MATERIAL_BLEND = 1, MATERIAL_ADDITIVE = 2 };

    float totalTime = 0.0f;
    float timeToStart = 0.0f;
    float scaleOutFactor = 0.0f;
    float innerAlpha = 1.0f;
    float outerAlpha = 1.0f;
    float fadeOutFactor = 0.1f;
    int blendMode = 0;
    ePoint3 markPos1{0.0f, 0.0f, 0.0f};
    ePoint3 markPos2{0.0f, 0.0f, 0.0f};
    bool useAlternatePos = false;

    void enter(State*) override {}
    void leave(State*) override {}
    void update(eAnimate*) override {}
    float getMaxDeltaTime() const { return 30.0f; }
    const char* getGadgetName() const { return "eMarks"; }

    void setMarkPositions(ePoint3 a, ePoint3 b)
    {
        markPos1 = a;
        markPos2 = b;
    }
};

// The ice-cube variant: one more setting, named "eMarks" to scripts as well.
class eIceCubeMarks : public eMarks {
    E_TYPE(eIceCubeMarks)
    E_HANDLER()
public:
    enum { SAMPLING_PERIOD = USE_ALTERNATE_POS + 1 };

    float samplingPeriod = 10.0f;

    void enter(State*) override {}
    void update(eAnimate*) override {}
};

// One sample of the ribbon: the two edge offsets about its base point (the
// fourth components are unused), its remaining life and its scale.
struct MarkSample {
    ePoint4 offsetA{0, 0, 0, 0};
    ePoint4 offsetB{0, 0, 0, 0};
    ePoint4 base{0, 0, 0, 0};
    float life = 0.0f; // 0 when spent
    float scale = 1.0f;
};

// Rebuilds the ribbon at every evaluation: the newest sample first, two
// vertices per sample, the rest of the strip collapsed onto the last point.
// Whoever creates one fills the ring and settings before the first
// evaluation; the factory leaves the ring empty.
class eMarkModifier : public eModifier {
    E_TYPE(eMarkModifier)
public:
    std::vector<MarkSample> samples;
    // Ring position p lives in slot (head + p) modulo the sample count;
    // position 0 is the oldest.
    int head = 0;
    float decayRate = 0.0f; // life per scene time unit
    float secondAlpha = 1.0f;
    float firstAlpha = 1.0f;
    float widthFade = 0.0f;
    // Hidden while the ring is empty; the mesh may go first.
    eWeakRef<eNode> node;

    void evalState(eGeoSet* set) override;
    // The sample at a ring position (0 the oldest); the count must be > 0.
    const MarkSample& sampleAt(int ringPosition) const;
};

extern unsigned eMarks_ClassID;
extern unsigned eIceCubeMarks_ClassID;
extern unsigned eMarkModifier_ClassID;
