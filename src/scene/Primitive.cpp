/*
 * Derives a centre from the virtual getBox, so a subclass's box decides it.
 */
#include "scene/Primitive.h"

E_REGISTER_ABSTRACT(ePrimitive, 0x123456, eRefCounter, &eObject::handler)

ePoint3 ePrimitive::getCenter()
{
    const eBox3 b = getBox();
    return ePoint3((b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f);
}
