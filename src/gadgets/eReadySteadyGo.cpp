#include "gadgets/eReadySteadyGo.h"

#include "ui/TextField.h"

E_REGISTER_CLASS(eReadySteadyGo, 0x3b97b235, Gadget, &eReadySteadyGo::handler)

eReadySteadyGo::~eReadySteadyGo() = default;
void eReadySteadyGo::begin(Actor* actor, State* state) { Gadget::begin(actor, state); }
void eReadySteadyGo::end(Actor* actor, State* state) { Gadget::end(actor, state); }
void eReadySteadyGo::update(eAnimate*) {}
void eReadySteadyGo::restart() {}
void eReadySteadyGo::start() {}
void eReadySteadyGo::drawTextField(int, float, const eStringW&) {}
void eReadySteadyGo::releaseTextFields() {}

int eReadySteadyGo::handler(eObject* self, eMsg* msg) { return Gadget::_TypeInfo.handler(self, msg); }
