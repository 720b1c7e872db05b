// Animation controllers as the scene tree holds them: the shared base and the
// typed interface through which nodes evaluate their visibility and
// transforms their placement. The keyed controllers and the evaluation at an
// animate's playing states (the same for every value type) come with the
// controller and animation classes; until then the three animate-driven
// operations are abstract here.
#pragma once

#include "core/Quat.h"
#include "core/SRP.h"
#include "core/lang.h"

#include <iosfwd>

class eAnimate;
class eAnimState;

class eCtrlBase : public eRefCounter {
    E_TYPE(eCtrlBase)
public:
    // Live controllers.
    static int _InstanceCount;

    eCtrlBase() { ++_InstanceCount; }
    eCtrlBase(eCtrlBase& source, eCloner& cloner) : eRefCounter(source, cloner) { ++_InstanceCount; }
    ~eCtrlBase() override { --_InstanceCount; }

    // Depth blanks, "[", the class name, "] - ??? " and a line end.
    virtual void dump(std::ostream& os, int depth);
    virtual bool isAnimated() { return false; }
    virtual bool equals(eObject* other) { return other == this; }
    virtual unsigned hashcode() const { return getType()->uid; }
};

template <class T>
class eCtrl : public eCtrlBase {
public:
    static eTypeInfo _TypeInfo;
    const eTypeInfo* getType() const override { return &_TypeInfo; }
    static eObject* newObject() { return nullptr; }

    eCtrl() = default;
    eCtrl(eCtrl& source, eCloner& cloner) : eCtrlBase(source, cloner) {}

    virtual T getValue(float time) = 0;
    // The value at the time of the animate's newest playing state.
    virtual T getValue(eAnimate* anim) = 0;
    // The change over the newest state's last step.
    virtual T getDelta(eAnimate* anim) = 0;
    // The value at the state's current frame less the value at its previous one.
    virtual T getDelta(eAnimState* state) = 0;
};

template <>
eTypeInfo eCtrl<eSRP>::_TypeInfo;
template <>
eTypeInfo eCtrl<ePoint3>::_TypeInfo;
template <>
eTypeInfo eCtrl<eQuat>::_TypeInfo;
template <>
eTypeInfo eCtrl<float>::_TypeInfo;

extern unsigned eCtrlBase_ClassID;
extern unsigned eCtrl0_ClassID; // eCtrl<eSRP>
extern unsigned eCtrl1_ClassID; // eCtrl<ePoint3>
extern unsigned eCtrl2_ClassID; // eCtrl<eQuat>
extern unsigned eCtrl4_ClassID; // eCtrl<float>
