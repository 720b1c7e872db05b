#include "script/State.h"

void State::traverse(StateAction& a)
{
    a.pre(this);
    a.action(this);
    for (const std::unique_ptr<State>& child : children)
        child->traverse(a);
    a.post(this);
}
