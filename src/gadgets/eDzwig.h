// eDzwig: the crane game's gadget. For now it only answers the level list:
// it counts as a thousand medals, collected once persistent float 6 is
// above 0; the crane, its sounds and its counting come with the game.
#pragma once

#include "script/Gadget.h"

class eDzwig : public Gadget {
    E_TYPE(eDzwig)
    E_HANDLER()
public:
    // The level list's packed answer: type 0 (medals), persistent float 6,
    // worth 1000.
    static constexpr int ITEM_TO_COLLECT = 0x03E80600;
};

extern unsigned eDzwig_ClassID;
