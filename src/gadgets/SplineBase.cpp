#include "gadgets/SplineBase.h"

E_REGISTER_CLASS(eSplineBase, 0x3bb4fde7, Gadget, &eObject::handler)

eSplineBase::~eSplineBase() = default;

ePoint3 eSplineBase::getPosOnSpline() const
{
    return spline ? spline->getValue(t) : ePoint3(0.0f, 0.0f, 0.0f);
}
