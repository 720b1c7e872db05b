#include "gadgets/eBaseball.h"

#include "render/TriMesh.h"
#include "ui/TextField.h"

E_REGISTER_CLASS(eBaseball, 0x3c05b6e0, ePowerBar, &eBaseball::handler)

eBaseball::~eBaseball() = default;
void eBaseball::begin(Actor* actor, State* state) { ePowerBar::begin(actor, state); }
void eBaseball::end(Actor* actor, State* state) { ePowerBar::end(actor, state); }
int eBaseball::getStatus(const eString& name, eObject* argument) { return ePowerBar::getStatus(name, argument); }
void eBaseball::enter(State* state) { ePowerBar::enter(state); }
void eBaseball::update(eAnimate* animation) { ePowerBar::update(animation); }
void eBaseball::restart() { ePowerBar::restart(); }
int eBaseball::gradeOf(float) { return 0; }
void eBaseball::startBaseball() {}
void eBaseball::incPimScore() {}
void eBaseball::incGnomScore() {}
void eBaseball::releaseScoreboard() {}

int eBaseball::handler(eObject* self, eMsg* msg) { return ePowerBar::_TypeInfo.handler(self, msg); }
