#include "ui/eLevelChanger.h"

#include "core/Application.h"
#include "core/messages.h"

#include <cstdio>

E_REGISTER_CLASS(eLevelChanger, 0x3d2646a2, Gadget, &eLevelChanger::handler)

int eLevelChanger::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("levels");
            e->enumMsg("loadLevelByIdx", &eFloat::_TypeInfo);
            e->enumMsg("showLevelPanel", &eFloat::_TypeInfo);
            e->enumMsg("showLevelStatistic", &eFloat::_TypeInfo);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* changer = static_cast<eLevelChanger*>(self);
    const bool known = msg->name == "loadLevelByIdx" || msg->name == "showLevelPanel" ||
                       msg->name == "showLevelStatistic";
    if (!changer || !known || !msg->instanceOf(&eRefMsg::_TypeInfo))
        return Gadget::_TypeInfo.handler(self, msg);
    eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
    if (!p || !p->instanceOf(&eFloat::_TypeInfo))
        return Gadget::_TypeInfo.handler(self, msg);
    const int value = int(static_cast<eFloat*>(p)->value);
    if (msg->name == "showLevelPanel") {
        // Exit allowed when the value is not 0.
        if (eApplication::_Current) {
            eIntMsg show("showLevelPanel", value);
            changer->send(eApplication::_Current, &show);
        }
        return 1;
    }
    if (msg->name == "showLevelStatistic") {
        // The level is done: the one after it opens, then its statistics show.
        if (eApplication::_Current) {
            eMsg next("activateNextLevel");
            changer->send(eApplication::_Current, &next);
            eIntMsg show("showLevelStatistic", value);
            changer->send(eApplication::_Current, &show);
        }
        return 1;
    }
    // Level numbers count from 1: list entry i is level i + 1.
    std::printf("Load level by index %i\n", value);
    if (eApplication::_Current) {
        eIntMsg load("loadLevel", value + 1);
        changer->send(eApplication::_Current, &load);
    }
    return 1;
}
