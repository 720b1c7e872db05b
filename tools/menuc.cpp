// menuc DISC LIST: compiles the menu's images into the sample disc DISC the
// way a developer run with "-menuserialize" does: for every line
// "PICTURE FORMAT menu/PATH" of LIST (the list tools/menuart writes) the
// menu's own createMenuMaterial, with recompiling on, loads the compiled
// source picture "menu/PATH", makes the menu's material of it and saves it as
// output/menu/compiled/<name>.em, the file every later run loads.
#include "core/String.h"
#include "dvd/dvd.h"
#include "platform/vmuser.h"
#include "scene/engineRegistration.h"
#include "ui/menu.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: menuc DISC LIST\n");
        return 1;
    }
    std::ifstream list(argv[2]);
    if (!list) {
        std::fprintf(stderr, "menuc: cannot read %s\n", argv[2]);
        return 1;
    }
    engineRegistration();
    vminit();
    DVDHostSetRoot(argv[1]);
    eMenu::_RecompileMedia = true;
    std::string line;
    int lineNo = 0, made = 0;
    while (std::getline(list, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string picture, format, name;
        if (!(words >> picture))
            continue;
        if (!(words >> format >> name) || name.rfind("menu/", 0) != 0) {
            std::fprintf(stderr, "menuc: %s line %i: expected PICTURE FORMAT menu/PATH\n", argv[2], lineNo);
            return 1;
        }
        if (!eMenu::createMenuMaterial(eString(name.c_str() + 5)))
            return 1;
        ++made;
    }
    std::printf("menuc: %i menu images compiled\n", made);
    return 0;
}
