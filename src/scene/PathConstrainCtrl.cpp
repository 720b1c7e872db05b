/*
 * Turns an animation time into a point on a spline in two steps: the percentage curve maps the
 * time to a path parameter, and the path node maps that parameter to the position returned.
 */
#include "scene/PathConstrainCtrl.h"

#include "core/Archive.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

E_REGISTER_CLASS(ePathConstrainCtrl, 0x9001fff0, eCtrl<ePoint3>, &eObject::handler)

int ePathConstrainCtrl::_NanReportsLeft = 3;

ePathConstrainCtrl::~ePathConstrainCtrl()
{
    percentCtrl = nullptr;
    path = nullptr;
}

void ePathConstrainCtrl::serialize(eArchive& ar)
{
    ar << path << percentCtrl;
}

void ePathConstrainCtrl::dump(std::ostream& os, int depth)
{
    os << std::string(size_t(depth > 0 ? depth : 0), ' ') << "[" << getType()->getName() << "]: path: ";
    if (path)
        os << "\"" << path->getName() << "\" " << static_cast<const void*>(path) << " / rc: " << path->getRefCount();
    else
        os << "none";
    os << "\n";
}

ePoint3 ePathConstrainCtrl::getValue(float time)
{
    float p = percentCtrl ? percentCtrl->getValue(time) : 0.0f;
    if (std::isnan(p)) {
        // The counter is static, so all controllers share the three reports and a curve that
        // yields NaN at every frame cannot flood the output.
        if (_NanReportsLeft > 0) {
            std::printf("life suxx... percentVal is NAN = %f\n", double(p));
            --_NanReportsLeft;
        }
        p = 0.0f;
    }
    return path ? path->getValue(p) : ePoint3(0.0f, 0.0f, 0.0f);
}
