// A scene for the head-up display's gadget tests: the overlay "OrthoNode"
// with the energy place "EnergyIconXForm" in it, a node named
// "UserInterfaceGadget", the power bars' and the score panel's pictures on a
// disc of its own, and an actor that keeps the names of the messages its
// gadgets send it. The scene step is 1 and the scene's animation runs.
#pragma once

#include "archiveBytes.h"
#include "core/discFolder.h"
#include "core/messages.h"
#include "render/Bitmap.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "ui/UI.h"

#include <cctype>
#include <string>
#include <vector>

// Keeps the name of every message sent to it.
class HeardActor : public Actor {
public:
    std::vector<std::string> heard;
    explicit HeardActor(const char* name) : Actor(eString(name)) {}
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return Actor::vhandler(msg);
    }
    int count(const char* name) const
    {
        int n = 0;
        for (const std::string& s : heard)
            n += s == name;
        return n;
    }
};

class HudScene {
public:
    DiscFolder disc{"hud"};
    eRef<eScene> scene{new eScene};
    eRef<eOrtho2D> overlay{new eOrtho2D};
    eRef<eTransform> energyPlace{new eTransform};
    eRef<eGroup> uiNode{new eGroup};
    eRef<HeardActor> actor{new HeardActor("barActor")};

    // pictures: the bitmap names written to the disc.
    explicit HudScene(std::vector<const char*> pictures = {"misc/powerBars/energy.tga",
                                                           "misc/powerbars/powerBarRamka.tga",
                                                           "misc/powerbars/beczka.tga",
                                                           "misc/powerbars/ramka_prawa.tga"})
    {
        theFactory.purge();
        eRef<eBitmap> picture(new eCheckerboard(8, 8, 2, 2, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF808080u));
        // The file layer opens names in lower case.
        for (const char* name : pictures) {
            std::string path = *compiledTextureName(name);
            for (char& c : path)
                c = char(std::tolower((unsigned char)c));
            disc.write(path, saveBytes(picture));
        }
        scene->setAsCurrent();
        scene->lastStep = 1.0f;
        scene->paused = 0;
        overlay->setName("OrthoNode");
        scene->attachChild(overlay, -1);
        energyPlace->setName("EnergyIconXForm");
        overlay->attachChild(energyPlace, -1);
        uiNode->setName("UserInterfaceGadget");
        scene->attachChild(uiNode, -1);
        scene->attachChild(actor, -1);
    }
    ~HudScene() { theFactory.purge(); }
};
