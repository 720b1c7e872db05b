#include "effects/mark.h"

#include "core/messages.h"

E_REGISTER_CLASS(eMarks, 0x3b3e6951, Gadget, &eMarks::handler)

static GadgetMembers marksMembers(&eMarks::_TypeInfo,
                                  {gadgetMember<&eMarks::totalTime>(eMarks::TOTAL_TIME),
                                   gadgetMember<&eMarks::timeToStart>(eMarks::TIME_TO_START),
                                   gadgetMember<&eMarks::scaleOutFactor>(eMarks::SCALE_OUT_FACTOR),
                                   gadgetMember<&eMarks::innerAlpha>(eMarks::INNER_ALPHA),
                                   gadgetMember<&eMarks::outerAlpha>(eMarks::OUTER_ALPHA),
                                   gadgetMember<&eMarks::fadeOutFactor>(eMarks::FADE_OUT_FACTOR),
                                   gadgetMember<&eMarks::blendMode>(eMarks::BLEND_MODE),
                                   gadgetMember<&eMarks::useAlternatePos>(eMarks::USE_ALTERNATE_POS)});

// The bone, segment and texture settings are declared for the scripts that
// give them; nothing here reads them. The messages are accepted and change
// nothing.
int eMarks::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const char* p : {"bone1Name", "bone2Name", "numSegments", "textureName"})
                e->enumProperty(p, nullptr, true);
            e->enumAutoIProp3("blendMode", BLEND_MODE, 0);
            e->enumAutoFProp3("fadeOutFactor", FADE_OUT_FACTOR, 0.1f);
            e->enumAutoFProp3("innerAlpha", INNER_ALPHA, 1.0f);
            e->enumAutoFProp3("outerAlpha", OUTER_ALPHA, 1.0f);
            e->enumAutoFProp3("scaleOutFactor", SCALE_OUT_FACTOR, 0.0f);
            e->enumAutoFProp3("timeToStart", TIME_TO_START, 0.0f);
            e->enumAutoFProp3("totalTime", TOTAL_TIME, 0.0f);
            e->enumAutoBProp3("useAlternatePos", USE_ALTERNATE_POS, false);
            e->enumMsg("reset", nullptr);
            e->enumIConst("MATERIAL_BLEND", MATERIAL_BLEND);
            e->enumIConst("MATERIAL_OPAQUE", MATERIAL_OPAQUE);
            e->enumIConst("MATERIAL_ADDITIVE", MATERIAL_ADDITIVE);
            e->enumMsg("makeInvisible", nullptr);
            e->enumMsg("makeVisible", nullptr);
        }
        return eObject::handler(self, msg);
    }
    if (msg->name == "reset" || msg->name == "makeInvisible" || msg->name == "makeVisible")
        return 1;
    return eObject::handler(self, msg);
}
