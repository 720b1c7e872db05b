#include "sound/SoundCtrl.h"

#include "core/Archive.h"

#include <ostream>

E_REGISTER_CLASS(eSoundCtrl, 0x44444555, eCtrlBase, &eObject::handler)

eSoundCtrl::~eSoundCtrl() = default;
void eSoundCtrl::emit(float, float, eSndEmiter*) {}
void eSoundCtrl::dump(std::ostream&, int) {}
void eSoundCtrl::serialize(eArchive&) {}
const char* eSoundCtrl::typeName(int) { return "OORT_<invalid>"; }
eArchive& operator<<(eArchive& ar, eArray<eSoundKey>&) { return ar; }
void eMultiSoundCtrl::shareFrom(const eMultiSoundCtrl&) {}
void eMultiSoundCtrl::emit(float, float, eAnimate*, eSndEmiter*) {}
void eMultiSoundCtrl::uploadSamples() {}
eArchive& operator<<(eArchive& ar, eMultiSoundCtrl&) { return ar; }
