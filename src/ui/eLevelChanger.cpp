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
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* changer = static_cast<eLevelChanger*>(self);
    if (changer && msg->name == "loadLevelByIdx" && msg->instanceOf(&eRefMsg::_TypeInfo)) {
        eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
        if (!p || !p->instanceOf(&eFloat::_TypeInfo))
            return Gadget::_TypeInfo.handler(self, msg);
        // Level numbers count from 1: list entry i is level i + 1.
        const int index = int(static_cast<eFloat*>(p)->value);
        std::printf("Load level by index %i\n", index);
        if (eApplication::_Current) {
            eIntMsg load("loadLevel", index + 1);
            changer->send(eApplication::_Current, &load);
        }
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
