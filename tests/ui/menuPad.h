// What the tests that drive a menu share: a wide text as 8-bit characters,
// language texts for the tags they
// use (each text the tag in capitals, as the menu's own tests give them), a
// listener that writes down every event and agrees to open, and one menu
// update with the pad of port 0 holding given buttons.
#pragma once

#include "core/SRP.h"
#include "core/theLang.h"
#include "platform/pad_gcn.h"
#include "ui/menu.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

// The text as 8-bit characters.
inline std::string narrow(const eStringW& s)
{
    std::string out;
    for (int i = 0; i < s.length(); i++)
        out += char((*s)[i]);
    return out;
}

// The built-in entries' tags, which every menu converts.
inline void addCapitalTags(std::initializer_list<const char*> tags = {"accept", "next_level", "replay",
                                                                      "back_to_hub"})
{
    for (const char* tag : tags) {
        if (theLang.hasTag(tag))
            continue;
        std::string upper(tag);
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        theLang.table.add(tag, eStringW(upper.c_str()));
    }
}

class MenuEventLog : public eMenuListener {
public:
    std::vector<int> calls;
    int menuCallback(int code) override
    {
        calls.push_back(code);
        return 1;
    }
};

// One update of one scene unit, port 0 holding exactly these buttons (bits).
inline void menuFrame(eMenu& menu, unsigned short buttons = 0)
{
    eInputManager::Pad[0] = PADStatus{};
    eInputManager::Pad[0].button = buttons;
    eSRP world;
    menu.update(nullptr, 1.0f, 0.0f, &world, false);
}
