// eVibrate: the controller rumble gadget of scripts. For now only the class
// and the option flag exist; the rumble channels come with the gadget.
#pragma once

#include "script/Gadget.h"

class eVibrate : public Gadget {
    E_TYPE(eVibrate)
public:
    // Pad vibration allowed; the options page writes it.
    static bool _isVibrationEnabled;
};

extern unsigned eVibrate_ClassID;
