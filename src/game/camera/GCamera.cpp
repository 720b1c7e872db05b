#include "game/camera/GCamera.h"

#include "core/Application.h"
#include "core/messages.h"
#include "render/Observer.h"

E_REGISTER_CLASS(eCameraShaker, 0xca3e7a11, Gadget, &eCameraShaker::handler)

// "shake" goes on as it came, with any parameter it carries; the answer is
// the observer's (-1 without one). The rest is the gadget's.
int eCameraShaker::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumMsg("shake", nullptr);
        return Gadget::_TypeInfo.handler(self, msg);
    }
    if (msg->name == "shake") {
        eApplication* app = eApplication::_Current;
        eObserver* observer = app ? app->getObserver() : nullptr;
        return observer && self ? self->send(observer, msg) : -1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
