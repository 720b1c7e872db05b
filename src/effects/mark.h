// Trail marks. The mark gadget keeps its script settings and the two ends of
// the current mark segment, which the snowboard hands over as it rides; it
// builds no ribbon of its own.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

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

    void setMarkPositions(ePoint3 a, ePoint3 b)
    {
        markPos1 = a;
        markPos2 = b;
    }
};

extern unsigned eMarks_ClassID;
