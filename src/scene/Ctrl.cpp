#include "scene/Ctrl.h"

#include <ostream>
#include <string>

E_REGISTER_CLASS(eCtrlBase, 0x9001, eRefCounter, &eObject::handler)

int eCtrlBase::_InstanceCount = 0;

void eCtrlBase::dump(std::ostream& os, int depth)
{
    os << std::string(depth > 0 ? depth : 0, ' ') << "[" << getType()->getName() << "] - ??? " << '\n';
}

template <>
constinit eTypeInfo eCtrl<eSRP>::_TypeInfo("eCtrl<eSRP>", 0x9002, &eCtrlBase::_TypeInfo, &eCtrl<eSRP>::newObject,
                                           &eObject::handler, false);
unsigned eCtrl0_ClassID = eTypeInfo::registerTypeInfo(&eCtrl<eSRP>::_TypeInfo);
template <>
constinit eTypeInfo eCtrl<ePoint3>::_TypeInfo("eCtrl<ePoint3>", 0x9003, &eCtrlBase::_TypeInfo,
                                              &eCtrl<ePoint3>::newObject, &eObject::handler, false);
unsigned eCtrl1_ClassID = eTypeInfo::registerTypeInfo(&eCtrl<ePoint3>::_TypeInfo);
template <>
constinit eTypeInfo eCtrl<eQuat>::_TypeInfo("eCtrl<eQuat>", 0x9004, &eCtrlBase::_TypeInfo,
                                            &eCtrl<eQuat>::newObject, &eObject::handler, false);
unsigned eCtrl2_ClassID = eTypeInfo::registerTypeInfo(&eCtrl<eQuat>::_TypeInfo);
template <>
constinit eTypeInfo eCtrl<float>::_TypeInfo("eCtrl<float>", 0x9006, &eCtrlBase::_TypeInfo,
                                            &eCtrl<float>::newObject, &eObject::handler, false);
unsigned eCtrl4_ClassID = eTypeInfo::registerTypeInfo(&eCtrl<float>::_TypeInfo);
